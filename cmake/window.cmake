# The saver window: the only target that sees SDL.
find_package(SDL2 REQUIRED)
find_package(Threads REQUIRED)
# Under X the window follows the root window's size, which SDL does not report after a mode change.
find_package(X11 REQUIRED)
# Its sources and X libraries beyond the core, shared with the sanitized copy.
set(STEREO_SAVER_SOURCES
  src/app/saver_main.cpp
  src/shell/sdl_window.cpp
  src/shell/paced_window.cpp
  src/shell/sdl_common.cpp
  src/shell/single_instance.cpp
  src/shell/x11_server_saver.cpp)
# The X server's own saver held off (MIT-SCREEN-SAVER) and the monitor's power levels (DPMS).
if(NOT (X11_Xss_FOUND AND X11_Xext_FOUND))
  message(FATAL_ERROR "the saver needs libxss-dev and libxext-dev (tools/install-deps.sh)")
endif()
set(STEREO_SAVER_LIBS SDL2::SDL2 Threads::Threads X11::X11 X11::Xss X11::Xext)
add_executable(stereosaver ${STEREO_SAVER_SOURCES})
target_link_libraries(stereosaver PRIVATE stereocore stereocli ${STEREO_SAVER_LIBS})

# Converting the changed blocks for the screen is most of the saver's CPU time while it draws;
# at -O3 the compiler turns the row loop into vector code (2.6 times faster on a full frame).
set_source_files_properties(src/shell/core_present.cpp PROPERTIES COMPILE_OPTIONS -O3)
