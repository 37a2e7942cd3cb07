# The module's side of the window tests, sourced after lib.sh (which took the module as its
# program): starting it, and reading where its dots are.

# start_module ARGS...: runs the module in the background; its pid in $module_pid.
start_module() {
  "$saver" "$@" 2>>"$tmp/module.err" &
  module_pid=$!
  background+=("$module_pid")
}

# dots_in X Y W H: a screenshot has non-black pixels inside the rectangle; sets $inside and
# $outside (the non-black pixels elsewhere on the screen).
dots_in() {
  xwd -root -silent >"$tmp/shot.xwd" || return 1
  read -r inside outside < <("$xprobe" count "$tmp/shot.xwd" "$@") || return 1
  [ "${inside:-0}" -gt 0 ]
}

no_module_errors() {
  [ ! -s "$tmp/module.err" ] || fail "module wrote: $(cat "$tmp/module.err")"
}
