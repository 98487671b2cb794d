# Shared build settings: every target of the project goes through pellory_target_options.

function(pellory_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# pellory_lean_program(TARGET)
# A program the platform starts often and budgets tightly (a widget extension): it links ICU, SQLite and
# the C++ runtime from their archives (see PelloryDependencies.cmake), so that it neither maps nor binds
# their whole shared objects at start, only what it uses of them (about 2 MiB less resident). Such a
# program must link no shared library that loads ICU, SQLite or libstdc++ itself, or the process would
# hold two copies of them.
find_program(PELLORY_LDD ldd REQUIRED)
function(pellory_lean_program target)
  set_target_properties(${target} PROPERTIES PELLORY_SYSTEM_ARCHIVES ON)
  # A sanitizer's runtime replaces the C++ runtime's allocation functions, which it cannot do in a
  # program that carries its own copy of them: such a build keeps the shared C++ runtime.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DLDD=${PELLORY_LDD}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckLeanProgram.cmake
    VERBATIM)
endfunction()

# pellory_library(NAME SOURCES a.cpp ... [DEPS lib ...] [PRIVATE_DEPS lib ...])
# A folder's library. Headers are included as "folder/name.h" from src/.
function(pellory_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    pellory_target_options(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_compile_features(${name} INTERFACE cxx_std_20)
  endif()
endfunction()

# pellory_test(NAME [SERIAL] SOURCES a_test.cpp ... DEPS lib ...)
# One GoogleTest binary per library, registered test by test. Each test's name starts with its folder's
# name and a dot ("daymodel.SnapshotJson.DecodesTasks"), so `ctest -R '^daymodel\.'` runs one folder's tests.
# SERIAL: the binary's tests run while no other test does (they start whole process trees and wait on them).
function(pellory_test name)
  if(NOT PELLORY_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  pellory_target_options(${name})
  target_compile_definitions(${name} PRIVATE PELLORY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${folder}." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PELLORY_SOURCE_DIR=${PROJECT_SOURCE_DIR}" RUN_SERIAL ${serial})
endfunction()

# pellory_benchmark(NAME SOURCES a_bench.cpp ... DEPS lib ...)
function(pellory_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  pellory_target_options(${name})
endfunction()

# pellory_fuzzer(NAME SOURCES a_fuzz.cpp ... DEPS lib ...)
function(pellory_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  pellory_target_options(${name})
  set_property(GLOBAL APPEND PROPERTY PELLORY_FUZZERS ${name})
endfunction()

# pellory_program(NAME MAIN LIBRARY)
# A program of the project: its main and the one library of its verbs. Every program is built into the
# build folder's bin/, as it is installed into PREFIX/bin, so that each finds the others beside it.
function(pellory_program name main library)
  add_executable(${name} ${main})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(${name} PRIVATE ${library})
  pellory_target_options(${name})
  set_property(GLOBAL APPEND PROPERTY PELLORY_PROGRAMS ${name})
endfunction()

# pellory_program_test(TARGET)
# A test binary that runs the built programs: it knows where `pellory` is, building it builds them all, and
# it is built beside them, where the verbs it runs in its own process find the programs they start.
function(pellory_program_test target)
  if(NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_compile_definitions(${target} PRIVATE PELLORY_BINARY="$<TARGET_FILE:pellory>"
    PELLORY_CMAKE="${CMAKE_COMMAND}" PELLORY_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${target} pellory_programs)
endfunction()
