# The monitors of an X display (RandR, Xinerama, the root) for the front ends to link, and its
# tests on real servers: the Xorg dummy driver with two outputs, Xvfb with two screens.
find_package(X11 REQUIRED)
if(NOT (X11_Xrandr_FOUND AND X11_Xinerama_FOUND))
  message(FATAL_ERROR "finding monitors needs libxrandr-dev and libxinerama-dev "
                      "(tools/install-deps.sh installs them)")
endif()
add_library(stereomonitors STATIC src/shell/x11_monitors.cpp)
target_link_libraries(stereomonitors PUBLIC stereocore X11::X11 X11::Xrandr X11::Xinerama)

# What the library finds, printed for the tests.
add_executable(xmonitors tests/window/xmonitors.cpp)
target_link_libraries(xmonitors PRIVATE stereomonitors)

foreach(case IN ITEMS dummy xvfb)
  add_test(NAME monitors_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/monitors_${case}.sh $<TARGET_FILE:xmonitors>)
  # 77: the machine cannot run this test (no Xorg with the dummy driver, or not root for it).
  set_tests_properties(monitors_${case} PROPERTIES LABELS window TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()
