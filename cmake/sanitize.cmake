# A second copy of the core built with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# tests that run every scene at every size through it (label sanitize). GCC leaves float-to-int
# conversions out of "undefined"; they are asked for by name, since the surface turns every
# coordinate into a pixel index that way. Any report ends the run with a failure.
include(CheckCXXSourceCompiles)

# The plain renderer out of memory and interrupted (ASan's own reservations rule out a memory
# limit for the sanitized copy).
add_test(NAME renderer_limits
  COMMAND ${CMAKE_SOURCE_DIR}/tests/renderer_limits.sh $<TARGET_FILE:stereosaver-render>)
set_tests_properties(renderer_limits PROPERTIES LABELS unit TIMEOUT 120)

set(STEREO_SANITIZE_FLAGS
  -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
set(CMAKE_REQUIRED_FLAGS ${STEREO_SANITIZE_FLAGS})
set(CMAKE_REQUIRED_LINK_OPTIONS ${STEREO_SANITIZE_FLAGS})
list(JOIN STEREO_SANITIZE_FLAGS " " CMAKE_REQUIRED_FLAGS)
check_cxx_source_compiles("int main() { return 0; }" STEREO_SANITIZERS_WORK)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT STEREO_SANITIZERS_WORK)
  add_test(NAME sanitize_toolchain COMMAND sh -c
    "echo 'the compiler cannot build with -fsanitize=address,undefined (libasan, libubsan)'; exit 1")
  set_tests_properties(sanitize_toolchain PROPERTIES LABELS sanitize)
  return()
endif()

# A sanitized copy of each part, over the sanitized copies of the parts it links. In the default
# build they carry line tables only, as every part does (a report still names file and line), and
# the parts that draw no pixels are built at -Og, which compiled the Wayland part in 2.8 s where -O1 took 4.5 s,
# and runs their tests about as fast; the surface and the scenes, where the tests over them spend
# their time, keep -O2 (at -O1 the largest scene cases ran a quarter longer). With full debug
# information at -O2 the copies took 2.2 times the compile time of the plain parts, then 1.6. The
# renderer's own part (files, contact sheets, the depth reveal) is at -Og too: only the hostile
# command lines run it sanitized, on pictures of a few pixels, and its depth reveal took 11.9 s to
# compile at -O2, 7.6 s at -O1.
set(STEREO_SANITIZED_FAST_PARTS stereosurface stereoengine)
set(STEREO_SANITIZED_OTHER_OPTIONS $<$<CONFIG:RelWithDebInfo>:-Og>)
get_property(STEREO_PARTS GLOBAL PROPERTY STEREO_PARTS)
foreach(part IN LISTS STEREO_PARTS)
  get_target_property(sources ${part} SOURCES)
  get_target_property(root ${part} INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(includes ${part} INCLUDE_DIRECTORIES)
  get_target_property(parts ${part} STEREO_DEPENDS)
  get_target_property(libraries ${part} STEREO_LIBRARIES)
  list(TRANSFORM parts APPEND _sanitized)
  add_library(${part}_sanitized STATIC ${sources})
  target_include_directories(${part}_sanitized PUBLIC ${root} PRIVATE ${includes})
  target_compile_options(${part}_sanitized PUBLIC ${STEREO_SANITIZE_FLAGS})
  if(NOT part IN_LIST STEREO_SANITIZED_FAST_PARTS)
    target_compile_options(${part}_sanitized PRIVATE ${STEREO_SANITIZED_OTHER_OPTIONS})
  endif()
  target_link_options(${part}_sanitized PUBLIC ${STEREO_SANITIZE_FLAGS})
  target_link_libraries(${part}_sanitized PUBLIC ${parts} ${libraries})
endforeach()

add_executable(scene_matrix tests/sanitize/scene_matrix.cpp)
target_link_libraries(scene_matrix PRIVATE stereoengine_sanitized)
# Its own code only drives the scenes and checks their colours: at -Og it compiled in 2.3 s where
# -O2 took 5.2 s, and the 8K cases took as long.
target_compile_options(scene_matrix PRIVATE ${STEREO_SANITIZED_OTHER_OPTIONS})

# The renderer over the sanitized parts, for hostile command lines run as a user runs them.
add_executable(stereosaver-render-sanitized src/app/render_main.cpp)
target_link_libraries(stereosaver-render-sanitized PRIVATE stereorender_sanitized
  stereocli_sanitized)

# The parser alone, fed generated hostile command lines.
add_executable(options_fuzz tests/sanitize/options_fuzz.cpp)
target_link_libraries(options_fuzz PRIVATE stereocli_sanitized)
target_compile_options(stereosaver-render-sanitized PRIVATE ${STEREO_SANITIZED_OTHER_OPTIONS})
target_compile_options(options_fuzz PRIVATE ${STEREO_SANITIZED_OTHER_OPTIONS})

set(STEREO_SANITIZE_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
add_test(NAME sanitize_hostile_args
  COMMAND ${CMAKE_SOURCE_DIR}/tests/sanitize/hostile_args.sh
          $<TARGET_FILE:stereosaver-render-sanitized>)
add_test(NAME sanitize_options_fuzz COMMAND options_fuzz 200000)
set_tests_properties(sanitize_hostile_args sanitize_options_fuzz PROPERTIES
  LABELS sanitize TIMEOUT 300 ENVIRONMENT "${STEREO_SANITIZE_ENV}")

# Every scene in twips as the saver starts and in pixels after scene 43, at each size and seed,
# one test per case so that ctest -j spreads them (the largest in halves of the scenes). The
# largest sizes take long under the sanitizers: make test runs them with one seed, make soak
# (label soak) with the other.
set(STEREO_MATRIX_CASES
  "tiny 0x0,0x30,30x0,1x1,2x3,41x29,42x30 7,2026 twips,pixels sanitize"
  "640x480 640x480 7,2026 twips,pixels sanitize"
  "1366x768 1366x768 7,2026 twips,pixels sanitize"
  "1920x1080 1920x1080 7,2026 twips,pixels sanitize"
  "3840x2160_twips 3840x2160 7 twips sanitize"
  "3840x2160_pixels 3840x2160 7 pixels sanitize"
  "7680x4320_twips_1 7680x4320 7 twips sanitize 1-45"
  "7680x4320_twips_2 7680x4320 7 twips sanitize 46-54"
  "7680x4320_pixels_1 7680x4320 7 pixels sanitize 1-45"
  "7680x4320_pixels_2 7680x4320 7 pixels sanitize 46-54"
  "3840x2160_seed2 3840x2160 2026 twips,pixels soak"
  "7680x4320_twips_seed2 7680x4320 2026 twips soak"
  "7680x4320_pixels_seed2 7680x4320 2026 pixels soak")
foreach(entry IN LISTS STEREO_MATRIX_CASES)
  separate_arguments(parts UNIX_COMMAND "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 sizes)
  list(GET parts 2 seeds)
  list(GET parts 3 units)
  list(GET parts 4 label)
  set(scenes "")
  list(LENGTH parts n)
  if(n GREATER 5)
    list(GET parts 5 range)
    set(scenes --scenes ${range})
  endif()
  add_test(NAME sanitize_scenes_${name}
    COMMAND scene_matrix cases --sizes ${sizes} --seeds ${seeds} --units ${units} ${scenes})
  set_tests_properties(sanitize_scenes_${name} PROPERTIES
    LABELS "sanitize;${label}" TIMEOUT 900 ENVIRONMENT "${STEREO_SANITIZE_ENV}")
endforeach()
foreach(size IN ITEMS 1920x1080 41x29)
  add_test(NAME sanitize_soak_${size}
    COMMAND scene_matrix soak --sizes ${size} --seeds 20261222 --ticks 300)
  set_tests_properties(sanitize_soak_${size} PROPERTIES
    LABELS sanitize TIMEOUT 900 ENVIRONMENT "${STEREO_SANITIZE_ENV}")
endforeach()

# The saver itself over the sanitized parts, driven through a changing screen: the window's own
# code (following the screen, showing what window and surface share) under the sanitizers too.
if(TARGET stereosaver AND TARGET xstress)
  add_executable(stereosaver-sanitized src/app/saver_main.cpp)
  target_link_libraries(stereosaver-sanitized PRIVATE stereox11_sanitized
    stereowayland_sanitized stereocli_sanitized)
  target_compile_options(stereosaver-sanitized PRIVATE ${STEREO_SANITIZED_OTHER_OPTIONS})
  # Also its pictures on two monitors, one of them switched off and on again.
  foreach(case IN ITEMS stress_resize:window stress_copies:window monitors_saver:window)
    string(REPLACE ":" ";" parts ${case})
    list(GET parts 0 script)
    list(GET parts 1 label)
    string(REPLACE "stress_" "" name ${script})
    add_test(NAME sanitize_window_${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/window/${script}.sh
              $<TARGET_FILE:stereosaver-sanitized> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>
              $<TARGET_FILE:stereosaver-render>)
    set_tests_properties(sanitize_window_${name} PROPERTIES LABELS "sanitize;${label}"
      TIMEOUT 300 SKIP_RETURN_CODE 77 ENVIRONMENT "${STEREO_SANITIZE_ENV}")
  endforeach()
endif()
