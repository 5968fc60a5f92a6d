# Runs ydtool gda and ydtool tlk over table seeds: the good ones print exactly as expected, a broken
# one is refused with a message and exit status 1.
foreach(case "gda;Gda/items_v01.gda;items_v01_gda.json" "tlk;Tlk/core.tlk;core_tlk.txt")
  list(GET case 0 command)
  list(GET case 1 input)
  list(GET case 2 expected_file)
  execute_process(COMMAND ${YDTOOL} ${command} ${CORPUS}/${input} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${EXPECTED}/${expected_file} expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "ydtool ${command} ${input} (${rc}) printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
endforeach()

execute_process(COMMAND ${YDTOOL} tlk ${CORPUS}/Tlk/core.tlk 2 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "two\n")
  message(FATAL_ERROR "ydtool tlk core.tlk 2 (${rc}) printed '${out}', expected 'two'")
endif()

execute_process(COMMAND ${YDTOOL} gda ${CORPUS}/Gda/header_only.gda RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "header_only.gda: ")
  message(FATAL_ERROR "ydtool gda header_only.gda: expected a refusal, got status ${rc}, stderr: ${err}")
endif()

# A slot list whose count runs past the end of the file: the engine clamps it, the tool refuses it.
execute_process(COMMAND ${YDTOOL} tlk ${CORPUS}/Tlk/truncated.tlk RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^ydtool tlk: .*truncated.tlk: .*past the end")
  message(FATAL_ERROR "ydtool tlk truncated.tlk: expected a refusal, got status ${rc}, stderr: ${err}")
endif()
