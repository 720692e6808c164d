# Fails when a source of a library under src names a Qt module the library
# does not link. The compiler finds <QNetworkReply> only under the include
# directory Qt6::Network brings, but <QtNetwork/QNetworkReply> under Qt's
# own top folder, which Qt Core brings to everything, and
# <qt6/QtNetwork/QNetworkReply> under the compiler's own system folder: so
# each include is looked up as the compiler looks it up (beside the file for
# "...", then the library's include directories, then the compiler's own),
# and the Qt module folder it lands in is checked against the module folders
# among the library's include directories (its own links and what they hand
# on). A name no directory of the library holds, which the compiler refuses,
# is told by the module folders that hold it.
#
#   LIST     lines "target<TAB>source dir<TAB>sources<TAB>include directories",
#            the lists joined with "|"; the compiler's own include
#            directories come last
#   SRC      only sources under this folder are read
#   TARGETS  optional: only these targets, joined with "|"
#   AT_MOST  optional: the modules these targets' sources may name, whatever
#            they link, joined with "|"

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/fail_with_lines.cmake)

# The Qt module folders `header` reaches from `bases`, in `out`: the folder
# under Qt's top folder (`qt_real`, links resolved) holding the file each
# base finds, whatever path or link led there. `found` tells whether any
# base has it at all.
function(kemo_modules_reached header bases qt_real out found)
  set(modules "")
  set(${found} FALSE PARENT_SCOPE)
  if(IS_ABSOLUTE "${header}")
    set(candidates "${header}")
  else()
    set(candidates ${bases})
    list(TRANSFORM candidates APPEND "/${header}")
  endif()
  foreach(candidate ${candidates})
    if(NOT EXISTS "${candidate}" OR IS_DIRECTORY "${candidate}")
      continue()
    endif()
    set(${found} TRUE PARENT_SCOPE)
    file(REAL_PATH "${candidate}" real)
    file(RELATIVE_PATH inside "${qt_real}" "${real}")
    if(inside MATCHES "^(Qt[A-Za-z0-9]+)/")
      list(APPEND modules ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES modules)
  set(${out} "${modules}" PARENT_SCOPE)
endfunction()

# The line of `source` that reads `line`, in `out`.
function(kemo_line_number source line out)
  file(READ ${source} text)
  string(FIND "${text}" "${line}" at)
  string(SUBSTRING "${text}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks number)
  math(EXPR number "${number} + 1")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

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
  list(REMOVE_DUPLICATES includes)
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
  file(REAL_PATH "${qt_root}" qt_real)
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
    cmake_path(GET source PARENT_PATH source_dir)
    file(RELATIVE_PATH shown ${SRC}/.. ${source})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      # Comments may stand between the directive and the name.
      string(REGEX REPLACE "^[ \t]*#[ \t]*include(_next)?" "" spelled "${line}")
      string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " spelled "${spelled}")
      string(STRIP "${spelled}" spelled)
      if(spelled MATCHES "^(<([^>]*)>)")
        set(named "${CMAKE_MATCH_1}")
        set(header "${CMAKE_MATCH_2}")
        set(bases ${includes})
        set(key "${target}<${header}>")
      elseif(spelled MATCHES "^(\"([^\"]*)\")")
        set(named "${CMAKE_MATCH_1}")
        set(header "${CMAKE_MATCH_2}")
        set(bases "${source_dir}" ${includes})
        set(key "${target}:${source_dir}\"${header}\"")
      elseif(line MATCHES "^[ \t]*#[ \t]*include(_next)?([^A-Za-z0-9_]|$)")
        # A macro, or a name continued on the next line: nothing here tells
        # what it reaches, so nothing gets past this way.
        kemo_line_number(${source} "${line}" number)
        string(STRIP "${line}" line)
        list(APPEND bad "${shown}:${number}: ${line} names no header this check can read")
        continue()
      else()
        continue() # another directive (#include_something)
      endif()
      if(NOT DEFINED "modules_of_${key}")
        kemo_modules_reached("${header}" "${bases}" "${qt_real}" modules reached)
        if(NOT reached AND NOT IS_ABSOLUTE "${header}")
          # The compiler will not find it: the modules whose folders hold it
          # tell what is missing.
          file(GLOB found LIST_DIRECTORIES false RELATIVE ${qt_root} "${qt_root}/Qt*/${header}")
          list(TRANSFORM found REPLACE "/.*$" "")
          list(REMOVE_DUPLICATES found)
          set(modules ${found})
        endif()
        set("modules_of_${key}" "${modules}")
      endif()
      set(modules ${modules_of_${key}})
      if(NOT modules)
        continue()
      endif()
      # QAction is in both Gui and Widgets: either link will do.
      set(named_allowed FALSE)
      foreach(module ${modules})
        if(module IN_LIST allowed)
          set(named_allowed TRUE)
        endif()
      endforeach()
      if(NOT named_allowed)
        # The line number, for the message only: read again with every line.
        kemo_line_number(${source} "${line}" number)
        string(REPLACE ";" " or " modules "${modules}")
        list(APPEND bad "${shown}:${number}: ${named} is of ${modules}, which ${target} may not name")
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
