# Runs ydtool gff over the sample files: the good ones must print exactly the expected JSON, the
# broken ones must fail with status 1 and a message naming the file.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SAMPLES} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the samples failed: ${rc}")
endif()

foreach(name built document stringrefs)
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

# The saved structs of the zone objects in the fuzz corpus: each seed is the fuzz target's choice
# byte followed by a GFF V4.0 document whose file type names the object's struct.
if(DEFINED ZONES)
  foreach(case "saved-trigger;TRGR" "saved-transition;TRAT" "saved-trap;TRTP" "saved-reverb;TRAR"
               "saved-audio-volume;TRAV" "saved-music-volume;TRAM" "saved-sound;SND1" "saved-waypoint;WPT1"
               "saved-area-of-effect;AOE1")
    list(GET case 0 seed)
    list(GET case 1 struct)
    execute_process(COMMAND tail -c +2 ${ZONES}/${seed} OUTPUT_FILE ${WORK}/${seed}.gff RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot take the document out of the seed ${seed}")
    endif()
    execute_process(COMMAND ${YDTOOL} gff ${WORK}/${seed}.gff RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "\"fileType\": \"${struct}\"")
      message(FATAL_ERROR "ydtool gff ${seed} (${rc}) printed:\n${out}${err}\nexpected the file type ${struct}")
    endif()
  endforeach()
endif()

# Refusals with their reason: files whose shared targets would print without end (V4.0 references
# and V3.2 lists), texts and tables cut short by the end of the file, a file too large to read, a
# folder and a missing path. Each must end with status 1 and a message, never an abort.
foreach(case
    "gff;shared.gff;would exceed"
    "gff;shared.utc;would exceed"
    "gff;cutstring.gff;a string runs past the end"
    "gda;cut.gda;a list or a text runs past the end"
    "tlk;cut.tlk;the text of string 1 runs past the end"
    "gff;huge.gff;at most 134217728 can be read"
    "gda;huge.gff;at most"
    "tlk;huge.gff;at most"
    "gff;.;cannot open"
    "gda;.;cannot open"
    "tlk;.;cannot open"
    "gff;missing.gff;cannot open")
  list(GET case 0 command)
  list(GET case 1 name)
  list(GET case 2 reason)
  execute_process(COMMAND ${YDTOOL} ${command} ${WORK}/${name} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^ydtool ${command}: .*${name}: .*${reason}")
    message(FATAL_ERROR "ydtool ${command} ${name}: expected status 1 and '${reason}', got status ${rc}, stderr: ${err}")
  endif()
endforeach()
file(REMOVE ${WORK}/huge.gff)
