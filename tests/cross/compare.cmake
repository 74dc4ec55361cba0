# The aarch64 build's detections against the native build's, on the same frames and the same
# feature files (compiled by the native build): run as a test of the cross build.
#   -DNATIVE_TOOL= -DNATIVE_DATASET= -DTOOL= -DEMULATOR= -DWORK= [-DTOLERANCE=]
foreach(var NATIVE_TOOL NATIVE_DATASET TOOL WORK)
  if(NOT ${var})
    message(FATAL_ERROR "compare.cmake: ${var} not given")
  endif()
endforeach()
foreach(file ${NATIVE_TOOL} ${NATIVE_DATASET})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the native preset's cross_detections and "
                        "ar_datasets first (make test-arm64 does)")
  endif()
endforeach()
if(NOT TOLERANCE)
  set(TOLERANCE 1.0)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

run(${NATIVE_TOOL} frames ${NATIVE_DATASET} ${WORK}/frames)
run(${NATIVE_TOOL} detect ${NATIVE_DATASET} ${WORK}/frames ${WORK}/native.json)
run(${EMULATOR} ${TOOL} detect ${NATIVE_DATASET} ${WORK}/frames ${WORK}/cross.json
    --compare ${WORK}/native.json --tolerance ${TOLERANCE})
