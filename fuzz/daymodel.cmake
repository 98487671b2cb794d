pellory_fuzzer(snapshot_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_fuzz.cpp DEPS pellory_daymodel)
pellory_fuzzer(combined_goal_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/combined_goal_fuzz.cpp DEPS pellory_daymodel)
