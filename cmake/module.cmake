# stereosaver-module: the saver's ticks in a window that a host such as XScreenSaver hands over.
add_executable(stereosaver-module src/app/module_main.cpp)
target_link_libraries(stereosaver-module PRIVATE stereox11 stereocli)

# make install: the programs, the module's description for XScreenSaver's settings dialog, and
# a manual page for each program, its footer carrying the version. make uninstall removes the
# same files: each install rule adds what it puts in place to STEREO_INSTALLED_FILES.
include(GNUInstallDirs)
set(STEREO_XSCREENSAVER_CONFIG_DIR "${CMAKE_INSTALL_DATADIR}/xscreensaver/config" CACHE STRING
    "Where the module's description goes, under the prefix unless absolute")
set(STEREO_PROGRAMS stereosaver stereosaver-module stereosaver-render)
set(STEREO_INSTALLED_FILES)
install(TARGETS ${STEREO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The description's last line carries the version.
configure_file(data/stereosaver-module.xml stereosaver-module.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/stereosaver-module.xml
        DESTINATION ${STEREO_XSCREENSAVER_CONFIG_DIR})
list(APPEND STEREO_INSTALLED_FILES ${STEREO_XSCREENSAVER_CONFIG_DIR}/stereosaver-module.xml)
# An installed XScreenSaver reads descriptions from its own directory only: a copy goes there too,
# found when installing (cmake/xscreensaver_dir.cmake), and make uninstall removes it.
if(IS_ABSOLUTE "${STEREO_XSCREENSAVER_CONFIG_DIR}")
  set(xml_installed "${STEREO_XSCREENSAVER_CONFIG_DIR}/stereosaver-module.xml")
else()
  set(xml_installed "\${CMAKE_INSTALL_PREFIX}/${STEREO_XSCREENSAVER_CONFIG_DIR}/stereosaver-module.xml")
endif()
install(CODE "include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/xscreensaver_dir.cmake\")
stereo_install_for_xscreensaver(\"${xml_installed}\")")
set(STEREO_XSCREENSAVER_DIR_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/cmake/xscreensaver_dir.cmake")
# mate-screensaver's theme file, read from share/applications/screensavers of every data directory
# (XDG_DATA_DIRS), and a link to the module where mate-screensaver runs themes from
# (cmake/mate_dir.cmake), which make uninstall removes.
install(FILES data/stereosaver.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
list(APPEND STEREO_INSTALLED_FILES ${CMAKE_INSTALL_DATADIR}/applications/screensavers/stereosaver.desktop)
install(CODE "include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/mate_dir.cmake\")
stereo_install_for_mate(\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/stereosaver-module\")")
set(STEREO_MATE_DIR_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/cmake/mate_dir.cmake")
set(STEREO_MATE_MODULE_DIR "${CMAKE_INSTALL_BINDIR}")
foreach(program IN LISTS STEREO_PROGRAMS)
  configure_file(man/${program}.1.in man/${program}.1 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND STEREO_INSTALLED_FILES ${CMAKE_INSTALL_BINDIR}/${program}
       ${CMAKE_INSTALL_MANDIR}/man1/${program}.1)
endforeach()
configure_file(cmake/uninstall.cmake.in uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/uninstall.cmake)
