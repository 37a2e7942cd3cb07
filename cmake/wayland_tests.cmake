# The Wayland session's tests: wlprobe under a headless sway (and a weston) that each test starts
# for itself, as an unprivileged user.
add_executable(wlprobe tests/wayland/wlprobe.cpp)
target_link_libraries(wlprobe PRIVATE stereowayland)
