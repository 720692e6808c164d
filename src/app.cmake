# Screens, shared views and the app delegate: everything that needs Widgets.
set(APP_FOLDERS views shell scan owners visits AppEntry)
set(APP_SOURCES "")
foreach(folder ${APP_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  list(APPEND APP_SOURCES ${found})
endforeach()
list(FILTER APP_SOURCES EXCLUDE REGEX "/AppEntry/main\\.cpp$")
add_library(app STATIC ${APP_SOURCES})
foreach(folder ${APP_FOLDERS})
  target_include_directories(app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
endforeach()
target_link_libraries(app PUBLIC erp erp_gui erp_pay platform platform_media Qt6::Widgets)
kemo_use_pch(app ui)
kemo_unity(app)

add_executable(sorvan-kemo AppEntry/main.cpp)
target_link_libraries(sorvan-kemo PRIVATE app Fontconfig::Fontconfig)
kemo_use_pch(sorvan-kemo ui)

# Our own pictures and sounds, compiled into the app: the view system finds
# ":/images/<name>.png" by name, the scan screen plays ":/sounds/<name>.wav".
include(${PROJECT_SOURCE_DIR}/resources/CMakeLists.txt)
