# The saver and the module where the environment is hostile: screens the server does not have,
# servers that never answer, screens that change under the pointer, and limits on memory, files
# and threads. Each runs the real programs under a server of its own.
if(NOT (TARGET stereosaver AND TARGET stereosaver-module AND TARGET xprobe))
  return()
endif()

set(STEREO_SANITIZED_SAVER "")
if(TARGET stereosaver-sanitized)
  set(STEREO_SANITIZED_SAVER $<TARGET_FILE:stereosaver-sanitized>)
endif()
add_test(NAME window_bad_screens
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/bad_screens.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe> $<TARGET_FILE:stereosaver-module> ${STEREO_SANITIZED_SAVER})
set_tests_properties(window_bad_screens PROPERTIES LABELS window TIMEOUT 60
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:exitcode=1")

# The server's own move of the pointer when the screen changes is no flick (Xorg's dummy driver,
# so 77 where it cannot be started).
add_test(NAME window_screen_change_pointer
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/screen_change_pointer.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe>)
set_tests_properties(window_screen_change_pointer PROPERTIES LABELS window TIMEOUT 60
  SKIP_RETURN_CODE 77)
if(TARGET wlprobe)
  add_test(NAME wayland_screen_change_pointer
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wayland/screen_change_pointer.sh
            $<TARGET_FILE_DIR:wlprobe>)
  set_tests_properties(wayland_screen_change_pointer PROPERTIES LABELS window TIMEOUT 60
    SKIP_RETURN_CODE 77)
endif()

# Servers that take the connection and never answer, or only half: a deadline, then one line and
# status 1, or X11 where the Wayland compositor is the one that is silent.
add_executable(mute_server tests/window/mute_server.cpp)
add_test(NAME window_silent_servers
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/silent_servers.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe> $<TARGET_FILE:stereosaver-module> $<TARGET_FILE:mute_server>)
set_tests_properties(window_silent_servers PROPERTIES LABELS window TIMEOUT 60)

# The finest cut of a 3840x2160 screen: pictures of at least 300 pixels on a thread per core,
# also with the sanitizers (the pictures' stacks switched between threads).
if(TARGET xstress)
  add_test(NAME window_many_pictures
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/many_pictures.sh $<TARGET_FILE:stereosaver>
            $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress> $<TARGET_FILE:stereosaver-render>)
  set_tests_properties(window_many_pictures PROPERTIES LABELS window TIMEOUT 60)
  if(TARGET stereosaver-sanitized)
    add_test(NAME sanitize_window_many_pictures
      COMMAND ${CMAKE_SOURCE_DIR}/tests/window/many_pictures.sh
              $<TARGET_FILE:stereosaver-sanitized> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>
              $<TARGET_FILE:stereosaver-render>)
    set_tests_properties(sanitize_window_many_pictures PROPERTIES LABELS "sanitize;window"
      TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=1")
  endif()
endif()

# The limits of ulimit -v, -n and -u: one line naming the limit, and status 1.
add_test(NAME window_limits
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/limits.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:xprobe> $<TARGET_FILE:stereosaver-module>)
set_tests_properties(window_limits PROPERTIES LABELS window TIMEOUT 60)
