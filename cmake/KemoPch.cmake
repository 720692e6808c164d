# Precompiled headers: the Qt headers (and the view system's) that nearly
# every file includes are parsed once per build, not once per file. One
# maker per layer, and every other target reuses a layer's artefact with
#   kemo_use_pch(<target> core|gui|ui|test)
# which names the most the target may get. A header hands its declarations
# to every file that loads it, whether the file includes them and the target
# links their module or not, so a target gets the largest layer of its kind
# whose modules it compiles against, chosen once every link is known (at the
# end of the configuration):
#   core       Qt Core
#   gui        Qt Gui
#   ui         the view system (and Widgets, Gui and Network with it)
#   test_core  Qt Core, for a test program        (kemo_use_pch(... test))
#   test_ui    the view system, for a test program
# The test layers are built with the test programs' own flags
# (KemoTest.cmake). A test layer with Qt Network saved the tests that link it
# about what making its header cost, so they share the core one.
#
# GCC silently drops a precompiled header when a macro defined while making
# it is missing from the using file's command line, so the makers get only
# what every target has (the global definitions and Qt Core's own), plus the
# include folders of the other modules without their QT_*_LIB macros; the
# headers chosen test none of those macros (QtTest's do, so they stay out).
# -Winvalid-pch turns a dropped header into a warning, and so, under
# KEMO_WERROR, into a failed build instead of a silently slow one. Clang
# (the fuzz build) refuses such a header outright, so the same rule holds.
option(KEMO_PCH "Precompile the common headers (GCC or clang)" ON)
if(KEMO_PCH AND NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  message(STATUS "Precompiled headers are set up for GCC and clang only; building without them")
  set(KEMO_PCH OFF)
endif()

if(KEMO_PCH)
  set(_kemo_pch_dir ${PROJECT_SOURCE_DIR}/cmake/pch)
  function(_kemo_pch_maker layer header)
    set(maker kemo_pch_${layer})
    add_library(${maker} OBJECT ${_kemo_pch_dir}/pch.cpp)
    target_link_libraries(${maker} PRIVATE Qt6::Core)
    foreach(module ${ARGN})
      target_include_directories(${maker} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_include_directories(${maker} PRIVATE ${_kemo_pch_dir})
    target_precompile_headers(${maker} PRIVATE ${_kemo_pch_dir}/${header})
    target_compile_options(${maker} PUBLIC -Winvalid-pch)
    # Nothing to moc: the header only includes Qt's and the view system's.
    # Built only for a target that uses it (a build without tests makes
    # neither test header).
    set_target_properties(${maker} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
  endfunction()
  _kemo_pch_maker(core KemoCorePch.h Network)
  _kemo_pch_maker(gui KemoGuiPch.h Network Gui)
  _kemo_pch_maker(ui KemoUiPch.h Network Gui Widgets)
  _kemo_pch_maker(test_core KemoTestCorePch.h)
  _kemo_pch_maker(test_ui KemoTestUiPch.h Network Gui Widgets)
  # The test programs' own flags (KemoTest.cmake): __OPTIMIZE__ is one of the
  # macros a precompiled header must agree on, and the kind of debug
  # information must match.
  foreach(layer test_core test_ui)
    target_compile_options(kemo_pch_${layer} PRIVATE ${KEMO_TEST_FLAGS})
  endforeach()
  # The view system's headers in the ui headers.
  foreach(layer ui test_ui)
    target_include_directories(kemo_pch_${layer} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/ui
      ${PROJECT_SOURCE_DIR}/src/platform/core ${PROJECT_SOURCE_DIR}/src/platform/services)
  endforeach()

  # The layers a kemo_use_pch() argument allows, largest first, and what a
  # target must compile against to get each.
  set(_kemo_pch_allows_ui ui gui core)
  set(_kemo_pch_allows_gui gui core)
  set(_kemo_pch_allows_core core)
  set(_kemo_pch_allows_test test_ui test_core)
  set(_kemo_pch_needs_ui platform)
  set(_kemo_pch_needs_gui Qt6::Gui)
  set(_kemo_pch_needs_core Qt6::Core)
  set(_kemo_pch_needs_test_ui platform)
  set(_kemo_pch_needs_test_core Qt6::Core)

  # The targets `target` compiles against: itself, what it links and what
  # those hand on, without the links that only reach the linker
  # ($<LINK_ONLY:...>).
  function(_kemo_compiled_against target out)
    get_target_property(todo ${target} LINK_LIBRARIES)
    set(seen ${target})
    while(todo)
      list(POP_FRONT todo item)
      if(NOT TARGET "${item}")
        continue()
      endif()
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      if(item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      get_target_property(handed ${item} INTERFACE_LINK_LIBRARIES)
      if(handed)
        list(APPEND todo ${handed})
      endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
  endfunction()

  # Run once every target has its links.
  function(_kemo_pch_choose)
    get_property(requests GLOBAL PROPERTY KEMO_PCH_REQUESTS)
    foreach(request ${requests})
      string(REPLACE ":" ";" request "${request}")
      list(GET request 0 target)
      list(GET request 1 allowed)
      _kemo_compiled_against(${target} against)
      set(chosen "")
      foreach(layer ${_kemo_pch_allows_${allowed}})
        if(_kemo_pch_needs_${layer} IN_LIST against)
          set(chosen ${layer})
          break()
        endif()
      endforeach()
      if(chosen)
        target_precompile_headers(${target} REUSE_FROM kemo_pch_${chosen})
        target_compile_options(${target} PRIVATE -Winvalid-pch)
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kemo_pch_choose)
endif()

function(kemo_use_pch target layer)
  if(KEMO_PCH)
    if(NOT DEFINED _kemo_pch_allows_${layer})
      message(FATAL_ERROR "kemo_use_pch(${target} ${layer}): no such layer")
    endif()
    set_property(GLOBAL APPEND PROPERTY KEMO_PCH_REQUESTS "${target}:${layer}")
  endif()
endfunction()
