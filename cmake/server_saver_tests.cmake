# The X server's own screen saver and the monitor's power saving around the saver (label window).
# Included by window_tests.cmake, which makes xprobe.

# The server's saver while the saver shows, and after it has ended: by a key, by SIGKILL, and when
# the saver starts while the server's saver is on (as under a launcher that runs on it).
foreach(case IN ITEMS key kill started_on)
  add_test(NAME window_server_saver_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/server_saver.sh
            $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe> ${case})
  set_tests_properties(window_server_saver_${case} PROPERTIES LABELS window TIMEOUT 60)
endforeach()

# DPMS: Xorg's dummy driver and Xvfb have none, so the test brings a display driver of its own
# that records the level, built against the server's headers (xserver-xorg-dev).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(XORG_SERVER QUIET xorg-server)
endif()
if(NOT XORG_SERVER_FOUND)
  add_test(NAME window_server_saver_dpms COMMAND sh -c
    "echo 'the DPMS test needs xserver-xorg-dev (tools/install-deps.sh test)'; exit 1")
  set_tests_properties(window_server_saver_dpms PROPERTIES LABELS window)
  return()
endif()
enable_language(C)
add_library(dpmsdummy_drv MODULE tests/window/dpms_dummy_drv.c)
target_include_directories(dpmsdummy_drv SYSTEM PRIVATE ${XORG_SERVER_INCLUDE_DIRS})
set_target_properties(dpmsdummy_drv PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/xorg-modules/drivers)
add_executable(xpower tests/window/xpower.c)
target_link_libraries(xpower PRIVATE X11::X11 X11::Xext X11::Xss)
add_test(NAME window_server_saver_dpms
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/server_saver_dpms.sh
          $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe> $<TARGET_FILE:xpower>
          ${CMAKE_BINARY_DIR}/xorg-modules)
set_tests_properties(window_server_saver_dpms PROPERTIES
  LABELS window TIMEOUT 60 SKIP_RETURN_CODE 77)
