#!/usr/bin/env bash
# The module under the real mate-screensaver, as make install leaves it: the theme file in a data
# directory of the session and the link to the module where mate-screensaver runs themes from.
# Chosen as the one theme, activated, the installed module draws on mate's window within 2 s;
# with a theme that names the scene and seed, the screen is the renderer's picture pixel for
# pixel; a key, and separately deactivating, end the module within 1 s, nothing on its stderr.
# mate-screensaver runs themes only from a directory of the system's own: the test installs into
# a folder of its own laid over that directory in a mount namespace of the test's, which nothing
# else sees.
#   mate_screensaver.sh SAVER MODULE XPROBE XSTRESS XWATCH
if [ -z "${MATE_TEST_NAMESPACE:-}" ]; then
  command -v mate-screensaver >/dev/null || { echo "SKIP: mate-screensaver is not installed"; exit 77; }
  [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null ||
    { echo "SKIP: a mount namespace of the test's own needs root"; exit 77; }
  MATE_TEST_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
source "$(dirname "$0")/host_lib.sh"
skip_unless mate-screensaver mate-screensaver-command dbus-daemon xdotool
build=$(dirname "$2")
render=$build/stereosaver-render
mate_dir=$(dirname "$(realpath "$(command -v mate-screensaver)")")/../lib/mate-screensaver/mate-screensaver
[ -d "$mate_dir" ] || fail "no $mate_dir, where mate-screensaver runs themes from"
mkdir -p "$tmp/themes"
mount --bind "$tmp/themes" "$mate_dir" || fail "cannot lay a folder over $mate_dir"
# make install also copies the settings file where an installed XScreenSaver's dialog reads it: a
# folder of the test's own there too, or the copy would outlive the test.
if command -v xscreensaver-settings >/dev/null; then
  xss_config=$(dirname "$(realpath "$(command -v xscreensaver-settings)")")/../share/xscreensaver/config
  if [ -d "$xss_config" ]; then
    mkdir -p "$tmp/xss-config"
    mount --bind "$tmp/xss-config" "$xss_config" || fail "cannot lay a folder over $xss_config"
  fi
fi
cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
  fail "make install: $(cat "$tmp/install.log")"
installed=$tmp/prefix/bin/stereosaver-module
[ "$(readlink "$mate_dir/stereosaver-module")" = "$installed" ] ||
  fail "make install left no link to the module in $mate_dir: $(grep mate "$tmp/install.log")"
chmod -R a+rX "$tmp/prefix"
# The installed module, however mate names it when it runs it (by the theme's word for it).
modules() { runs_of "$installed"; }
module_count() { modules | wc -w; }
# The module's stderr is mate-screensaver's.
module_errors_none() {
  ! grep -q 'stereosaver-module:' "$tmp/mate.log" ||
    fail "the module wrote: $(grep 'stereosaver-module:' "$tmp/mate.log")"
}

# A second theme, the scene and seed named, through the same link: the renderer's picture, pixel
# for pixel, further down.
sed -e "s|^Exec=.*|Exec=stereosaver-module --root --scene 3 --seed 7|" -e "s|^Name=.*|Name=Seven|" \
  "$tmp/prefix/share/applications/screensavers/stereosaver.desktop" \
  >"$tmp/prefix/share/applications/screensavers/stereosaver-seven.desktop"
start_xvfb 800x600
# spawn_nobody COMMAND... (redirections after the call): as_nobody in the background, the shell
# replaced by COMMAND, so that $! is COMMAND's own pid and cleanup ends COMMAND itself.
spawn_nobody() {
  (
    # shellcheck disable=SC2093
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp/home" "$@"
  ) &
}
start_bus() {
  spawn_nobody dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" >/dev/null 2>&1
  background+=($!)
  wait_for 5 "a session bus" grep -q '^unix:' "$tmp/bus"
  bus=$(head -n1 "$tmp/bus")
}
# mate_as_nobody COMMAND...: in the session: its bus, its settings (a key file, no dconf
# service needed), the test's data directory first, a MATE desktop, and no accessibility bus
# (which GTK would start, outliving the test).
mate_as_nobody() {
  "${as:-as_nobody}" env NO_AT_BRIDGE=1 DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$bus" \
    GSETTINGS_BACKEND=keyfile \
    XDG_DATA_DIRS="$tmp/prefix/share:/usr/share" XDG_CURRENT_DESKTOP=MATE "$@"
}
# start_mate THEME: mate-screensaver with THEME its one theme, no lock, no idle activation.
start_mate() {
  mkdir -p "$tmp/home/.config/glib-2.0/settings"
  printf "[org/mate/screensaver]\nmode='single'\nthemes=['%s']\nlock-enabled=false\nidle-activation-enabled=false\n" \
    "$1" >"$tmp/home/.config/glib-2.0/settings/keyfile"
  chown -R nobody:nogroup "$tmp/home"
  as=spawn_nobody mate_as_nobody mate-screensaver --no-daemon --debug >"$tmp/mate.log" 2>&1
  mate_pid=$!
  background+=("$mate_pid")
  wait_for 10 "mate-screensaver answering" mate_cmd --query
}
mate_cmd() { mate_as_nobody mate-screensaver-command "$@" >/dev/null 2>&1; }
stop_mate() {
  if ended "$mate_pid"; then
    # mate-screensaver 1.26 can end by itself as it lets go of the screen after a key; the
    # module has ended first all the same, which is what is tested.
    wait "$mate_pid"
    echo "mate-screensaver had ended by itself (status $?)"
    return
  fi
  kill -TERM "$mate_pid"
  wait_for 5 "mate-screensaver ending" ended "$mate_pid"
}

start_bus
start_mate screensavers-stereosaver
mate_cmd --activate || fail "mate-screensaver-command --activate failed"
one_module() { [ "$(module_count)" -eq 1 ]; }
wait_for 2 "the installed module running" one_module
dots() { xwd -root -silent >"$tmp/root.xwd" && [ "$("$xprobe" count "$tmp/root.xwd")" -gt 0 ]; }
wait_for 2 "the module's dots on the screen" dots
grep -q "Setting command for job: 'stereosaver-module --root'" "$tmp/mate.log" ||
  fail "mate-screensaver did not take the theme's command: $(grep 'command for job' "$tmp/mate.log")"
echo "the installed theme: mate-screensaver ran $(grep -o "command for job: '[^']*'" "$tmp/mate.log" | tail -n1)"
ends_within "mate-screensaver-command --deactivate" 1000 "$(modules)" -- mate_cmd --deactivate
module_errors_none
stop_mate

"$render" --scene 3 --seed 7 --size 800x600 --out "$tmp/want.png"
start_mate screensavers-stereosaver-seven
mate_cmd --activate || fail "mate-screensaver-command --activate failed"
same() { xwd -root -silent >"$tmp/root.xwd" && "$xprobe" same "$tmp/root.xwd" 0 0 "$tmp/want.png" >"$tmp/same"; }
same_soon() {
  local deadline=$(($(date +%s%N) + 3000000000))
  until same; do
    [ "$(date +%s%N)" -lt "$deadline" ] || fail "not the renderer's picture within 3 s: $(cat "$tmp/same")"
    sleep 0.05
  done
}
same_soon
echo "with the scene and seed named: $(cat "$tmp/same")"
pid=$(modules)
ends_within "a key under mate-screensaver" 1000 "$pid" -- xdotool key space
[ "$(module_count)" -eq 0 ] || fail "a module still runs"
module_errors_none
stop_mate
echo "host_mate_screensaver: ok"
