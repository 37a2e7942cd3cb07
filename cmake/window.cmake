# The saver's windows: the only targets that see a window system. On X11 they speak Xlib
# directly: windows on every X screen, one image per picture in memory shared with the server,
# RandR and Xinerama for the monitors.
find_package(X11 REQUIRED)
if(NOT (X11_Xext_FOUND AND X11_Xss_FOUND AND X11_Xrandr_FOUND AND X11_Xinerama_FOUND))
  message(FATAL_ERROR "the saver's windows need libxext-dev, libxss-dev, libxrandr-dev and "
                      "libxinerama-dev (tools/install-deps.sh installs them)")
endif()
# What the saver's and the module's X windows share.
set(STEREO_X11_SOURCES
  src/shell/x11_connection.cpp
  src/shell/x11_image.cpp
  src/shell/x11_screen.cpp)
add_library(stereox11 STATIC ${STEREO_X11_SOURCES})
target_link_libraries(stereox11 PUBLIC stereomonitors stereocli X11::X11 X11::Xext)

# The saver's sources and X libraries beyond those, shared with the sanitized copy; the X
# server's own saver is held off (MIT-SCREEN-SAVER) and the monitor's power levels kept (DPMS).
set(STEREO_SAVER_SOURCES
  src/app/saver_main.cpp
  src/shell/wayland_form1.cpp
  src/shell/x11_form1.cpp
  src/shell/single_instance.cpp
  src/shell/x11_server_saver.cpp)
set(STEREO_SAVER_LIBS X11::X11 X11::Xss X11::Xext)
add_executable(stereosaver ${STEREO_SAVER_SOURCES})
target_link_libraries(stereosaver PRIVATE stereox11 stereowayland stereocli ${STEREO_SAVER_LIBS})

# Converting the changed blocks for the screen is most of the saver's CPU time while it draws;
# at -O3 the compiler turns the row loop into vector code (2.6 times faster on a full frame).
set_source_files_properties(src/shell/core_present.cpp PROPERTIES COMPILE_OPTIONS -O3)
