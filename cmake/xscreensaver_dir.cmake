# Where an installed XScreenSaver's settings dialog reads module descriptions, for make install and
# make uninstall: it reads only the one directory it was built with, share/xscreensaver/config
# beside its programs (/usr/share/xscreensaver/config on Debian), never one under another prefix.
include("${CMAKE_CURRENT_LIST_DIR}/outside_prefix.cmake")

# Sets `out` to that directory, or to "" when no XScreenSaver is on PATH or it has no such
# directory.
function(stereo_xscreensaver_config_dir out)
  set(${out} "" PARENT_SCOPE)
  find_program(program NAMES xscreensaver-settings xscreensaver-demo xscreensaver NO_CACHE)
  if(NOT program)
    return()
  endif()
  # Through a link such as /bin -> /usr/bin to where the program really lies.
  file(REAL_PATH "${program}" program)
  get_filename_component(bin "${program}" DIRECTORY)
  get_filename_component(dir "${bin}/../share/xscreensaver/config" ABSOLUTE)
  if(IS_DIRECTORY "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  endif()
endfunction()

# At make install, after the settings file went to `installed` (a path under the prefix, DESTDIR
# not included): a copy where the installed XScreenSaver reads it, when that is elsewhere and
# writable; otherwise what to do, in one message. Staged installs (DESTDIR) touch no other place.
function(stereo_install_for_xscreensaver installed)
  stereo_xscreensaver_config_dir(dir)
  get_filename_component(here "${installed}" DIRECTORY)
  get_filename_component(name "${installed}" NAME)
  if(dir STREQUAL "")
    message(STATUS "XScreenSaver is not installed: once it is, copy ${installed} into its "
                   "settings dialog's directory (/usr/share/xscreensaver/config on Debian)")
    return()
  endif()
  file(REAL_PATH "${here}" real_here)
  if(real_here STREQUAL dir)
    return()
  endif()
  stereo_may_write_outside(may "${dir}" "XScreenSaver's settings dialog reads only"
                           "copy ${installed} there" "cp ${installed} ${dir}/")
  if(NOT may)
    return()
  endif()
  message(STATUS "XScreenSaver's settings dialog reads only ${dir}: installing a copy there")
  file(INSTALL "${installed}" DESTINATION "${dir}")
endfunction()

# At make uninstall: the copy made above, where XScreenSaver reads it now (nothing when staged).
function(stereo_uninstall_for_xscreensaver name)
  stereo_xscreensaver_config_dir(dir)
  if(dir STREQUAL "" OR NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  if(EXISTS "${dir}/${name}")
    file(REMOVE "${dir}/${name}")
    message(STATUS "Removed: ${dir}/${name}")
  endif()
endfunction()
