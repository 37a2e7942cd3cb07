# The saver under GNOME Shell and KWin, each started headless by its test: make test-desktops
# (label desktop), which make test leaves out since the two desktops are several hundred MB of
# packages (tools/install-deps.sh desktops). A test whose desktop is not installed skips (77).
if(NOT TARGET xprobe)
  return()
endif()
foreach(desktop IN ITEMS gnome kwin)
  add_test(NAME desktop_${desktop}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/desktops/${desktop}.sh $<TARGET_FILE_DIR:wlprobe>)
  set_tests_properties(desktop_${desktop} PROPERTIES LABELS desktop TIMEOUT 120
    SKIP_RETURN_CODE 77)
endforeach()
