# The watch app on a heavy user's cached snapshot: start-up to the first drawn page, a tick and a page
# drawn again, against reading and decoding the cache alone.
pellory_benchmark(watchapp_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watchapp_bench.cpp
  DEPS pellory_watchapp pellory_drawing pellory_bench_snapshot)
