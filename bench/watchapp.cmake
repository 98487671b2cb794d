# The watch app on a heavy user's cached snapshot of each size: start-up to the first drawn page, a tick
# against the cache write it makes, a page drawn again, and `watch run` as a cold process with its peak
# memory.
pellory_benchmark(watchapp_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watchapp_bench.cpp
  DEPS pellory_watchapp pellory_drawing pellory_bench_snapshot pellory_bench_child_process)
add_dependencies(watchapp_bench pellory-watch)
