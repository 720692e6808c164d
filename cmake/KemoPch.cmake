# Precompiled headers: the Qt headers (and the view system's) that nearly
# every file includes are parsed once per build, not once per file. One
# maker per layer, so a library without Widgets never sees Widgets
# declarations, and one for the tests; every other target reuses its
# layer's artefact with
#   kemo_use_pch(<target> core|gui|ui|test)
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
    set_target_properties(${maker} PROPERTIES AUTOMOC OFF)
  endfunction()
  _kemo_pch_maker(core KemoCorePch.h Network)
  _kemo_pch_maker(gui KemoGuiPch.h Network Gui)
  _kemo_pch_maker(ui KemoUiPch.h Network Gui Widgets)
  _kemo_pch_maker(test KemoTestPch.h Network Gui Widgets)
  # The test programs' own flags (KemoTest.cmake): __OPTIMIZE__ is one of the
  # macros a precompiled header must agree on, and the kind of debug
  # information must match.
  target_compile_options(kemo_pch_test PRIVATE ${KEMO_TEST_FLAGS})
  # The view system's headers in the ui and test headers.
  foreach(layer ui test)
    target_include_directories(kemo_pch_${layer} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/ui
      ${PROJECT_SOURCE_DIR}/src/platform/core ${PROJECT_SOURCE_DIR}/src/platform/services)
  endforeach()
endif()

function(kemo_use_pch target layer)
  if(KEMO_PCH)
    target_precompile_headers(${target} REUSE_FROM kemo_pch_${layer})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()
