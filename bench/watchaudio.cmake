# One 0.2 s microphone buffer converted to 16 kHz and sent, against soxr alone on the same buffer.
pellory_benchmark(watchaudio_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/watchaudio_bench.cpp
  DEPS pellory_watchapp PkgConfig::SOXR)
