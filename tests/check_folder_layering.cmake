# Fails when a source under src names a header by a path of folders. Each
# folder is a library whose only include directory is its own, linked to the
# libraries of the folders it may include from (src/app.cmake,
# src/CMakeLists.txt), so the compiler refuses an include of any other
# folder's header by name. A path gets past that: "../owners/X.h" is found
# beside the including file, and <../owners/X.h> under any include
# directory, whatever the folder links. So a header of ours is named by its
# file name alone, and nothing climbs out of a folder.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fail_with_lines.cmake)

file(GLOB_RECURSE sources ${SRC}/*.h ${SRC}/*.cpp)
set(bad "")
foreach(f ${sources})
  file(RELATIVE_PATH shown ${SRC} ${f})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/" OR
       line MATCHES "^[ \t]*#[ \t]*include[ \t]*<[^>]*\\.\\.")
      string(STRIP "${line}" line)
      list(APPEND bad "src/${shown}: ${line}")
    endif()
  endforeach()
endforeach()

if(bad)
  kemo_fail_with_lines("${bad}" "include(s) by a path: name a header by its file name only")
endif()
