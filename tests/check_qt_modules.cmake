# Fails when a source of a library under src names a Qt module the library
# does not link. The compiler finds <QNetworkReply> only under the include
# directory Qt6::Network brings, but <QtNetwork/QNetworkReply> under Qt's
# own top folder, which Qt Core brings to everything: so a module is told by
# the text of the include, and checked against the module folders among the
# library's include directories (its own links and what they hand on).
#
#   LIST     lines "target<TAB>source dir<TAB>sources<TAB>include directories",
#            the lists joined with "|"
#   SRC      only sources under this folder are read
#   TARGETS  optional: only these targets, joined with "|"
#   AT_MOST  optional: the modules these targets' sources may name, whatever
#            they link, joined with "|"

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fail_with_lines.cmake)

file(STRINGS ${LIST} entries)
string(REPLACE "|" ";" TARGETS "${TARGETS}")
set(bad "")
set(checked 0)
foreach(entry ${entries})
  string(REPLACE "\t" ";" fields "${entry}")
  list(GET fields 0 target)
  list(GET fields 1 dir)
  list(GET fields 2 sources)
  list(GET fields 3 includes)
  string(REPLACE "|" ";" sources "${sources}")
  string(REPLACE "|" ";" includes "${includes}")
  if(TARGETS AND NOT target IN_LIST TARGETS)
    continue()
  endif()

  # Qt's top folder holds one folder a module, QtCore among them.
  set(linked "")
  foreach(include ${includes})
    if(include MATCHES "^(.*)/(Qt[A-Za-z0-9]+)$")
      set(root "${CMAKE_MATCH_1}")
      set(module "${CMAKE_MATCH_2}")
      if(EXISTS "${include}/${module}")
        set(qt_root "${root}")
        list(APPEND linked ${module})
      endif()
    endif()
  endforeach()
  if(NOT "QtCore" IN_LIST linked)
    message(FATAL_ERROR "${target}: no Qt Core among its include directories; the list is wrong")
  endif()
  set(allowed ${linked})
  if(AT_MOST)
    list(FILTER allowed INCLUDE REGEX "^(${AT_MOST})$")
  endif()
  math(EXPR checked "${checked} + 1")

  foreach(source ${sources})
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    cmake_path(IS_PREFIX SRC "${source}" NORMALIZE under_src)
    if(NOT under_src OR NOT source MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[Qq]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*$" "\\1" header "${line}")
      # <QtNetwork/QNetworkReply>, or a header found in the module folders
      # that hold it: <QtNetwork> in QtNetwork, <QtGlobal> in QtCore, and
      # QAction in both Gui and Widgets.
      if(header MATCHES "^(Qt[A-Za-z0-9]+)/")
        set(modules ${CMAKE_MATCH_1})
      else()
        if(NOT DEFINED "module_of_${header}")
          file(GLOB found LIST_DIRECTORIES false RELATIVE ${qt_root} "${qt_root}/Qt*/${header}")
          list(TRANSFORM found REPLACE "/.*$" "")
          set("module_of_${header}" "${found}")
        endif()
        set(modules ${module_of_${header}})
      endif()
      if(NOT modules)
        continue()
      endif()
      set(named_allowed FALSE)
      foreach(module ${modules})
        if(module IN_LIST allowed)
          set(named_allowed TRUE)
        endif()
      endforeach()
      if(NOT named_allowed)
        # The line number, for the message only: read again with every line.
        file(READ ${source} text)
        string(FIND "${text}" "${line}" at)
        string(SUBSTRING "${text}" 0 ${at} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks number)
        math(EXPR number "${number} + 1")
        file(RELATIVE_PATH shown ${SRC}/.. ${source})
        string(REPLACE ";" " or " modules "${modules}")
        list(APPEND bad "${shown}:${number}: <${header}> is of ${modules}, which ${target} may not name")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no library checked; the list is wrong")
endif()
if(bad)
  kemo_fail_with_lines("${bad}" "include(s) of a Qt module the library may not name")
endif()
message(STATUS "${checked} libraries checked")
