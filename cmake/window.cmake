# The saver's windows: the only targets that see a window system. On X11 they speak Xlib
# directly: windows on every X screen, one image per picture in memory shared with the server,
# RandR and Xinerama for the monitors.
find_package(X11 REQUIRED)
if(NOT (X11_Xext_FOUND AND X11_Xss_FOUND AND X11_Xrandr_FOUND AND X11_Xinerama_FOUND))
  message(FATAL_ERROR "the saver's windows need libxext-dev, libxss-dev, libxrandr-dev and "
                      "libxinerama-dev (tools/install-deps.sh installs them)")
endif()
# The X11 part: the connection, the images shared with the server, the screens, the monitors
# (RandR, Xinerama, the root), the X server's own saver, the saver's Form1 and the module's window.
# A program takes from it only what it calls: the module does not link the X server's saver
# (MIT-SCREEN-SAVER) nor the monitor's power levels (DPMS) that the saver holds off and keeps.
# The monitors' vblanks come from the Present extension, through the XCB side of the connection.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_PRESENT IMPORTED_TARGET xcb-present)
if(NOT (XCB_PRESENT_FOUND AND X11_X11_xcb_FOUND))
  message(FATAL_ERROR "the saver's windows need libxcb-present-dev and libx11-xcb-dev "
                      "(tools/install-deps.sh installs them)")
endif()
file(GLOB STEREO_X11_SOURCES CONFIGURE_DEPENDS src/shell/x11/*.cpp)
stereo_part(stereox11 SOURCES ${STEREO_X11_SOURCES} HEADERS ${CMAKE_SOURCE_DIR}/src/shell/x11
  DEPENDS stereoshell
  LIBRARIES X11::X11 X11::Xext X11::Xss X11::Xrandr X11::Xinerama X11::X11_xcb
            PkgConfig::XCB_PRESENT)

add_executable(stereosaver src/app/saver_main.cpp)
target_link_libraries(stereosaver PRIVATE stereox11 stereowayland stereocli)
