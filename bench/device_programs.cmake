# The watch app and the phone stand-in as cold processes of their own, run through the front door and as
# their own programs, with their peak memory, against the front door's idle floor.
pellory_benchmark(device_programs_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_programs_bench.cpp
  DEPS pellory_bench_child_process)
