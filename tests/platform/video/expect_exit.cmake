# cmake -DCMD=exe -DARGS=a;b -DEXPECT=code -P expect_exit.cmake: fails unless CMD exits with EXPECT.
execute_process(COMMAND ${CMD} ${ARGS} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL EXPECT)
  message(FATAL_ERROR "expected exit ${EXPECT}, got ${rc}: ${err}")
endif()
message(STATUS "exit ${rc}: ${err}")
