# The large widget for a heavy user's snapshot: the timeline request alone, then the request with
# the layout and the 3× PNG of the plain large widget; peak resident memory as a counter. Also the
# peak of loading the stored snapshot, copied out of SQLite against decoded in its buffer.
pellory_benchmark(phoneviews_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phoneviews_bench.cpp
  DEPS pellory_phonewidget pellory_drawing pellory_bench_snapshot)
