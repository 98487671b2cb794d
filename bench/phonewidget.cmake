# One widget tap on a heavy user's snapshot, against the decode and encode it cannot avoid.
pellory_benchmark(phonewidget_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phonewidget_bench.cpp
  DEPS pellory_phonewidget pellory_bench_snapshot)
