# cmake -DPROGRAM=<file> -DOBJDUMP=<objdump> -P CheckLeanProgram.cmake
# Fails when the lean program would load ICU, SQLite or the C++ runtime as shared objects after all: a
# second copy beside the one it carries, or a dependency that brought them back.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the headers of ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
foreach(entry IN LISTS needed)
  if(entry MATCHES "libicu|libsqlite3|libstdc\\+\\+")
    string(REGEX REPLACE "NEEDED +" "" library "${entry}")
    message(FATAL_ERROR "${PROGRAM} loads ${library}: a lean program carries its own copy")
  endif()
endforeach()
