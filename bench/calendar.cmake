# Day keys and calendar arithmetic with the kept formatters, against a formatter made per call.
pellory_benchmark(calendar_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_bench.cpp
  DEPS pellory_calendar ICU::i18n ICU::uc)
