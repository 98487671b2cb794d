# Decoders of what the phone sends the watch: the AI item and result documents, and the link's frames.
pellory_fuzzer(watch_ai_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/watch_ai_fuzz.cpp
  DEPS pellory_wire)
pellory_fuzzer(link_frame_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_frame_fuzz.cpp
  DEPS pellory_link)
