# Runs ydtool shader over the disassembler's fuzz seeds: a shader of every ps_2_0 instruction prints
# exactly the text it was assembled from; code cut inside an instruction, a comment block running
# past the end, code without its end token, a file of no whole number of words and a file that is
# no shader code are refused with exit status 1 and the word they stop at. Then every shader of the
# fixture campaign, written by qm_make_fixture, disassembles with its constant table.
execute_process(COMMAND ${YDTOOL} shader ${CORPUS}/ShaderDisassembly/ps20_every_instruction.fxo RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED}/ps20_every_instruction.txt expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "ydtool shader ps20_every_instruction.fxo (${rc}) printed:\n${out}${err}\nexpected:\n${expected}")
endif()

foreach(case "ShaderDisassembly/ps20_cut_inside_texld.fxo;word 152: the instruction runs past the end of the code"
             "ShaderDisassembly/comment_past_end.fxo;word 1: a comment block of 32767 words runs past the end"
             "ShaderDisassembly/ps20_no_end_token.fxo;word 4: the code ends without its end token"
             "Gda/items_v01.gda;the code is 298 bytes long, not a whole number of words"
             "ScriptRun/arith.ncs;word 0: 0x2053434E is not the version token")
  list(GET case 0 input)
  list(GET case 1 reason)
  execute_process(COMMAND ${YDTOOL} shader ${CORPUS}/${input} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^ydtool shader: .*: ${reason}")
    message(FATAL_ERROR "ydtool shader ${input}: expected a refusal, got status ${rc}, stdout: ${out}, stderr: ${err}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${FIXTURE} ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qm_make_fixture ${WORK} (${rc}): ${err}")
endif()
file(GLOB shaders ${WORK}/packages/core/data/*.fxo)
list(LENGTH shaders count)
if(count LESS 30)
  message(FATAL_ERROR "the fixture campaign holds ${count} shaders")
endif()
foreach(shader IN LISTS shaders)
  execute_process(COMMAND ${YDTOOL} shader ${shader} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^[vp]s_[23]_[0x]\n\\.creator ")
    message(FATAL_ERROR "ydtool shader ${shader} (${rc}): ${err}${out}")
  endif()
endforeach()
