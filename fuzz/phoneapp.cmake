# What reaches the phone application: the watch's messages of every kind, and the requests people make.
pellory_fuzzer(phone_link_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/phone_link_fuzz.cpp
  DEPS pellory_phoneapp)
pellory_fuzzer(request_text_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/request_text_fuzz.cpp
  DEPS pellory_phoneapp)
