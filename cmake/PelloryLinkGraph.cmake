# The ranks of src/ as the link graph must show them. pellory_check_link_graph() walks every target's link
# libraries, direct and through other targets, and fails the configure naming every edge that breaks them.

# The ranks of src/'s folders, lowest first. A target links only targets of a lower rank or of its own
# folder (the folder and those below it; the platform's folders count as one, and so do a folder and its
# testing/ library): the platform nothing of the project, the shared libraries the platform, a deliverable
# or the phone stand-in never another, the command-line core no program, a program only those it starts.
# The benchmarks and the fuzzers, outside src/, may link anything.
set(PELLORY_RANKS
  "src/platform"
  "src/daymodel"
  "src/wire src/appmodel src/palette"
  "src/phonewidget src/watchapp src/watchwidget src/phoneapp"
  "src/simulator"
  "src/cli"
  "src/programs/pellory-widget-extension src/programs/pellory-watch-widget-extension"
  "src/programs/pellory-widget-host src/programs/pellory-watch-widget-host src/programs/pellory-watch
   src/programs/pellory-phone src/programs/pellory-simulator"
  "src/programs/pellory")

# The folder of src/ that ranks a target's folder (relative to the project), and its rank; both empty
# outside the ranks.
function(_pellory_rank_of folder out_unit out_rank)
  set(unit "")
  set(rank "")
  set(index 0)
  foreach(folders IN LISTS PELLORY_RANKS)
    string(REGEX REPLACE "[ \n]+" ";" folders "${folders}")
    foreach(candidate IN LISTS folders)
      if(folder STREQUAL candidate OR folder MATCHES "^${candidate}/")
        set(unit ${candidate})
        set(rank ${index})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out_unit} "${unit}" PARENT_SCOPE)
  set(${out_rank} "${rank}" PARENT_SCOPE)
endfunction()

# Every target defined in the folder and below it.
function(_pellory_targets_below folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _pellory_targets_below(${subfolder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The project's own targets that the target links, directly or through others, by name.
function(_pellory_linked_targets target out)
  set(found "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(passed_on ${current} INTERFACE_LINK_LIBRARIES)
    if(passed_on)
      list(APPEND links ${passed_on})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" link "${link}")
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported OR link IN_LIST found)
        continue()
      endif()
      list(APPEND found ${link})
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(pellory_check_link_graph)
  _pellory_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(broken "")
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    _pellory_rank_of(${folder} unit rank)
    if(unit STREQUAL "")
      continue()
    endif()
    _pellory_linked_targets(${target} linked)
    foreach(link IN LISTS linked)
      get_target_property(link_folder ${link} SOURCE_DIR)
      file(RELATIVE_PATH link_folder ${PROJECT_SOURCE_DIR} ${link_folder})
      _pellory_rank_of(${link_folder} link_unit link_rank)
      if(link_unit STREQUAL "" OR link_unit STREQUAL unit OR link_rank LESS rank)
        continue()
      endif()
      string(APPEND broken "\n  ${target} (${unit}, rank ${rank}) links ${link} (${link_unit}, rank ${link_rank})")
    endforeach()
  endforeach()
  if(broken)
    message(FATAL_ERROR "The link graph breaks the ranks of src/: a folder links only lower ranks and "
                        "itself (cmake/PelloryLinkGraph.cmake):${broken}")
  endif()
endfunction()
