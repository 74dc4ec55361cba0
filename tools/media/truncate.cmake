# cmake -DIN=file -DOUT=file -P truncate.cmake: writes the first half of IN to OUT.
file(SIZE ${IN} size)
math(EXPR half "${size} / 2")
execute_process(COMMAND head -c ${half} ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "truncate.cmake: cannot write ${OUT}")
endif()
