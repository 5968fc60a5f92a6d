# Saves a creature into "CRE1", "CRL1" and "CRP1" and has ydtool gff print the document: every
# creature field that a struct declares must show, with the value the creature saved.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SAMPLE} ${WORK}/creature.gff RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "saving the creature failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${YDTOOL} gff ${WORK}/creature.gff RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ydtool gff failed (${rc}): ${err}")
endif()
string(REGEX REPLACE "[ \n]+" "" flat "${out}")
foreach(expected
    # Every type: the common block and the stats struct ("CRS1"): the ability lists, the ability set
    # and the property lists, empty for a creature without property tables.
    "\"16263\":0" "\"16350\":null,\"16351\":null,\"16352\":null" "\"16468\":[]"
    "\"16209\":{\"16305\":[],\"16306\":[],\"16307\":[],\"16308\":[{\"16311\":300,\"16312\":\"t\",\"16319\":\"\",\"16331\":7}]" "\"16451\":5" "\"16453\":6" "\"16262\":" "\"16454\":1" "\"16455\":1"
    "\"16467\":1" "\"16470\":1" "\"16474\":0" "\"16457\":0" "\"16460\":3" "\"16459\":1" "\"16458\":0"
    "\"16464\":[{\"16465\":1,\"16466\":3},{\"16465\":4,\"16466\":2}]" "\"16218\":1" "\"16212\":250" "\"16600\":77" "\"16612\":0"
    "\"16254\":0" "\"16463\":1" "\"16469\":0" "\"16475\":6.0" "\"16279\":0"
    # Every type: the equipment's items with their places (slot, weapon set, 0), the backpack with
    # its capacity, the plot items and the recipes.
    "\"16219\":[{\"3\":\"bow\",\"4\":[0.0,1.0,0.0]" "{\"3\":\"plate\",\"4\":[4.0,1.0,0.0]"
    "{\"3\":\"sword\",\"4\":[0.0,0.0,0.0]" "\"16228\":1,\"16229\":0,\"16230\":7"
    "\"16210\":[{\"3\":\"potion\",\"4\":[0.0,1.0,0.0]" "\"1001\":40,\"1002\":7,\"1011\":200000,\"1013\":[12],\"1014\":[3],\"1015\":[-1],\"1018\":[-1]"
    "\"16222\":\"potion_heal\",\"16224\":1" "\"16211\":[{\"3\":\"letter\"" "\"16250\":1" "\"16226\":108" "\"16227\":[31]"
    # "CRE1": the creature block.
    "\"16320\":{\"16321\":12,\"16322\":2,\"16324\":0.0,\"16325\":0,\"16326\":[0,255,255,0,255,255,255],\"16327\":0}" "\"16476\":12.0" "\"16477\":[7.0,8.0,9.0]"
    "\"16478\":\"pool_3\"" "\"16479\":0" "\"16480\":0" "\"16481\":4500"
    # "CRL1" and "CRP1": the party block, without a party.
    "\"16203\":0" "\"16280\":0" "\"16281\":0" "\"16282\":1" "\"16456\":" "\"16821\":1"
    "\"16471\":[{\"16473\":11}]" "\"16472\":[{\"16473\":21},{\"16473\":22}]"
    # "CRL1" and "CRP1": the tactics, their custom slots and script presets.
    "\"16822\":{\"16823\":1,\"16824\":[{\"16818\":32,\"16819\":33,\"16825\":1,\"16826\":3,\"16827\":300,\"16828\":7,\"16829\":77,\"16837\":\"potion_heal\",\"16838\":\"potion\"}"
    "\"16832\":0,\"16833\":2,\"16834\":1,\"16835\":[5,9],\"16836\":[{\"16824\":[" "\"16828\":4,"
    # "CRP1": the player block.
    "\"16332\":1.5" "\"16333\":2.5" "\"16334\":0.25" "\"16335\":0.75" "\"16336\":3.5" "\"16337\":4.5"
    "\"16338\":5.5" "\"16950\":" "\"16951\":\"guard_hoarse\"" "\"16952\":\"\"")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "ydtool gff printed:\n${out}\nwithout ${expected}")
  endif()
endforeach()
