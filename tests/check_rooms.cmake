# The rooms of the house: every #include "folder/..." of a program folder names a folder it may
# build on. Run as: cmake -DROOT=<source tree> -P check_rooms.cmake. Prints each forbidden include
# as file:line and fails when there is one. tests/ and bench/ may include anything (the window's
# suites drive ui/).
cmake_minimum_required(VERSION 3.25)

set(kRooms text url net page crawl state app ui tools)
set(kMayUse_text "")
set(kMayUse_url text)
set(kMayUse_net text url)
set(kMayUse_page text url)
set(kMayUse_crawl text url net page)
set(kMayUse_state text url net page crawl)
set(kMayUse_app text url net page crawl)
set(kMayUse_ui text url net page crawl state app)
set(kMayUse_tools text url net page crawl state app)

if(NOT ROOT)
  message(FATAL_ERROR "check_rooms.cmake: pass -DROOT=<source tree>")
endif()

set(forbidden 0)
foreach(room IN LISTS kRooms)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
       "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.cpp" "${ROOT}/${room}/*.inc")
  list(SORT files)
  foreach(file IN LISTS files)
    # One list item per line: the characters that mean something in a CMake list go first (no
    # include line needs them).
    file(READ "${ROOT}/${file}" text)
    string(REGEX REPLACE "[][;\\]" " " text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      set(why "")
      if(target MATCHES "(^|/)\\.\\./")
        # A relative climb would hide which folder is used.
        set(why "reaches out of ${room}/ by a relative path")
      elseif(target MATCHES "^([^/]+)/")
        set(used "${CMAKE_MATCH_1}")
        if(used IN_LIST kRooms AND NOT used STREQUAL room AND NOT used IN_LIST kMayUse_${room})
          set(why "${room}/ may not include ${used}/")
        endif()
      endif()
      if(why)
        message("${file}:${number}: forbidden include \"${target}\": ${why}")
        math(EXPR forbidden "${forbidden} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(forbidden GREATER 0)
  message(FATAL_ERROR "forbidden includes: ${forbidden}")
endif()
message("every include keeps to its rooms")
