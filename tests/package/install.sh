#!/usr/bin/env bash
# The Debian package as a user meets it. make deb's build (the unit tests run in it) gives
# stereosaver_<version>_<arch>.deb, which lintian passes with no error or warning; apt-get installs
# it, every file where Debian's screen saver packages put theirs and man finding each page; the
# real XScreenSaver, as nobody, runs the module by its bare name from its own directory and it
# draws the installed renderer's picture pixel for pixel; mate-screensaver finds the theme and runs
# the installed module, which draws. Then apt-get purge leaves none of the package's files (only
# folders that other packages own) and the system's packages as they were.
#   install.sh SOURCE VERSION XPROBE XWATCH
set -u
source_dir=$1
version=$2
xprobe=$3
xwatch=$4
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installs and removes a package: run as root (sudo make test-package)"; exit 77; }
for p in dpkg-buildpackage dh lintian xscreensaver mate-screensaver; do
  command -v "$p" >/dev/null ||
    { echo "SKIP: $p is not installed (tools/install-deps.sh package and test)"; exit 77; }
done
if dpkg-query -W -f='${Status}' stereosaver 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: stereosaver is installed already, and the test would remove it"
  exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"  # apt's own user reads the .deb from here
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' | sort; }
packages >"$work/packages.before"
installed=
# Whatever this test installed goes again, the package and anything that came with it, and files
# of no package's that were where the package put its own (make install's copies) come back.
# What apt-get's install added, as the install ends (so that nobody else's install counts).
added_by_install() {
  comm -13 <(awk '{print $2}' "$work/packages.before" | sort) <(packages | awk '{print $2}' | sort) \
    >"$work/added"
}
remove_ours() {
  [ -n "$installed" ] || return 0
  installed=
  [ -f "$work/added" ] || added_by_install
  # shellcheck disable=SC2046
  [ ! -s "$work/added" ] || "${apt[@]}" purge $(cat "$work/added") >>"$work/apt.log" 2>&1
  [ ! -s "$work/found" ] || tar -x -p -f "$work/found.tar" -C /
}
trap 'remove_ours; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

DEB_BUILD_OPTIONS='' "$source_dir/tools/make-deb.sh" "$work/deb" >"$work/make-deb.log" 2>&1 ||
  fail "make deb: $(tail -n 20 "$work/make-deb.log")"
cat "$work/make-deb.log"
grep -q '100% tests passed' "$work/deb/build.log" || fail "the unit tests did not run in the build"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$work/deb/stereosaver_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/deb")"
! grep -E '^[EW]: ' "$work/deb/lintian.log" || fail "lintian has errors or warnings (above)"

dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(.*[^/]\)$|\1|p' >"$work/paths"
(cd / && while read -r f; do [ -e "$f" ] && ! [ -d "$f" ] && echo "$f"; done) <"$work/paths" >"$work/found"
if [ -s "$work/found" ]; then
  echo "files of no package's already where the package puts its own, kept: $(tr '\n' ' ' <"$work/found")"
  tar -c -p -f "$work/found.tar" -C / -T "$work/found"
fi
installed=1  # from here on, even half installed
(cd "$work/deb" && "${apt[@]}" install "./$(basename "$deb")") >"$work/apt.log" 2>&1
status=$?
added_by_install
[ $status -eq 0 ] && grep -qx stereosaver "$work/added" ||
  fail "apt-get install: $(tail -n 20 "$work/apt.log")"
echo "apt-get installed: $(tr '\n' ' ' <"$work/added")"
dpkg -L stereosaver | sort >"$work/files"
echo "installed $(basename "$deb"): $(grep -c . "$work/files") paths"
installed_module=/usr/libexec/xscreensaver/stereosaver-module
for f in /usr/bin/stereosaver /usr/bin/stereosaver-render $installed_module \
  /usr/share/xscreensaver/config/stereosaver-module.xml \
  /usr/share/applications/screensavers/stereosaver.desktop /usr/share/doc/stereosaver/copyright \
  /usr/share/man/man1/stereosaver.1.gz /usr/share/man/man1/stereosaver-render.1.gz \
  /usr/share/man/man6/stereosaver-module.6x.gz; do
  grep -qxF "$f" "$work/files" && [ -e "$f" ] || fail "the package has no $f"
done
grep -q '^/usr/bin/stereosaver-module$' "$work/files" && fail "the module is in /usr/bin too"
# man finds each page by the program's name alone, and renders it without a warning.
for p in stereosaver stereosaver-render stereosaver-module; do
  page=$(man -w "$p" 2>&1) || fail "man does not find $p: $page"
  warnings=$(MANWIDTH=80 man --warnings "$p" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $p: $warnings"
  echo "man $p: $page"
done
[ "$(man -w 6x stereosaver-module)" = /usr/share/man/man6/stereosaver-module.6x.gz ] ||
  fail "man 6x stereosaver-module does not find the module's page"
# The settings file that XScreenSaver's dialog reads names the installed module.
xml=/usr/share/xscreensaver/config/stereosaver-module.xml
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = stereosaver-module ] ||
  fail "$xml names another program"

# The host tests' helpers, with the installed programs (host_lib.sh takes copies, unused here).
source "$source_dir/tests/hosts/host_lib.sh" /usr/bin/stereosaver $installed_module "$xprobe" "" "$xwatch"
source "$source_dir/tests/hosts/xscreensaver_lib.sh"
trap 'cleanup; remove_ours; rm -rf "$work"' EXIT
render=/usr/bin/stereosaver-render
# The installed module, however the host names it when it runs it.
modules() { runs_of "$installed_module"; }
module_count() { modules | wc -w; }
one_module() { [ "$(module_count)" -eq 1 ]; }
gone() { [ "$(module_count)" -eq 0 ]; }
same() { xwd -root -silent >"$tmp/root.xwd" && "$xprobe" same "$tmp/root.xwd" 0 0 "$tmp/want.png" >"$tmp/same"; }
dots() { xwd -root -silent >"$tmp/root.xwd" && [ "$("$xprobe" count "$tmp/root.xwd")" -gt 0 ]; }

start_xvfb 800x600
# XScreenSaver's programs line names the module with no path, as a user writes it; the seed in the
# environment, as a host passes no options, makes the picture the renderer's.
export STEREOSAVER_SEED=7
"$render" --seed 7 --size 800x600 --out "$tmp/want.png" || fail "the installed renderer"
module=stereosaver-module start_xscreensaver --root
xss -activate || fail "xscreensaver-command -activate failed"
wait_for 3 "the installed module running under XScreenSaver" one_module
xss_log | grep -q 'forked "stereosaver-module --root' ||
  fail "XScreenSaver did not say it ran stereosaver-module --root: $(grep forked "$tmp/xscreensaver.log")"
wait_for 5 "the renderer's picture on XScreenSaver's window" same
echo "XScreenSaver ran $(readlink "/proc/$(modules | tr -d ' ')/exe"): $(cat "$tmp/same")"
xss -deactivate
wait_for 2 "the module ending on -deactivate" gone
module_errors_none
stop_xscreensaver
unset STEREOSAVER_SEED

# mate-screensaver: the theme from the system's data directory, its program the installed module.
spawn_nobody() {
  (
    # shellcheck disable=SC2093
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp/home" "$@"
  ) &
}
spawn_nobody dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus" >/dev/null 2>&1
background+=($!)
wait_for 5 "a session bus" grep -q '^unix:' "$tmp/bus"
mate_env=(env NO_AT_BRIDGE=1 DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$tmp/bus")"
  GSETTINGS_BACKEND=keyfile XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=MATE)
mkdir -p "$tmp/home/.config/glib-2.0/settings"
printf "[org/mate/screensaver]\nmode='single'\nthemes=['screensavers-stereosaver']\nlock-enabled=false\nidle-activation-enabled=false\n" \
  >"$tmp/home/.config/glib-2.0/settings/keyfile"
chown -R nobody:nogroup "$tmp/home"
spawn_nobody "${mate_env[@]}" mate-screensaver --no-daemon --debug >"$tmp/mate.log" 2>&1
mate_pid=$!
background+=("$mate_pid")
mate_cmd() { as_nobody "${mate_env[@]}" mate-screensaver-command "$@" >/dev/null 2>&1; }
wait_for 10 "mate-screensaver answering" mate_cmd --query
mate_cmd --activate || fail "mate-screensaver-command --activate failed"
wait_for 3 "the installed module running under mate-screensaver" one_module
wait_for 3 "the module's dots on mate-screensaver's window" dots
echo "mate-screensaver ran $(grep -o "command for job: '[^']*'" "$tmp/mate.log" | tail -n1)"
mate_cmd --deactivate
wait_for 2 "the module ending on --deactivate" gone
ended "$mate_pid" || kill -TERM "$mate_pid"
wait_for 5 "mate-screensaver ending" ended "$mate_pid"

# Purged, nothing of the package is left but folders that other packages own, and the system has
# the packages it had.
# shellcheck disable=SC2046
"${apt[@]}" purge $(cat "$work/added") >>"$work/apt.log" 2>&1 ||
  fail "apt-get purge: $(tail -n 20 "$work/apt.log")"
left=()
while read -r f; do
  [ "$f" = /. ] && continue
  if [ -d "$f" ] && [ ! -L "$f" ]; then
    dpkg-query -S "$f" >/dev/null 2>&1 || left+=("$f")
  elif [ -e "$f" ] || [ -L "$f" ]; then
    left+=("$f")
  fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "apt-get purge left: ${left[*]}"
remove_ours
packages | diff "$work/packages.before" - >"$work/packages.diff" ||
  fail "the system's packages changed: $(cat "$work/packages.diff")"
echo "purged: none of the $(grep -c . "$work/files") paths left but folders of other packages"
echo "package_install: ok"
