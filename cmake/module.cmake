# stereosaver-module: the saver's ticks in a window that a host such as XScreenSaver hands over.
add_executable(stereosaver-module src/app/module_main.cpp)
target_link_libraries(stereosaver-module PRIVATE stereox11 stereocli)

# make install: the programs, the module's description for XScreenSaver's settings dialog, and
# a manual page for each program, its footer carrying the version. make uninstall removes the
# same files: each install rule adds what it puts in place to STEREO_INSTALLED_FILES.
include(GNUInstallDirs)
set(STEREO_XSCREENSAVER_CONFIG_DIR "${CMAKE_INSTALL_DATADIR}/xscreensaver/config" CACHE STRING
    "Where the module's description goes, under the prefix unless absolute")
# The Debian package's layout (make deb, with the prefix /usr): the module where Debian's
# XScreenSaver looks for its modules, libexec/xscreensaver, which Debian's mate-screensaver
# searches for theme programs too; its manual page in section 6x beside theirs; and every file
# inside the staged install, the steps that write where an installed host reads left out.
option(STEREO_DEBIAN_LAYOUT "Install where Debian's screen saver packages put their files" OFF)
if(STEREO_DEBIAN_LAYOUT)
  set(STEREO_MODULE_DIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
  set(STEREO_MODULE_MAN_SECTION 6x)
else()
  set(STEREO_MODULE_DIR "${CMAKE_INSTALL_BINDIR}")
  set(STEREO_MODULE_MAN_SECTION 1)
endif()
# Writes TEXT to FILE unless it holds that already, so that the install sees no change.
function(stereo_write_if_changed file text)
  file(WRITE ${file}.new "${text}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()
set(STEREO_PROGRAMS stereosaver stereosaver-module stereosaver-render)
set(STEREO_INSTALLED_FILES)
install(TARGETS stereosaver stereosaver-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS stereosaver-module RUNTIME DESTINATION ${STEREO_MODULE_DIR})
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
if(NOT STEREO_DEBIAN_LAYOUT)
  install(CODE "include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/xscreensaver_dir.cmake\")
stereo_install_for_xscreensaver(\"${xml_installed}\")")
endif()
set(STEREO_XSCREENSAVER_DIR_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/cmake/xscreensaver_dir.cmake")
# mate-screensaver's theme file, read from share/applications/screensavers of every data directory
# (XDG_DATA_DIRS), and a link to the module where mate-screensaver runs themes from
# (cmake/mate_dir.cmake), which make uninstall removes.
# In the Debian layout the theme names the module by its full path, as Debian's own themes do, and
# mate-screensaver finds it there with no link.
set(theme ${CMAKE_CURRENT_SOURCE_DIR}/data/stereosaver.desktop)
if(STEREO_DEBIAN_LAYOUT)
  file(READ ${theme} text)
  string(REPLACE "Exec=stereosaver-module"
                 "Exec=${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/stereosaver-module" text "${text}")
  set(theme ${CMAKE_CURRENT_BINARY_DIR}/stereosaver.desktop)
  stereo_write_if_changed(${theme} "${text}")
endif()
install(FILES ${theme} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
list(APPEND STEREO_INSTALLED_FILES ${CMAKE_INSTALL_DATADIR}/applications/screensavers/stereosaver.desktop)
if(NOT STEREO_DEBIAN_LAYOUT)
  install(CODE "include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/mate_dir.cmake\")
stereo_install_for_mate(\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/stereosaver-module\")")
endif()
set(STEREO_MATE_DIR_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/cmake/mate_dir.cmake")
set(STEREO_MATE_MODULE_DIR "${STEREO_MODULE_DIR}")
foreach(program IN LISTS STEREO_PROGRAMS)
  configure_file(man/${program}.1.in man/${program}.1 @ONLY)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  set(section 1)
  if(STEREO_DEBIAN_LAYOUT)
    # The module's page in its own section, every page's references to it saying so, and the
    # module's full path where a page names it.
    file(READ ${page} text)
    string(REPLACE "stereosaver\\-module (1)" "stereosaver\\-module (${STEREO_MODULE_MAN_SECTION})"
           text "${text}")
    # The xsecurelock example, too long for one line of 80 columns with that path, as two.
    string(REPLACE ".B XSECURELOCK_SAVER=/usr/local/bin/stereosaver\\-module xsecurelock\n"
           ".nf\n.B XSECURELOCK_SAVER=/usr/local/bin/stereosaver\\-module \\e\n.B \"  xsecurelock\"\n.fi\n"
           text "${text}")
    string(REPLACE "/usr/local/bin/stereosaver\\-module"
           "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/stereosaver\\-module" text "${text}")
    if(program STREQUAL stereosaver-module)
      set(section ${STEREO_MODULE_MAN_SECTION})
      string(REGEX REPLACE "^(\\.TH [^ ]+) 1 " "\\1 ${section} " text "${text}")
      if(NOT text MATCHES "^\\.TH [^ ]+ ${section} ")
        message(FATAL_ERROR "${page}: no .TH line whose section 1 could become ${section}")
      endif()
    endif()
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/debian/${program}.${section})
    stereo_write_if_changed(${page} "${text}")
  endif()
  string(SUBSTRING ${section} 0 1 digit)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${digit})
  list(APPEND STEREO_INSTALLED_FILES ${CMAKE_INSTALL_MANDIR}/man${digit}/${program}.${section})
endforeach()
foreach(program IN ITEMS stereosaver stereosaver-render)
  list(APPEND STEREO_INSTALLED_FILES ${CMAKE_INSTALL_BINDIR}/${program})
endforeach()
list(APPEND STEREO_INSTALLED_FILES ${STEREO_MODULE_DIR}/stereosaver-module)
configure_file(cmake/uninstall.cmake.in uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/uninstall.cmake)
