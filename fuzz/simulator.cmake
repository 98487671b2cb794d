# What the simulator reads from the page and from the watch app.
pellory_fuzzer(page_request_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_request_fuzz.cpp
  DEPS pellory_simulator RapidJSON::RapidJSON)
