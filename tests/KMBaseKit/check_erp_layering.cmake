# Fails when a source of the ERP client or the core platform includes a GUI module.
file(GLOB_RECURSE sources
  ${SRC}/KMBaseKit/*.h ${SRC}/KMBaseKit/*.cpp ${SRC}/account/*.h ${SRC}/account/*.cpp
  ${SRC}/platform/core/*.h ${SRC}/platform/core/*.cpp)
# The Gui helpers (QR image, text size, browser) are a library of their own.
list(FILTER sources EXCLUDE REGEX "/KMBaseKit/KMGuiHelper/")
set(bad "")
foreach(f ${sources})
  file(STRINGS ${f} hits REGEX "#include[ \t]*<(QtWidgets|QtGui|QWidget|QApplication|QPixmap|QImage|QColor|QFont)")
  if(hits)
    list(APPEND bad "${f}: ${hits}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "GUI includes in the ERP client:\n${bad}")
endif()
