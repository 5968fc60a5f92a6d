# What run.sh does before and around the game: lays out the program folder (the bundled content,
# the program, the fixture campaign) and shows the log's lines in UTF-8 as a run writes them, only
# that run's, across the log's move to its second file, passing the program's status on.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The layout, twice: a second layout over the first replaces what is there.
foreach(pass 1 2)
  execute_process(COMMAND bash ${LAYOUT} ${QUELLMOOR} ${FIXTURE} ${WORK}/program
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "layout pass ${pass} failed (${rc}): ${out}${err}")
  endif()
endforeach()
foreach(path quellmoor modules/testmod/testmod.cif modules/testmod/data/default_player.utc
             modules/testmod/data/testlist.lst packages/testpack/data/overlap.gda
             packages/core/data/talktables/core_en-us.tlk packages/core/audio/vo/en-us
             modules/testmod/data/testmod_client.ncc modules/testmod/locale/en-us/testmod_en-us.tlk AddIns Offers)
  if(NOT EXISTS ${WORK}/program/${path})
    message(FATAL_ERROR "the laid-out program folder lacks ${path}")
  endif()
endforeach()
# The save tests' heroes and saves are written below a test's writable folder, never here.
foreach(path Characters saveload)
  if(EXISTS ${WORK}/program/${path})
    message(FATAL_ERROR "the laid-out program folder holds the save tests' ${path}")
  endif()
endforeach()
file(SHA256 ${QUELLMOOR} built)
file(SHA256 ${WORK}/program/quellmoor laid)
if(NOT built STREQUAL laid)
  message(FATAL_ERROR "the laid-out program is not the one built")
endif()
execute_process(COMMAND test -x ${WORK}/program/quellmoor RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the laid-out program is not executable")
endif()

# An earlier run's lines are in both files of the log; the new run appends to the first file and
# moves on to the second, emptying it.
set(logs ${WORK}/Logs)
file(MAKE_DIRECTORY ${logs})
execute_process(COMMAND ${SAMPLE} ${logs} old RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${logs}/Quellmoor_2.log)
  message(FATAL_ERROR "writing the earlier run failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${FOLLOW} --log ${logs}/Quellmoor_1.log -- ${SAMPLE} ${logs} new
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3)
  message(FATAL_ERROR "qm_follow_log gave status ${rc}, not the program's 3: ${err}")
endif()
string(REGEX REPLACE "[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]+\n" "DATE\n"
       shown "${out}")
string(REPEAT "=" 80 separator)
set(header "DATE\n${separator}\nLEVEL\tMESSAGE\n")
set(expected "${header}General\tline 1\nError\tbeyond ASCII: café, 中, 😀\nGeneral\tline 3\nGeneral\tline 4\n")
string(APPEND expected "${header}General\tline 5\nGeneral\tline 6\n")
if(NOT shown STREQUAL expected)
  message(FATAL_ERROR "qm_follow_log showed:\n${out}\nexpected (DATE for the header's date):\n${expected}")
endif()

# A program that cannot be started.
execute_process(COMMAND ${FOLLOW} --log ${logs}/Quellmoor_1.log -- ${WORK}/no-such-program
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 127 OR NOT err MATCHES "cannot start")
  message(FATAL_ERROR "a missing program gave status ${rc}: ${err}")
endif()

# The laid-out folder holds a copy of the program: not kept once the check has passed.
file(REMOVE_RECURSE ${WORK}/program)
