# The phone–watch link over its Unix domain socket, against a bare socketpair moving the same bytes.
pellory_benchmark(link_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_bench.cpp
  DEPS pellory_link Threads::Threads)

# A file transfer across the link's socket, against the same file through a bare socketpair.
pellory_benchmark(link_file_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_file_bench.cpp
  DEPS pellory_link Threads::Threads)
