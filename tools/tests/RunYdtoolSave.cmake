# Writes a save as the game does and has ydtool gff print its ".das" and its ".met": the save's
# header and version record, and the metadata fields the sample sets.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SAMPLE} ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the save failed (${rc}): ${err}")
endif()
set(slot ${WORK}/Characters/Alda/Saves/Slot_12)

function(expect_print file)
  execute_process(COMMAND ${YDTOOL} gff ${slot}/${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ydtool gff ${file} failed (${rc}): ${err}")
  endif()
  # Blanks and line breaks vary with the printer's layout; the values do not.
  string(REGEX REPLACE "[ \n]+" "" flat "${out}")
  foreach(expected IN LISTS ARGN)
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "ydtool gff ${file} printed:\n${out}\nwithout ${expected}")
    endif()
  endforeach()
endfunction()

expect_print(Mysave3.das
  "\"fileType\":\"SAVE\"" "\"fileTypeVersion\":\"V1.1\"" "\"platform\":\"PC\""
  "\"16004\":{\"16007\":0,\"16770\":13263,\"16771\":1}"
  "\"16000\":{\"23\":-1,\"16014\":\"mod_a\"")
expect_print(Mysave3.das.met
  "\"fileType\":\"SVMT\"" "\"fileTypeVersion\":\"V1.1\""
  "\"16801\":3600" "\"16802\":7" "\"16807\":\"Alda\"" "\"16808\":\"Mysave#3\"")
