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
