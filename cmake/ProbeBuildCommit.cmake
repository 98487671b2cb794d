# cmake -DSOURCE=… -DWORK=FOLDER -P ProbeBuildCommit.cmake
# The commit a build writes: none for a source folder that is no git repository (a tarball's), one of 12
# hexadecimal digits for this repository; and the file is not rewritten when nothing changed.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/not-a-repository)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK}/not-a-repository -DOUTPUT=${WORK}/none.cpp
  -P ${SOURCE}/cmake/WriteBuildCommit.cmake RESULT_VARIABLE failed)
file(READ ${WORK}/none.cpp none)
if(failed OR NOT none MATCHES "return \"\";")
  message(FATAL_ERROR "outside a repository the commit is not empty: ${none}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE} -DOUTPUT=${WORK}/this.cpp
  -P ${SOURCE}/cmake/WriteBuildCommit.cmake)
file(READ ${WORK}/this.cpp this)
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${SOURCE}/.git AND NOT this MATCHES "return \"[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f](\\+changes)?\";")
  message(FATAL_ERROR "the repository's commit is not written: ${this}")
endif()
# Dated long ago: a rewrite would date it now.
execute_process(COMMAND touch -d @1000000000 ${WORK}/this.cpp)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE} -DOUTPUT=${WORK}/this.cpp
  -P ${SOURCE}/cmake/WriteBuildCommit.cmake)
file(TIMESTAMP ${WORK}/this.cpp second "%s" UTC)
if(NOT second STREQUAL "1000000000")
  message(FATAL_ERROR "the commit's source was rewritten though the commit is the same")
endif()
file(REMOVE_RECURSE ${WORK})
