# stereosaver-module: the saver's ticks in a window that a host such as XScreenSaver hands over.
find_package(X11 REQUIRED)
add_executable(stereosaver-module
  src/app/module_main.cpp
  src/shell/module_window.cpp
  src/shell/paced_window.cpp
  src/shell/fps_overlay.cpp
  src/shell/sdl_common.cpp)
target_link_libraries(stereosaver-module PRIVATE stereocore stereocli SDL2::SDL2 X11::X11)

# make install: the programs, the module's description for XScreenSaver's settings dialog, and
# a manual page for each program.
include(GNUInstallDirs)
set(STEREO_XSCREENSAVER_CONFIG_DIR "${CMAKE_INSTALL_DATADIR}/xscreensaver/config" CACHE STRING
    "Where XScreenSaver's settings dialog reads module descriptions")
install(TARGETS stereosaver stereosaver-module stereosaver-render
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/stereosaver-module.xml DESTINATION ${STEREO_XSCREENSAVER_CONFIG_DIR})
install(FILES man/stereosaver.1 man/stereosaver-module.1 man/stereosaver-render.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
