# The monitors of an X display (RandR, Xinerama, the root), as the X11 part finds them, and their
# tests on real servers: the Xorg dummy driver with two outputs, Xvfb with two screens.

# What the X11 part finds, printed for the tests.
add_executable(xmonitors tests/window/xmonitors.cpp)
target_link_libraries(xmonitors PRIVATE stereox11)

foreach(case IN ITEMS dummy xvfb)
  add_test(NAME monitors_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/monitors_${case}.sh $<TARGET_FILE:xmonitors>)
  # 77: the machine cannot run this test (no Xorg with the dummy driver, or not root for it).
  set_tests_properties(monitors_${case} PROPERTIES LABELS window TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()
