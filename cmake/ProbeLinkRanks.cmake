# cmake -DSOURCE=DIR -DBUILD=DIR -P ProbeLinkRanks.cmake
# Configures the project once more with a deliverable linking the command-line core, an edge against the
# ranks, and passes only when that configure fails naming the edge.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja -DPELLORY_TESTS=OFF -DPELLORY_BENCHMARKS=OFF
    -DPELLORY_PROBE_EDGE=pellory_phonewidget:pellory_cli_core
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(REMOVE_RECURSE ${BUILD})
if(status EQUAL 0)
  message(FATAL_ERROR "the configure took a deliverable linking the command-line core")
endif()
string(REGEX REPLACE "[ \n]+" " " err "${err}")
set(edge "pellory_phonewidget (src/phonewidget, rank 3) links pellory_cli_core (src/cli, rank 5)")
string(FIND "${err}" "${edge}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the configure failed without naming the edge \"${edge}\":\n${err}")
endif()
