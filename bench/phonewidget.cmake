# One widget tap on a heavy user's snapshot, against the decode and encode it cannot avoid.
pellory_benchmark(phonewidget_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phonewidget_bench.cpp
  DEPS pellory_phonewidget pellory_bench_snapshot)
# Taps in processes of their own, the first against the 50th.
pellory_benchmark(tap_log_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tap_log_bench.cpp
  DEPS pellory_phonewidget pellory_bench_snapshot)
