# One widget tap on a heavy user's snapshot, against the decode and encode it cannot avoid.
pellory_benchmark(phonewidget_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phonewidget_bench.cpp
  DEPS pellory_phonewidget pellory_bench_snapshot)
# Taps in processes of their own, the first against the 50th.
pellory_benchmark(tap_log_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tap_log_bench.cpp
  DEPS pellory_phonewidget pellory_bench_snapshot)
# Cold taps, timeline requests and renders in processes of their own across snapshot sizes, with their
# peak memory, against the decode and the warm tap's floor.
pellory_benchmark(extension_process_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/extension_process_bench.cpp
  DEPS pellory_bench_child_process pellory_stored_snapshot pellory_storage pellory_phonewidget)
