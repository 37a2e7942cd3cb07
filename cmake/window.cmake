# The saver window: the only target that sees SDL.
find_package(SDL2 REQUIRED)
find_package(Threads REQUIRED)
add_executable(stereosaver
  src/app/saver_main.cpp
  src/shell/sdl_window.cpp
  src/shell/single_instance.cpp)
target_link_libraries(stereosaver PRIVATE stereocore SDL2::SDL2 Threads::Threads)
