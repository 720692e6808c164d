# AUTOMOC runs moc through cmake/moc.sh.in, which only sets glibc's heap
# tunables for it. kemo_moc_wrapper() at the end of the top-level list hands
# it to every target that has AUTOMOC on.
get_target_property(KEMO_QT_MOC Qt6::moc LOCATION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc.sh.in ${PROJECT_BINARY_DIR}/moc.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)

function(_kemo_moc_wrapper_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc.sh)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _kemo_moc_wrapper_in(${subdir})
  endforeach()
endfunction()

function(kemo_moc_wrapper)
  _kemo_moc_wrapper_in(${PROJECT_SOURCE_DIR})
endfunction()
