# AUTOMOC runs moc through cmake/moc.sh.in, which sets glibc's heap tunables
# for it and, for a target with KEMO_MOC_OWN set (the test programs), leaves
# out the include folders. kemo_moc_wrapper() at the end of the top-level
# list hands it to every target that has AUTOMOC on. The tunables exist only in glibc,
# and moc is a program of the build machine: anywhere else (another system,
# another C library, a cross build) moc runs as Qt installed it.
#
# With CMake 3.27 or later, setting CMAKE_AUTOMOC_EXECUTABLE here before any
# target is made would replace the walk over every target below; we require
# 3.25, which only has the target property.
set(KEMO_MOC_WRAPPER OFF)
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  include(CheckCXXSymbolExists)
  check_cxx_symbol_exists(__GLIBC__ features.h KEMO_HAVE_GLIBC)
  if(KEMO_HAVE_GLIBC)
    set(KEMO_MOC_WRAPPER ON)
  endif()
endif()

if(KEMO_MOC_WRAPPER)
  get_target_property(KEMO_QT_MOC Qt6::moc LOCATION)
  foreach(KEMO_MOC_OWN 0 1)
    set(script moc.sh)
    if(KEMO_MOC_OWN)
      set(script moc-own.sh)
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${PROJECT_BINARY_DIR}/${script} @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE)
  endforeach()
endif()

function(_kemo_moc_wrapper_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(own ${target} KEMO_MOC_OWN)
    if(automoc AND own)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-own.sh)
    elseif(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc.sh)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _kemo_moc_wrapper_in(${subdir})
  endforeach()
endfunction()

function(kemo_moc_wrapper)
  if(KEMO_MOC_WRAPPER)
    _kemo_moc_wrapper_in(${PROJECT_SOURCE_DIR})
  endif()
endfunction()
