# The window tests: the real saver under its own Xvfb each, driven with xdotool and xprobe.
add_executable(single_instance_tests tests/window/single_instance_test.cpp)
target_link_libraries(single_instance_tests PRIVATE stereoshell GTest::gtest GTest::gtest_main)
target_compile_options(single_instance_tests PRIVATE ${STEREO_TEST_PROGRAM_OPTIONS})
# Over the unit tests' precompiled GoogleTest header: 5.4 s of compile time became 3.9 s.
target_precompile_headers(single_instance_tests REUSE_FROM stereotests)
stereo_add_gtest(single_instance single_instance_tests window)

find_package(X11)
if(NOT (X11_FOUND AND X11_Xfixes_FOUND AND X11_Xdamage_FOUND AND X11_Xtst_FOUND AND X11_Xss_FOUND))
  # A build for running the saver does not need them; make test installs them first.
  add_test(NAME window_test_packages COMMAND sh -c
    "echo 'the window tests need libx11-dev libxfixes-dev libxdamage-dev libxtst-dev libxss-dev (tools/install-deps.sh test)'; exit 1")
  set_tests_properties(window_test_packages PROPERTIES LABELS window)
  return()
endif()

add_executable(xprobe tests/window/xprobe.cpp)
target_link_libraries(xprobe PRIVATE X11::X11 X11::Xfixes X11::Xdamage X11::Xtst X11::Xss PNG::PNG)

foreach(case IN ITEMS draws exits pointer one_copy no_display held_keys)
  add_test(NAME window_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/${case}.sh
            $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe>)
  set_tests_properties(window_${case} PROPERTIES LABELS window TIMEOUT 60)
endforeach()

include(cmake/server_saver_tests.cmake)

# Dense screens: pictures drawn at a pixel scale, compared with the renderer's.
add_test(NAME window_hidpi
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/hidpi.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe> $<TARGET_FILE:stereosaver-render>
          $<TARGET_FILE:stereosaver-module> $<TARGET_FILE:wlpixels>)
set_tests_properties(window_hidpi PROPERTIES LABELS window TIMEOUT 90)

# Depth maps of one's own: the saver and the module show the renderer's picture of a map, leave
# out one that cannot be read with one line, and draw the scenes when none is left.
add_test(NAME window_depth_maps
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/depth_maps.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe> $<TARGET_FILE:stereosaver-render>
          $<TARGET_FILE:stereosaver-module>)
set_tests_properties(window_depth_maps PROPERTIES LABELS window TIMEOUT 90)

# One picture per monitor: the saver on real servers with several monitors and screens, its
# pictures compared pixel for pixel with the renderer's.
foreach(case IN ITEMS monitors_saver monitors_layouts repaint)
  add_test(NAME window_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/${case}.sh $<TARGET_FILE:stereosaver>
            $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress> $<TARGET_FILE:stereosaver-render>)
  set_tests_properties(window_${case} PROPERTIES LABELS window TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()

# Each monitor's pictures shown at its own refresh: 144 and 60 Hz side by side (Xorg's dummy).
add_test(NAME window_refresh_dummy
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/refresh_dummy.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe>)
# It times the pictures shown (label timed, run with cores that nothing else keeps busy): run
# beside the others on two cores, the 60 Hz monitor's median interval came to 17.3 and 17.5 ms in
# two runs (it may be 16.32 to 17.02).
set_tests_properties(window_refresh_dummy PROPERTIES LABELS "window;timed" TIMEOUT 60
                                                     SKIP_RETURN_CODE 77)

# The one-copy rule however DISPLAY names the display, beside another user on the fallback's
# names, with a stopped first copy whose queues are full, and under Wayland (headless sway);
# xstress comes from window_stress.cmake.
add_executable(abstract_sockets tests/window/abstract_sockets.cpp)
foreach(case IN ITEMS names squat stopped wayland)
  add_test(NAME window_one_copy_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/one_copy_${case}.sh
            $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>
            $<TARGET_FILE:abstract_sockets>)
  # 77: no second user to act as here, or no sway.
  set_tests_properties(window_one_copy_${case} PROPERTIES
    LABELS window TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()
