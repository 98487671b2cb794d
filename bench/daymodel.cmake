# The large snapshot generator, for every benchmark that needs a heavy user's snapshot.
add_library(pellory_bench_snapshot STATIC ${CMAKE_CURRENT_LIST_DIR}/large_snapshot.cpp)
target_include_directories(pellory_bench_snapshot PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellory_bench_snapshot PUBLIC pellory_daymodel)
pellory_target_options(pellory_bench_snapshot)

# Processes as the platform starts them: a helper that runs the command line in a child and takes its
# peak memory.
add_executable(measured_run ${CMAKE_CURRENT_LIST_DIR}/measured_run.cpp)
pellory_target_options(measured_run)
add_library(pellory_bench_child_process STATIC ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp)
target_include_directories(pellory_bench_child_process PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(pellory_bench_child_process
  PRIVATE PELLORY_PROGRAM="$<TARGET_FILE:pellory>" MEASURED_RUN="$<TARGET_FILE:measured_run>")
target_link_libraries(pellory_bench_child_process PUBLIC pellory_bench_snapshot benchmark::benchmark)
add_dependencies(pellory_bench_child_process pellory measured_run)
pellory_target_options(pellory_bench_child_process)

# The nlohmann-json baseline codec the day model's codec is measured against.
add_library(pellory_bench_nlohmann_codec STATIC ${CMAKE_CURRENT_LIST_DIR}/nlohmann_snapshot_codec.cpp)
target_include_directories(pellory_bench_nlohmann_codec PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pellory_bench_nlohmann_codec PUBLIC pellory_daymodel PRIVATE nlohmann_json::nlohmann_json)
pellory_target_options(pellory_bench_nlohmann_codec)

pellory_benchmark(daymodel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/daymodel_bench.cpp
  DEPS pellory_bench_snapshot pellory_bench_nlohmann_codec)

# Not a Google Benchmark: one process whose peak resident memory is the figure (getrusage).
add_executable(snapshot_peak_rss ${CMAKE_CURRENT_LIST_DIR}/snapshot_peak_rss.cpp)
target_link_libraries(snapshot_peak_rss PRIVATE pellory_bench_snapshot pellory_bench_nlohmann_codec
  pellory_stored_snapshot pellory_storage)
pellory_target_options(snapshot_peak_rss)

# Not a benchmark: writes the large snapshot to a file, to try the commands on it.
add_executable(write_large_snapshot ${CMAKE_CURRENT_LIST_DIR}/write_large_snapshot.cpp)
target_link_libraries(write_large_snapshot PRIVATE pellory_bench_snapshot pellory_storage)
pellory_target_options(write_large_snapshot)
