# What reaches the watch app: the event lines of a script or the simulator, and whatever the phone sends.
pellory_fuzzer(watch_event_line_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watch_event_line_fuzz.cpp
  DEPS pellory_watchapp pellory_resources RapidJSON::RapidJSON)
pellory_fuzzer(watch_link_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watch_link_fuzz.cpp
  DEPS pellory_watchapp pellory_resources pellory_stored_snapshot RapidJSON::RapidJSON)
