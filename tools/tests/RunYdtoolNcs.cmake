# Runs ydtool ncs over script seeds: a good one lists exactly as expected; one whose last
# instruction is cut off, a literal or a default push of an unknown type, and a file that is not a
# compiled script, are refused with exit status 1.
execute_process(COMMAND ${YDTOOL} ncs ${CORPUS}/ScriptRun/arith.ncs RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED}/arith_ncs.txt expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "ydtool ncs arith.ncs (${rc}) printed:\n${out}${err}\nexpected:\n${expected}")
endif()

execute_process(COMMAND ${YDTOOL} ncs ${CORPUS}/ScriptRun/declared_size_60_whole.ncs RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^NCS V1.0B, 47 bytes of code\n")
  message(FATAL_ERROR "ydtool ncs declared_size_60_whole.ncs (${rc}) printed:\n${out}${err}")
endif()

# A file shorter than its header says is cut, even when it ends at an instruction boundary.
foreach(case "ScriptRun/truncated.ncs;is cut off" "ScriptRun/declared_size_60_cut_at_41.ncs;declares 60 bytes.*is cut off"
             "Gda/items_v01.gda;not a compiled script"
             "ScriptRun/badtype.ncs;unknown type byte 0x07 of CONSTANT at 00000006"
             "ScriptRun/baddefault.ncs;unknown type byte 0x09 of PUSH_DEFAULT at 00000000")
  list(GET case 0 input)
  list(GET case 1 reason)
  execute_process(COMMAND ${YDTOOL} ncs ${CORPUS}/${input} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^ydtool ncs: .*: .*${reason}")
    message(FATAL_ERROR "ydtool ncs ${input}: expected a refusal, got status ${rc}, stderr: ${err}")
  endif()
endforeach()
