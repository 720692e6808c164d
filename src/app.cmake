# Screens, shared views and the app delegate: everything that needs Widgets.
# One library per folder, with only its own folder as include directory, so
# a folder includes only from the libraries it links, and these are linked
# downward only:
#   AppEntry   main() and the app delegate; on shell
#   shell      sign-in, main and settings screens (they open the features'
#              screens) and the app's navigation controller; on the features
#   owners     on scan and views
#   scan, visits   on views
#   views      the shared views and dialogs; on the ERP client and the platform
# An include of a folder further up fails to compile at the line that adds
# it. A feature that has to open a screen of a feature above it asks the app
# shell (KMAppShell in views), which the app delegate implements.
#
# A link is PUBLIC when the folders above may include what it brings, which
# they then reach through this one: views hands on the ERP client and the
# platform with its services (the view system's own headers include them),
# every feature hands on views. shell keeps the features PRIVATE: the app
# delegate reaches them only through shell's own headers.
function(kemo_app_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/AppEntry/main\\.cpp$")
  add_library(${folder} STATIC ${sources})
  target_include_directories(${folder} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_link_libraries(${folder} ${ARGN})
  kemo_use_pch(${folder} ui)
  kemo_unity(${folder})
endfunction()

kemo_app_folder(views PUBLIC erp platform platform_services Qt6::Widgets)
kemo_app_folder(scan PUBLIC views platform_media)
kemo_app_folder(owners PUBLIC views PRIVATE scan erp_gui erp_pay)
kemo_app_folder(visits PUBLIC views)
kemo_app_folder(shell PUBLIC views PRIVATE scan owners visits erp_gui)
# main() is of this folder too: the media platform is for its camera.
kemo_app_folder(AppEntry PUBLIC shell erp_pay platform_media)

# The whole app, every folder: for the tests and benchmarks that run it whole.
add_library(app INTERFACE)
target_link_libraries(app INTERFACE AppEntry shell owners scan visits views)

add_executable(sorvan-kemo AppEntry/main.cpp)
target_link_libraries(sorvan-kemo PRIVATE AppEntry Fontconfig::Fontconfig)
kemo_use_pch(sorvan-kemo ui)

# Our own pictures and sounds, compiled into the app: the view system finds
# ":/images/<name>.png" by name, the scan screen plays ":/sounds/<name>.wav".
include(${PROJECT_SOURCE_DIR}/resources/CMakeLists.txt)
