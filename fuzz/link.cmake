# Decoders of what the phone sends the watch: the AI item and result documents, the link's frames, and
# what a session does with the frames a peer sends.
pellory_fuzzer(watch_ai_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/watch_ai_fuzz.cpp
  DEPS pellory_wire)
pellory_fuzzer(link_frame_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_frame_fuzz.cpp
  DEPS pellory_link)
pellory_fuzzer(link_session_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_session_fuzz.cpp
  DEPS pellory_link)
