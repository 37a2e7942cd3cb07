# The window under stress: long runs under input floods, many copies, another user, a screen that
# changes size and an X server that goes away. Each test runs the real saver on X servers of its
# own (label window); the long ones take a few minutes each, so ctest -j runs them side by side.
find_package(X11)
if(NOT (X11_FOUND AND X11_Xdamage_FOUND AND X11_Xtst_FOUND))
  return()  # window_tests.cmake already reports the missing packages
endif()

add_executable(xstress tests/window/xstress.cpp)
target_link_libraries(xstress PRIVATE X11::X11 X11::Xdamage X11::Xtst)

foreach(case IN ITEMS soak:300 copies:120 resize:240 server_loss:90)
  string(REPLACE ":" ";" parts ${case})
  list(GET parts 0 name)
  list(GET parts 1 timeout)
  add_test(NAME window_stress_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/stress_${name}.sh
            $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>)
  # 77: the machine cannot run this test (no Xorg, or not root for it).
  set_tests_properties(window_stress_${name} PROPERTIES
    LABELS window TIMEOUT ${timeout} SKIP_RETURN_CODE 77)
endforeach()
