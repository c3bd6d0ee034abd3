# Takes a screenshot of a headless run: the last picture before its keys are used up.
#   cmake -DMOONBARR=... -DSEED=... -DKEYS=... -DOUTPUT=... -P screenshot.cmake
set(keys)
if(NOT KEYS STREQUAL "")
  set(keys "--keys=${KEYS}")
endif()
execute_process(COMMAND ${MOONBARR} --headless --seed ${SEED} ${keys} --screenshot ${OUTPUT}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
# 3: the keys were used up, which is how a run is stopped at the picture wanted.
if(NOT status EQUAL 0 AND NOT status EQUAL 3)
  message(FATAL_ERROR "the screenshot ${OUTPUT} failed (${status}): ${errors}")
endif()
