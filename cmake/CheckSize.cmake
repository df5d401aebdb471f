# Fails when FILE is larger than BUDGET bytes:
#   cmake -DFILE=path -DBUDGET=bytes -P cmake/CheckSize.cmake
file(SIZE "${FILE}" size)
if(size GREATER BUDGET)
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${FILE} has ${size} bytes, more than its budget of ${BUDGET}")
endif()
