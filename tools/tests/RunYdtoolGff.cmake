# Runs ydtool gff over the sample files: the good ones must print exactly the expected JSON, the
# broken ones must fail with status 1 and a message naming the file.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SAMPLES} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the samples failed: ${rc}")
endif()

foreach(name built document)
  execute_process(COMMAND ${YDTOOL} gff ${WORK}/${name}.gff RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ydtool gff ${name}.gff failed (${rc}): ${err}")
  endif()
  file(READ ${EXPECTED}/${name}.json expected)
  if(NOT out STREQUAL expected)
    file(WRITE ${WORK}/${name}.actual.json "${out}")
    message(FATAL_ERROR "ydtool gff ${name}.gff printed:\n${out}\nexpected:\n${expected}")
  endif()
endforeach()

foreach(name truncated cycle bigendian missing)
  execute_process(COMMAND ${YDTOOL} gff ${WORK}/${name}.gff RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "ydtool gff: .*${name}.gff: ")
    message(FATAL_ERROR "ydtool gff ${name}.gff: expected a refusal, got status ${rc}, stderr: ${err}")
  endif()
  message(STATUS "${name}.gff refused: ${err}")
endforeach()

# GFF V3.2: a creature template with every kind of field prints with its labels as keys; a file
# whose tables lie past its end is refused.
if(DEFINED GFF32)
  execute_process(COMMAND ${YDTOOL} gff ${GFF32}/template.utc RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${EXPECTED}/template_utc.json expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "ydtool gff template.utc (${rc}) printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
  execute_process(COMMAND ${YDTOOL} gff ${GFF32}/tablepastend.utc RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "ydtool gff: .*tablepastend.utc: ")
    message(FATAL_ERROR "ydtool gff tablepastend.utc: expected a refusal, got status ${rc}, stderr: ${err}")
  endif()
endif()
