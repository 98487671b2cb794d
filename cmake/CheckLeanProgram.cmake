# cmake -DPROGRAM=<file> -DLDD=<ldd> -P CheckLeanProgram.cmake
# Fails when the lean program would load ICU, SQLite or the C++ runtime as shared objects after all,
# directly or through another shared object: a second copy beside the one it carries.
execute_process(COMMAND ${LDD} ${PROGRAM} OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the shared objects ${PROGRAM} loads")
endif()
string(REGEX MATCHALL "(libicu|libsqlite3|libstdc\\+\\+)[^ \n]*" copies "${loaded}")
if(copies)
  list(REMOVE_DUPLICATES copies)
  message(FATAL_ERROR "${PROGRAM} loads ${copies}: a lean program carries its own copy")
endif()
