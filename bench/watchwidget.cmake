# A complication's timeline request and drawing on a heavy user's cached snapshot, against reading and
# decoding that cache alone; cold complication processes with their peak memory.
pellory_benchmark(watchwidget_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watchwidget_bench.cpp
  DEPS pellory_watchwidget pellory_drawing pellory_bench_snapshot pellory_bench_child_process)
