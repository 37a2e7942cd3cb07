# The module's tests: its command line and its parser, its windows and layouts under Xvfb, and
# installing.
add_executable(module_options_tests tests/window/module_options_test.cpp)
target_link_libraries(module_options_tests PRIVATE stereocli GTest::gtest GTest::gtest_main)
target_compile_options(module_options_tests PRIVATE ${STEREO_TEST_PROGRAM_OPTIONS})
# Over the unit tests' precompiled GoogleTest header: 4.0 s of compile time became 2.9 s.
target_precompile_headers(module_options_tests REUSE_FROM stereotests)
stereo_add_gtest(module_options module_options_tests unit)

add_test(NAME module_cli COMMAND ${CMAKE_SOURCE_DIR}/tests/window/module_cli.sh
                                 $<TARGET_FILE:stereosaver-module> ${PROJECT_VERSION})
add_test(NAME module_install COMMAND ${CMAKE_SOURCE_DIR}/tests/window/module_install.sh
                                     ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(module_cli module_install PROPERTIES LABELS window TIMEOUT 60)

if(TARGET xprobe AND TARGET xstress)
  # module_ends holds up the module's looks for word of a refresh with it (LD_PRELOAD).
  enable_language(C)
  add_library(slow_refresh_look MODULE tests/window/slow_refresh_look.c)
  target_link_libraries(slow_refresh_look PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(slow_refresh_look PROPERTIES PREFIX "" C_VISIBILITY_PRESET hidden)
  foreach(case IN ITEMS draws ends root layout repaint)
    add_test(NAME module_${case}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/window/module_${case}.sh
              $<TARGET_FILE:stereosaver-module> $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress>)
    set_tests_properties(module_${case} PROPERTIES LABELS window TIMEOUT 60)
  endforeach()
endif()

# The module on two monitors (Xorg's dummy driver): its pictures compared with the renderer's.
if(TARGET xprobe AND TARGET xstress)
  add_test(NAME module_monitors
    COMMAND ${CMAKE_SOURCE_DIR}/tests/window/monitors_module.sh $<TARGET_FILE:stereosaver-module>
            $<TARGET_FILE:xprobe> $<TARGET_FILE:xstress> $<TARGET_FILE:stereosaver-render>)
  set_tests_properties(module_monitors PROPERTIES LABELS window TIMEOUT 60 SKIP_RETURN_CODE 77)
endif()
