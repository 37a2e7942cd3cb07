# The window under stress: long runs under input floods, many copies, another user, a screen that
# changes size and an X server that goes away. Each test runs the real saver on X servers of its
# own (label window); the long ones take a few minutes each, so ctest -j runs them side by side.
find_package(X11)
if(NOT (X11_FOUND AND X11_Xdamage_FOUND AND X11_Xtst_FOUND))
  return()  # window_tests.cmake already reports the missing packages
endif()

add_executable(xstress tests/window/xstress.cpp)
target_link_libraries(xstress PRIVATE X11::X11 X11::Xdamage X11::Xtst)

# NAME:TIMEOUT:LABEL[:SECONDS]. The soak runs minutes in make soak (label soak) and a short
# version of it in make test.
foreach(case IN ITEMS soak:300:soak:200 soak:60:window:20 copies:120:window resize:240:window
                      server_loss:90:window flood_memory:90:window)
  string(REPLACE ":" ";" parts ${case})
  list(GET parts 0 name)
  list(GET parts 1 timeout)
  list(GET parts 2 label)
  set(test window_stress_${name})
  set(env "")
  list(LENGTH parts n)
  if(n GREATER 3)
    list(GET parts 3 seconds)
    set(env STRESS_SECONDS=${seconds})
    if(label STREQUAL window)
      set(test window_stress_${name}_short)
    endif()
  endif()
  set(script stress_${name})
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/window/${script}.sh)
    set(script ${name})
    set(test window_${name})
  endif()
  add_test(NAME ${test}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/${script}.sh
            $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>
            $<TARGET_FILE:stereosaver-render>)
  # 77: the machine cannot run this test (no Xorg, or not root for it).
  set_tests_properties(${test} PROPERTIES
    LABELS ${label} TIMEOUT ${timeout} SKIP_RETURN_CODE 77 ENVIRONMENT "${env}")
endforeach()
