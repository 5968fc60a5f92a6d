# Build rules shared by every target of the project.
#
# Libraries: each code folder is one static library `qm_<folder>` whose sources are found by
# globbing, so that adding a file needs no edit here. Test programs and benchmarks are found the
# same way (see tests/CMakeLists.txt and bench/CMakeLists.txt).

# QM_CCACHE is the compiler launcher; tools/build_cost.py sets it to a timer instead of ccache.
find_program(QM_CCACHE ccache)
if(QM_CCACHE)
  set(qm_launcher ${QM_CCACHE})
  if(QM_CCACHE MATCHES "ccache$" AND NOT DEFINED ENV{CCACHE_SLOPPINESS})
    # ccache caches a file compiled with a precompiled header only when told to trust it.
    set(qm_launcher /usr/bin/env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${QM_CCACHE})
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${qm_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${qm_launcher})
endif()

# Build cost (docs/building.md): most of a file's compile time goes on the headers it includes, the
# standard library's above all. Unity builds compile a target's files in batches of
# QM_UNITY_BATCH, so that a batch reads its headers once; precompiled headers give every file of a
# library or test program the standard library (and GoogleTest) already parsed.
option(QM_UNITY "Compile the libraries and test programs in unity batches" ON)
# Larger batches cost less in all (a third less at 32 than at 8) but rebuild more after a one-file
# change; -DQM_UNITY_BATCH=8 suits a long editing session. CI builds with the default.
set(QM_UNITY_BATCH 32 CACHE STRING "Files per unity batch")
option(QM_PCH "Precompiled headers for the libraries and test programs" ON)
# Debug information is most of what the compiler writes; the test command builds without it.
option(QM_DEBUG_INFO "Keep the build type's debug information (-g)" ON)
# The test programs' own code (assertion macros, fixtures, one template per case) is most of what
# the optimiser works on in a build, and the tests run as fast without it: the libraries they test
# keep the build type's level. Empty leaves the test programs at the build type's level too.
set(QM_TEST_OPTIMIZE "-Og" CACHE STRING "Optimisation level of the test programs' own code")

# Fuzz build: libFuzzer steers by the coverage of the code under test, so every library and
# program is instrumented, not only the fuzz targets (which add -fsanitize=fuzzer themselves). It
# runs with AddressSanitizer and UndefinedBehaviorSanitizer unless QM_SANITIZE names others; their
# runtime also serves the coverage hooks of the programs that are not fuzz targets.
if(QM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QM_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  if(NOT QM_SANITIZE)
    set(QM_SANITIZE address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The sanitizers see the C heap's blocks only, so a sanitizer build routes the engine allocator there,
# unless QM_SANITIZE_POOLS keeps the pools: they then poison what no caller owns for
# AddressSanitizer, and ThreadSanitizer sees their locks and per-thread caches.
if(QM_SANITIZE AND NOT QM_SANITIZE_POOLS)
  set(QM_SYSTEM_HEAP ON)
endif()

add_library(qm_flags INTERFACE)
target_compile_options(qm_flags INTERFACE
  -Wall -Wextra
  # Floating point must give the same bits on every machine.
  -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Types aligned above 8 bytes take the aligned operator new, which the engine allocator serves.
  target_compile_options(qm_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-faligned-new=8>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(qm_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fnew-alignment=8>)
endif()
if(NOT QM_DEBUG_INFO)
  target_compile_options(qm_flags INTERFACE -g0)
endif()
if(QM_PCH AND QM_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Lets ccache's preprocessor mode see the precompiled header.
  target_compile_options(qm_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()
if(QM_SYSTEM_HEAP)
  target_compile_definitions(qm_flags INTERFACE QM_SYSTEM_HEAP=1)
endif()
if(QM_SANITIZE)
  target_compile_options(qm_flags INTERFACE -fsanitize=${QM_SANITIZE} -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(qm_flags INTERFACE -fsanitize=${QM_SANITIZE})
endif()
target_include_directories(qm_flags INTERFACE ${PROJECT_SOURCE_DIR})

# A sanitizer's report from inside a system library, not our code (the GL driver's own leaks), is
# suppressed by the files of tools/sanitizers/, which every test of a sanitizer build is given:
# QM_SANITIZER_TEST_ENVIRONMENT holds the ENVIRONMENT_MODIFICATION entries (the test programs add
# them to their discovered tests), and qm_sanitizer_test_environment(), called at the end of a
# folder's CMakeLists.txt, gives them to every test add_test made there. The options are appended,
# so that a developer's own LSAN_OPTIONS or TSAN_OPTIONS still count.
set(QM_SANITIZER_TEST_ENVIRONMENT "")
if(QM_SANITIZE MATCHES "address|leak")
  list(APPEND QM_SANITIZER_TEST_ENVIRONMENT
       "LSAN_OPTIONS=string_append::suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizers/lsan.supp")
endif()
if(QM_SANITIZE MATCHES "thread")
  list(APPEND QM_SANITIZER_TEST_ENVIRONMENT
       "TSAN_OPTIONS=string_append::suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizers/tsan.supp")
endif()
function(qm_sanitizer_test_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(QM_SANITIZER_TEST_ENVIRONMENT AND tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${QM_SANITIZER_TEST_ENVIRONMENT})
  endif()
endfunction()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

include(QmUnity)
qm_pch_target(qm_pch_lib LINK qm_flags Threads::Threads HEADERS ${QM_PCH_STD})

# qm_add_platform(<name>): the platform layer platform/<name>/ as the library qmplat_<name>.
# Layers sit below every subsystem and use only the standard library and the system.
function(qm_add_platform pname)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/${pname}/*.cpp)
  if(srcs)
    add_library(qmplat_${pname} STATIC ${srcs})
    target_link_libraries(qmplat_${pname} PUBLIC qm_flags Threads::Threads)
    qm_fast_build(qmplat_${pname} qm_pch_lib)
  else()
    add_library(qmplat_${pname} INTERFACE)
    target_link_libraries(qmplat_${pname} INTERFACE qm_flags)
  endif()
  set_property(GLOBAL APPEND PROPERTY QM_LIBRARIES qmplat_${pname})
endfunction()

# qm_add_library_dir(<folder> [DEPS <targets>...] [EXCLUDE <regex>...])
# Builds every .cpp below <folder> into the static library qm_<folder with / as _>.
function(qm_add_library_dir dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  string(REPLACE "/" "_" name "qm_${dir}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC qm_flags ${ARG_DEPS})
    qm_fast_build(${name} qm_pch_lib)
  else()
    # A folder with no code yet still gives its target, so that others can name it.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qm_flags ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QM_LIBRARIES ${name})
endfunction()

# Links what every program of the project needs: the engine's global operator new and delete
# come from an object library so that they replace the C++ runtime's in every executable.
function(qm_program target)
  target_link_libraries(${target} PRIVATE qm_base_new qm_flags)
endfunction()

# qm_program_fast(<target>): qm_program, for a program of the project's own code (a tool, a
# benchmark, a fuzz replay) compiled like the libraries.
function(qm_program_fast target)
  qm_program(${target})
  qm_fast_build(${target} qm_pch_lib)
endfunction()
