# The simulator as a person uses it: a tap on a widget until its new picture is on the page, against a bare
# render, and the simulator's memory over 1,000 taps.
pellory_benchmark(simulator_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simulator_bench.cpp
  DEPS pellory_simulator_testing pellory_phoneapp pellory_bench_child_process pellory_bench_snapshot)
