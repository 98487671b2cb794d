# Layout and rendering of a widget-sized tree; cairo's own PNG writer is the baseline for the encoder.
pellory_benchmark(ui_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp
  DEPS pellory_palette pellory_drawing PkgConfig::CAIRO)
