# Runs ydtool erf over archive seeds: listings print exactly as expected, an entry extracts with its
# bytes, and a broken archive is refused with a message and exit status 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(pair "Erf/v20_basic;v20_basic.list" "Rim/basic;rim_basic.list")
  list(GET pair 0 archive)
  list(GET pair 1 listing)
  execute_process(COMMAND ${YDTOOL} erf list ${CORPUS}/${archive} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${EXPECTED}/${listing} expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "ydtool erf list ${archive} (${rc}) printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
endforeach()

execute_process(COMMAND ${YDTOOL} erf extract ${CORPUS}/Erf/v20_basic b.gda ${WORK}/b.gda RESULT_VARIABLE rc
                ERROR_VARIABLE err)
file(READ ${WORK}/b.gda extracted HEX)
if(NOT rc EQUAL 0 OR NOT extracted STREQUAL "${EXTRACTED_HEX}")
  message(FATAL_ERROR "ydtool erf extract b.gda (${rc}): got '${extracted}', expected '${EXTRACTED_HEX}' ${err}")
endif()

execute_process(COMMAND ${YDTOOL} erf list ${CORPUS}/Erf/count_too_large RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "ydtool erf: .*count_too_large: ")
  message(FATAL_ERROR "ydtool erf list count_too_large: expected a refusal, got status ${rc}, stderr: ${err}")
endif()

# Entries past the end of a cut archive are listed and marked, and the listing ends with status 1.
foreach(archive "Rim/cut_inside_data" "Rim/cut_after_table")
  execute_process(COMMAND ${YDTOOL} erf list ${CORPUS}/${archive} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out MATCHES "\toutside the file\n" OR NOT err MATCHES "lie outside the file")
    message(FATAL_ERROR "ydtool erf list ${archive}: expected a marked listing and status 1, got ${rc}:\n${out}${err}")
  endif()
endforeach()
