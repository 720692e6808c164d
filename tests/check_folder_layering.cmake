# Fails when a source folder includes a header of a folder it must not reach.
# Every app folder is an include directory of the whole app, so the compiler
# never stops such an include; this check does. The order, from the top:
#   AppEntry   main() and the app delegate
#   shell      sign-in, main and settings screens (they open the features'
#              screens) and the app's navigation controller
#   scan owners visits   the features; one may include another, but never
#              one that reaches it back: a circle makes the two one tangle
#              that cannot be built, tested or changed apart. A feature that
#              has to open a screen of a feature above it asks the app shell
#              (KMAppShell), which the app delegate implements.
#   views      the shared views and dialogs every screen uses
#   platform   our stand-in for the phone's toolkit and services
# Under the screens, the ERP client: the request catalogue
# (KMBaseKit/KMBaseNetWork/KMReqUti, "request" below) reads its answers into
# the records of account/, so account/ includes nothing of the request
# folder (nor of the screens).
# A quoted include names a header by its file name only; it is resolved as
# the compiler does: the including file's own folder first, then the one
# header of that name anywhere under src.

cmake_minimum_required(VERSION 3.25)

set(request_path KMBaseKit/KMBaseNetWork/KMReqUti)
set(features scan owners visits)

# What each folder must not include.
set(forbidden_views shell AppEntry scan owners visits)
set(forbidden_scan shell AppEntry)
set(forbidden_owners shell AppEntry)
set(forbidden_visits shell AppEntry)
set(forbidden_platform shell AppEntry scan owners visits views)
set(forbidden_account request shell AppEntry scan owners visits views)
set(checked views scan owners visits platform account)

# The folder under src that holds `path`, by its name above.
function(folder_of path out)
  file(RELATIVE_PATH rel ${SRC} ${path})
  if(rel MATCHES "^${request_path}/")
    set(${out} request PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" top "${rel}")
    set(${out} ${top} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE headers ${SRC}/*.h)
foreach(h ${headers})
  get_filename_component(name ${h} NAME)
  list(APPEND holders_${name} ${h})
endforeach()

set(bad "")
# Includes from one feature into another: the features each one includes in
# reach_<from>, the lines that do it in edge_<from>_<to>.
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
      elseif(NOT to STREQUAL folder AND folder IN_LIST features AND to IN_LIST features)
        list(APPEND reach_${folder} ${to})
        list(APPEND edge_${folder}_${to} "src/${shown}: #include \"${included}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

# Which features each feature reaches, directly or through others.
set(grown TRUE)
while(grown)
  set(grown FALSE)
  foreach(a ${features})
    foreach(b ${reach_${a}})
      foreach(c ${reach_${b}})
        if(NOT c IN_LIST reach_${a})
          list(APPEND reach_${a} ${c})
          set(grown TRUE)
        endif()
      endforeach()
    endforeach()
  endforeach()
endwhile()
# An include lies on a circle when the feature it reaches reaches back.
foreach(from ${features})
  foreach(to ${features})
    if(DEFINED edge_${from}_${to} AND from IN_LIST reach_${to})
      foreach(line ${edge_${from}_${to}})
        list(APPEND bad "${line} (${from} -> ${to}, and ${to} reaches ${from} back)")
      endforeach()
    endif()
  endforeach()
endforeach()

if(bad)
  foreach(line ${bad})
    message(NOTICE "${line}")
  endforeach()
  list(LENGTH bad count)
  message(FATAL_ERROR "${count} include(s) of a folder the including one must not reach")
endif()
