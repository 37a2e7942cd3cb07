# For make install's steps that write where another program reads (outside the prefix): whether
# to go ahead. Staged installs (DESTDIR) touch no other place and a directory not writable here
# is left alone: each then says, in one message, WHY (what reads only DIR) and what to run
# instead, STAGED once installed or SUDO now. Sets `out` to TRUE when the step may write in DIR.
function(stereo_may_write_outside out dir why staged sudo)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "${why} ${dir}: once installed, ${staged}")
    return()
  endif()
  execute_process(COMMAND test -w "${dir}" RESULT_VARIABLE not_writable)
  if(not_writable)
    message(STATUS "${why} ${dir}, which is not writable here: sudo ${sudo}")
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()
