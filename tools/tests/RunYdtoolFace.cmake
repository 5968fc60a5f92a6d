# Runs ydtool facefx over the sample descriptions: each writes exactly the fuzz seed made from it;
# a description whose file the kit would refuse, or that does not parse, fails with status 1.
foreach(case "face_actor.txt;FaceActorFile/qm_seed_face.fxa;actor qm_seed_face: "
             "face_set.txt;FaceSetFile/9001_m.fxe;set 9001_m: ")
  list(GET case 0 input)
  list(GET case 1 seed)
  list(GET case 2 said)
  execute_process(COMMAND ${YDTOOL} facefx ${SAMPLES}/${input} ${WORK}/${input}.out RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${said}[0-9]+ bytes\n$")
    message(FATAL_ERROR "ydtool facefx ${input} (${rc}) printed:\n${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${input}.out ${CORPUS}/${seed} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "ydtool facefx ${input} did not write the seed ${seed}")
  endif()
endforeach()

foreach(case "face_bad_node.txt;the file would be refused: bone \"default_jaw\" names node 3 of 1"
             "arith_ncs.txt;line 1: "
             "face_missing.txt;cannot open the file")
  list(GET case 0 input)
  list(GET case 1 reason)
  execute_process(COMMAND ${YDTOOL} facefx ${SAMPLES}/${input} ${WORK}/refused.out RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^ydtool facefx: .*: .*(${reason})")
    message(FATAL_ERROR "ydtool facefx ${input}: expected a refusal, got status ${rc}, stderr: ${err}")
  endif()
endforeach()
