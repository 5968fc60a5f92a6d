# Runs ydtool pathgrid over the sample layouts: the built and the stored grid must print exactly the
# expected JSON (the same regions, told apart by their source), the damaged stored regions are built
# again with their reason, and the layouts without a usable grid are refused with status 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SAMPLES} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the samples failed: ${rc}")
endif()

file(READ ${EXPECTED}/pathgrid.json expected)
foreach(case "built;\"built\"" "stored;\"stored\"" "damaged;\"rebuilt\",\n    \"reason\": \"sector size 20 is not 1 to 16\"")
  list(GET case 0 name)
  list(GET case 1 source)
  execute_process(COMMAND ${YDTOOL} pathgrid ${WORK}/${name}.arl RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\"source\": \"built\"" "\"source\": ${source}" wanted "${expected}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL wanted)
    file(WRITE ${WORK}/${name}.actual.json "${out}")
    message(FATAL_ERROR "ydtool pathgrid ${name}.arl (${rc}) printed:\n${out}${err}\nexpected:\n${wanted}")
  endif()
endforeach()

foreach(case
    "empty.arl;cannot be used"
    "short.arl;do not cover 20 x 10 cells"
    "cut.arl;do not cover"
    "missing.arl;cannot open")
  list(GET case 0 name)
  list(GET case 1 reason)
  execute_process(COMMAND ${YDTOOL} pathgrid ${WORK}/${name} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^ydtool pathgrid: .*${name}: .*${reason}")
    message(FATAL_ERROR "ydtool pathgrid ${name}: expected status 1 and '${reason}', got status ${rc}, stderr: ${err}")
  endif()
endforeach()
