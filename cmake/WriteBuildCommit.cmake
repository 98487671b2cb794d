# cmake -DSOURCE_DIR=… -DOUTPUT=FILE.cpp -P WriteBuildCommit.cmake
# Writes the source of `buildCommit()`: the commit SOURCE_DIR is checked out at, with "+changes" when
# tracked files differ from it, or "" when git is not there or SOURCE_DIR is not a repository's top. FILE is rewritten only
# when that changed, so a build after it rebuilds nothing else, and two builds of one commit are the same.
find_package(Git QUIET)
set(commit "")
if(GIT_FOUND)
  # Only the source folder's own repository counts: a copy of the sources unpacked inside another
  # repository is not that one's commit.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  else()
    set(failed 1)
  endif()
  if(failed)
    set(commit "")
  else()
    # Without optional locks: a build never writes the repository's index.
    execute_process(COMMAND ${GIT_EXECUTABLE} --no-optional-locks -C ${SOURCE_DIR} status --porcelain
        --untracked-files=no
      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND commit "+changes")
    endif()
  endif()
endif()
set(text "// Written by cmake/WriteBuildCommit.cmake at build time.\n#include \"programs/pellory/build_commit.h\"\n\nnamespace pellory::cli {\n\nstd::string_view buildCommit() { return \"${commit}\"; }\n\n}  // namespace pellory::cli\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
