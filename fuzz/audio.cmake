# Sound files as the watch's microphone hears them.
pellory_fuzzer(sound_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_file_fuzz.cpp
  DEPS pellory_audio pellory_base)
