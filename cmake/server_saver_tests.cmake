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

