#!/usr/bin/env bash
# Installs the Debian packages that are missing for a target: build, test, desktops (the desktop
# tests: GNOME Shell and KWin, several hundred MB), package (make deb) or run. With --missing
# first, only lists them.
set -euo pipefail

build=(cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libx11-dev
  libxext-dev libxrandr-dev libxinerama-dev libxss-dev libx11-xcb-dev libxcb-present-dev
  libwayland-dev wayland-protocols)
test=(xvfb xdotool x11-apps x11-utils libx11-dev libxfixes-dev libxdamage-dev libxtst-dev libxml2-utils man-db
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xserver-xorg-dev
  sway swaybg swayidle wtype grim weston xwayland xscreensaver xsecurelock xautolock xss-lock
  waybar cage mate-screensaver)
# What the desktop tests start (each as its own headless session) and drive them with.
desktops=(gnome-shell kwin-wayland python3-dbus dbus xvfb xdotool)
# What builds the Debian package and checks it.
package=(debhelper dpkg-dev lintian)

list_only=
if [ "${1:-}" = --missing ]; then
  list_only=1
  shift
fi
wanted=("${build[@]}")
case "${1:-build}" in
  test) wanted+=("${test[@]}") ;;
  desktops) wanted+=("${test[@]}" "${desktops[@]}") ;;
  package) wanted+=("${package[@]}") ;;
  build|run) ;;
  *) echo "install-deps: unknown target '$1'" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ -n "$list_only" ]; then
  echo "${missing[*]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# apt's own progress goes to a log, shown only when something fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get update -qq &&
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "install-deps: installing ${missing[*]} failed (above: the end of apt-get's output)" >&2
  exit 1
fi
echo "Installed: ${missing[*]}"
