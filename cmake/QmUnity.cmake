# Unity builds and precompiled headers (docs/building.md says when and how to use the lists below).

# Files kept out of the unity batches, as paths below the project root. A file belongs here only
# when its file-local names cannot be renamed (e.g. a macro it must define before an include);
# otherwise rename the clashing name or put the file's helpers in a namespace named after the file.
set(QM_UNITY_SKIP
  world/actions/CSCommandHandler.cpp
  world/objects/CCCreatureEquipment.cpp
  world/objects/CCCreaturePath.cpp
)

# Test programs kept out of unity builds as a whole (none today). A test program belongs here only
# while its files take helper namespaces in with `using namespace` at file scope: in a batch every
# file sees every directive. Putting each file's tests and helpers in a namespace named after the
# file, with its directives inside, lets it back in (docs/building.md).
set(QM_UNITY_SKIP_TARGETS)

# The standard headers that most files include: parsed once per build into the precompiled header
# that every library (qm_pch_lib) and every test program (qm_pch_test) starts from. Project headers
# stay out of the libraries' one, so that a library file still has to include what it uses.
set(QM_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
  <new> <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility>
  <vector>)
# The test programs add GoogleTest, GoogleMock and the most included project headers of the lowest
# layer, which rarely change.
set(QM_PCH_TEST ${QM_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>
  "${PROJECT_SOURCE_DIR}/base/text/YDString.h" "${PROJECT_SOURCE_DIR}/base/log/Log.h")

# qm_pch_target(<name> <link targets> HEADERS <headers>...): a small library that only builds the
# precompiled header <name>, for other targets to reuse with qm_fast_build. The targets reusing it
# must be compiled with the same options, which holds for those linking qm_flags.
function(qm_pch_target name)
  cmake_parse_arguments(ARG "" "" "LINK;HEADERS" ${ARGN})
  if(NOT QM_PCH)
    return()
  endif()
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled header's own file: nothing of its own.\n")
  endif()
  add_library(${name} STATIC ${src})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# qm_fast_build(<target> <pch target>): compiles <target> in unity batches (files of QM_UNITY_SKIP
# alone) and with the precompiled header of <pch target>.
function(qm_fast_build target pch)
  if(QM_UNITY AND NOT target IN_LIST QM_UNITY_SKIP_TARGETS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QM_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ takes every file of a batch but the batch itself for a header, and warns where a test
      # class (TEST_F) derives from a fixture in the file's anonymous namespace, as most do.
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    get_target_property(srcs ${target} SOURCES)
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST QM_UNITY_SKIP)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  if(QM_PCH AND TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()
