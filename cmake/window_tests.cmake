# The window tests: the real saver under its own Xvfb each, driven with xdotool and xprobe.
find_package(X11 REQUIRED)
add_executable(xprobe tests/window/xprobe.cpp)
target_link_libraries(xprobe PRIVATE X11::X11 X11::Xfixes X11::Xdamage)

add_executable(single_instance_tests tests/window/single_instance_test.cpp
  src/shell/single_instance.cpp)
target_link_libraries(single_instance_tests PRIVATE stereocore GTest::gtest GTest::gtest_main)
gtest_discover_tests(single_instance_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS window)

foreach(case IN ITEMS draws exits pointer one_copy no_display)
  add_test(NAME window_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/${case}.sh
            $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe>)
  set_tests_properties(window_${case} PROPERTIES LABELS window TIMEOUT 60)
endforeach()
