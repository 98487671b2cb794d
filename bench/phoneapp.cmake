# The phone stand-in's speech recogniser: words wrong and time per second of audio, with the request model
# against Debian's generic English model in the same run.
pellory_benchmark(phoneapp_speech_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phoneapp_speech_bench.cpp
  DEPS pellory_phoneapp pellory_phoneapp_testing)

# Taking over a snapshot marked by widget taps with years of changed days, against a commit with nothing
# marked.
pellory_benchmark(phoneapp_takeover_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phoneapp_takeover_bench.cpp
  DEPS pellory_phoneapp pellory_link)

# The request rules: a small request against requests of 65 and 260 KiB, in the same run.
pellory_benchmark(phoneapp_rules_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phoneapp_rules_bench.cpp
  DEPS pellory_phoneapp)
