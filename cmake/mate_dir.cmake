# Where an installed mate-screensaver runs themes from, for make install and make uninstall: it
# runs a theme's program only from its own directory of them (lib/mate-screensaver/
# mate-screensaver beside its bin on Debian, libexec/... elsewhere), whatever the theme file's
# Exec line says, so a link to the installed module goes there.

include("${CMAKE_CURRENT_LIST_DIR}/outside_prefix.cmake")

# Sets `out` to that directory, or to "" when no mate-screensaver is on PATH or it has none.
function(stereo_mate_hack_dir out)
  set(${out} "" PARENT_SCOPE)
  find_program(program NAMES mate-screensaver NO_CACHE)
  if(NOT program)
    return()
  endif()
  file(REAL_PATH "${program}" program)
  get_filename_component(bin "${program}" DIRECTORY)
  foreach(lib IN ITEMS lib libexec)
    get_filename_component(dir "${bin}/../${lib}/mate-screensaver/mate-screensaver" ABSOLUTE)
    if(IS_DIRECTORY "${dir}")
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# At make install, after the module went to `module` (DESTDIR not included): the link, when
# mate-screensaver is installed and its directory writable; otherwise what to do, in one message.
function(stereo_install_for_mate module)
  stereo_mate_hack_dir(dir)
  get_filename_component(name "${module}" NAME)
  if(dir STREQUAL "")
    return()
  endif()
  stereo_may_write_outside(may "${dir}" "mate-screensaver runs themes only from"
                           "ln -s ${module} ${dir}/" "ln -s ${module} ${dir}/")
  if(NOT may)
    return()
  endif()
  message(STATUS "mate-screensaver runs themes only from ${dir}: linking ${name} there")
  file(CREATE_LINK "${module}" "${dir}/${name}" SYMBOLIC)
endfunction()

# At make uninstall: that link, when it still leads to `module`.
function(stereo_uninstall_for_mate module)
  stereo_mate_hack_dir(dir)
  get_filename_component(name "${module}" NAME)
  if(dir STREQUAL "" OR NOT "$ENV{DESTDIR}" STREQUAL "" OR NOT IS_SYMLINK "${dir}/${name}")
    return()
  endif()
  file(READ_SYMLINK "${dir}/${name}" target)
  if(target STREQUAL module)
    file(REMOVE "${dir}/${name}")
    message(STATUS "Removed: ${dir}/${name}")
  endif()
endfunction()
