pellory_benchmark(storage_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_bench.cpp
  DEPS pellory_storage)
