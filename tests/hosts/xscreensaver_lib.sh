# shellcheck shell=bash
# The XScreenSaver daemon for a test, sourced after host_lib.sh: it refuses to run display modes
# as root, so it runs as nobody, with a home of its own whose ~/.xscreensaver lists only the module
# (mode "one screen saver only", locking, fading and the splash off).

# start_xscreensaver MODULE-ARGS: the daemon on $DISPLAY, the module's stderr into module.err;
# its pid in $xss_pid, once it answers.
start_xscreensaver() {
  skip_unless xscreensaver xscreensaver-command
  cat >"$tmp/home/.xscreensaver" <<EOF
timeout:	1:00:00
cycle:		0:00:00
lock:		False
mode:		one
selected:	0
splash:		False
fade:		False
unfade:		False
dpmsEnabled:	False
grabDesktopImages:	False
programs:	"Stereosaver"  $module $* 2>>$tmp/module.err \\n\\
EOF
  chown nobody:nogroup "$tmp/home/.xscreensaver"
  as_nobody xscreensaver --no-splash --verbose >>"$tmp/xscreensaver.log" 2>&1 &
  xss_pid=$!
  background+=("$xss_pid")
  wait_for 10 "XScreenSaver answering" xss -time
}

# xss ARGS: xscreensaver-command as the daemon's user, quietly.
xss() {
  as_nobody xscreensaver-command "$@" >/dev/null 2>&1
}

# The daemon's log says it launched the module; the lines since the last call.
xss_log_since=0
xss_log() {
  tail -n +"$((xss_log_since + 1))" "$tmp/xscreensaver.log"
  xss_log_since=$(wc -l <"$tmp/xscreensaver.log")
}

stop_xscreensaver() {
  xss -exit
  wait_for 5 "XScreenSaver exiting" ended "$xss_pid"
}
