# The saver's command line as a user meets it, and all three programs started with standard
# input, output and error closed.
if(NOT (TARGET stereosaver AND TARGET stereosaver-module AND TARGET xprobe))
  return()
endif()
add_test(NAME saver_cli COMMAND ${CMAKE_SOURCE_DIR}/tests/window/saver_cli.sh
                                $<TARGET_FILE:stereosaver> $<TARGET_FILE:xprobe> ${PROJECT_VERSION})
add_test(NAME closed_streams
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/closed_streams.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:stereosaver-module> $<TARGET_FILE:stereosaver-render>
          $<TARGET_FILE:xprobe>)
set_tests_properties(saver_cli closed_streams PROPERTIES LABELS window TIMEOUT 60)

# An X server that refuses every client, with a reason of the test's choosing.
add_executable(xrefuse tests/window/xrefuse.cpp)
add_test(NAME x_refused
  COMMAND ${CMAKE_SOURCE_DIR}/tests/window/refused.sh $<TARGET_FILE:stereosaver>
          $<TARGET_FILE:stereosaver-module> $<TARGET_FILE:xrefuse>)
set_tests_properties(x_refused PROPERTIES LABELS window TIMEOUT 30)
