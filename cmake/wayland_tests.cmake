# The Wayland session's tests: wlprobe under a headless sway (and a weston) that each test starts
# for itself, as an unprivileged user.
add_executable(wlprobe tests/wayland/wlprobe.cpp)
target_link_libraries(wlprobe PRIVATE stereowayland)

# A virtual pointer for sway's seat, which has no input devices of its own when headless.
set(VIRTUAL_POINTER_XML ${CMAKE_SOURCE_DIR}/tests/wayland/virtual-pointer.xml)
add_custom_command(
  OUTPUT ${WAYLAND_GENERATED}/virtual-pointer-client-protocol.h
         ${WAYLAND_GENERATED}/virtual-pointer-protocol.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WAYLAND_GENERATED}
  COMMAND ${WAYLAND_SCANNER} client-header ${VIRTUAL_POINTER_XML}
          ${WAYLAND_GENERATED}/virtual-pointer-client-protocol.h
  COMMAND ${WAYLAND_SCANNER} private-code ${VIRTUAL_POINTER_XML}
          ${WAYLAND_GENERATED}/virtual-pointer-protocol.c
  DEPENDS ${VIRTUAL_POINTER_XML}
  VERBATIM)
add_executable(wlpointer tests/wayland/wlpointer.cpp
  ${WAYLAND_GENERATED}/virtual-pointer-client-protocol.h
  ${WAYLAND_GENERATED}/virtual-pointer-protocol.c)
target_include_directories(wlpointer PRIVATE ${WAYLAND_GENERATED})
target_link_libraries(wlpointer PRIVATE PkgConfig::WAYLAND_CLIENT)

# Reading screenshots: grim's PPMs, the renderer's PNGs and xwd's dumps.
add_executable(wlpixels tests/wayland/wlpixels.cpp)
target_link_libraries(wlpixels PRIVATE PNG::PNG)
add_test(NAME wayland_pixels
  COMMAND ${CMAKE_SOURCE_DIR}/tests/wayland/pixels.sh $<TARGET_FILE:wlpixels>)
# Not a unit test: the package build, which runs those, does not build wlpixels.
set_tests_properties(wayland_pixels PROPERTIES LABELS window TIMEOUT 30)

# Each test starts its own compositor; 77 is a skip (sway or weston not installed).
foreach(case IN ITEMS covers ends outputs resize devices idle errors weston saver saver_hosts scales
    panels wallpaper cage)
  add_test(NAME wayland_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wayland/${case}.sh $<TARGET_FILE_DIR:wlprobe>)
  set_tests_properties(wayland_${case} PROPERTIES LABELS window TIMEOUT 60 SKIP_RETURN_CODE 77)
endforeach()
# Today's large outputs and output scales: a few seconds at each size here, in parts that run side
# by side (NAME:PARTS[:SWAY MODE]), a minute each in the soak.
foreach(case IN ITEMS sway_1440:sway:2560x1440 sway_4320:sway:7680x4320 sway_stopped:stop
                      weston:weston)
  string(REPLACE ":" ";" parts ${case})
  list(GET parts 0 name)
  list(GET parts 1 large_parts)
  set(env LARGE_PARTS=${large_parts})
  list(LENGTH parts n)
  if(n GREATER 2)
    list(GET parts 2 mode)
    list(APPEND env LARGE_SWAY=${mode})
  endif()
  add_test(NAME wayland_large_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/wayland/large.sh $<TARGET_FILE_DIR:wlprobe>)
  set_tests_properties(wayland_large_${name} PROPERTIES LABELS window TIMEOUT 120
    SKIP_RETURN_CODE 77 ENVIRONMENT "${env}")
endforeach()
add_test(NAME wayland_large_soak
  COMMAND ${CMAKE_SOURCE_DIR}/tests/wayland/large.sh $<TARGET_FILE_DIR:wlprobe>)
set_tests_properties(wayland_large_soak PROPERTIES LABELS "window;soak" TIMEOUT 1200
  SKIP_RETURN_CODE 77 ENVIRONMENT
  "LARGE_SECONDS=60;LARGE_SWAY=2560x1440 3840x2160 7680x4320;LARGE_WESTON=2560x1440 3840x2160 7680x4320")

# A compositor of the tests' own that reports a protocol error.
pkg_check_modules(WAYLAND_SERVER QUIET IMPORTED_TARGET wayland-server)
if(WAYLAND_SERVER_FOUND)
  add_executable(wlfaulty tests/wayland/wlfaulty.cpp ${WAYLAND_GENERATED}/xdg-shell-protocol.c)
  target_link_libraries(wlfaulty PRIVATE PkgConfig::WAYLAND_SERVER)
endif()
