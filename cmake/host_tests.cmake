# The module and the saver under the real hosts and launchers that run them: XScreenSaver,
# xsecurelock, xautolock and xss-lock, each on an X server the test starts, and what happens when
# the X connection is lost. A host that is not installed skips its test (status 77).
if(NOT (TARGET stereosaver AND TARGET stereosaver-module AND TARGET xprobe AND TARGET xstress))
  return()
endif()
find_package(X11 REQUIRED)
add_executable(xwatch tests/hosts/xwatch.cpp)
target_link_libraries(xwatch PRIVATE X11::X11 X11::Xext)

foreach(host IN ITEMS xscreensaver xscreensaver_cycle xscreensaver_screens xsecurelock xautolock
                      xss_lock connection_loss mate_screensaver)
  add_test(NAME host_${host}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/hosts/${host}.sh $<TARGET_FILE:stereosaver>
            $<TARGET_FILE:stereosaver-module> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>
            $<TARGET_FILE:xwatch> $<TARGET_FILE:stereosaver-render>)
  set_tests_properties(host_${host} PROPERTIES LABELS window TIMEOUT 60 SKIP_RETURN_CODE 77)
endforeach()
