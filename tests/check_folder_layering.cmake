# Fails when a source folder includes a header of a folder above it. Every
# app folder is an include directory of the whole app, so the compiler never
# stops such an include; this check does. The order, from the top:
#   AppEntry   main() and the app delegate
#   shell      sign-in, main and settings screens (they open the features'
#              screens) and the app's navigation controller
#   scan owners visits   the features; they may include one another
#   views      the shared views and dialogs every screen uses
#   platform   our stand-in for the phone's toolkit and services
# A quoted include names a header by its file name only; it is resolved as
# the compiler does: the including file's own folder first, then the one
# header of that name anywhere under src.

cmake_minimum_required(VERSION 3.25)

# What each folder must not include.
set(forbidden_views shell AppEntry scan owners visits)
set(forbidden_scan shell AppEntry)
set(forbidden_owners shell AppEntry)
set(forbidden_visits shell AppEntry)
set(forbidden_platform shell AppEntry scan owners visits views)
set(checked views scan owners visits platform)

# The folder under src that holds `path`.
function(folder_of path out)
  file(RELATIVE_PATH rel ${SRC} ${path})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE headers ${SRC}/*.h)
foreach(h ${headers})
  get_filename_component(name ${h} NAME)
  list(APPEND holders_${name} ${h})
endforeach()

set(bad "")
foreach(folder ${checked})
  file(GLOB_RECURSE sources ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  foreach(f ${sources})
    get_filename_component(dir ${f} DIRECTORY)
    file(RELATIVE_PATH shown ${SRC} ${f})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(EXISTS ${dir}/${included})
        set(target ${dir}/${included})
      else()
        get_filename_component(name ${included} NAME)
        set(target ${holders_${name}})
        list(LENGTH target count)
        if(count EQUAL 0)
          continue() # not ours (generated, or a library's)
        elseif(count GREATER 1)
          list(APPEND bad "src/${shown}: #include \"${included}\" (several headers of that name)")
          continue()
        endif()
      endif()
      folder_of(${target} to)
      if(to IN_LIST forbidden_${folder})
        list(APPEND bad "src/${shown}: #include \"${included}\" (${folder} -> ${to})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  foreach(line ${bad})
    message(NOTICE "${line}")
  endforeach()
  list(LENGTH bad count)
  message(FATAL_ERROR "${count} include(s) of a folder above the including one")
endif()
