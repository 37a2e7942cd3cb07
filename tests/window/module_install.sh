#!/usr/bin/env bash
# make install's files, installed under a temporary DESTDIR: the three programs, the module's
# XScreenSaver settings file, which parses, names the installed module and offers only values it
# accepts, and a manual page for each program that man renders without complaint, the version in
# its footer. Then make uninstall's script, with the same prefix and DESTDIR: none of those files
# is left, and a file of someone else's beside them stays. Staged, nothing goes where an installed
# XScreenSaver reads settings files (a stand-in here, first on PATH): the install says what to
# copy there instead, and likewise the link that mate-screensaver (a stand-in too) needs in its
# theme programs' directory. Installed for real under a prefix of its own, the file goes there
# too and the link leads to the installed module, and uninstall removes both; with no
# XScreenSaver at all the install says so.
#   module_install.sh BUILD VERSION
set -u
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cmake=$(command -v cmake)
# An XScreenSaver of the test's own, found before any real one: its dialog's directory is
# share/xscreensaver/config beside its bin.
xss=$tmp/xss
mkdir -p "$xss/bin" "$xss/share/xscreensaver/config"
printf '#!/bin/sh\n' >"$xss/bin/xscreensaver-settings"
chmod +x "$xss/bin/xscreensaver-settings"
# A mate-screensaver of the test's own too, its theme programs in lib/mate-screensaver/
# mate-screensaver beside its bin.
cp "$xss/bin/xscreensaver-settings" "$xss/bin/mate-screensaver"
mate_dir=$xss/lib/mate-screensaver/mate-screensaver
mkdir -p "$mate_dir"
export PATH=$xss/bin:$PATH
dialog_dir=$xss/share/xscreensaver/config

DESTDIR=$tmp/root "$cmake" --install "$build" --prefix /usr/local >"$tmp/log" 2>&1 ||
  fail "install: $(cat "$tmp/log")"
[ -z "$(ls -A "$dialog_dir")" ] || fail "a staged install put $(ls "$dialog_dir") in XScreenSaver's directory"
grep -qF -- "-- XScreenSaver's settings dialog reads only $dialog_dir: once installed, copy /usr/local/share/xscreensaver/config/stereosaver-module.xml there" "$tmp/log" ||
  fail "a staged install did not say what to copy: $(grep -v Installing "$tmp/log")"
[ -z "$(ls -A "$mate_dir")" ] || fail "a staged install put $(ls "$mate_dir") in mate-screensaver's directory"
grep -qF -- "-- mate-screensaver runs themes only from $mate_dir: once installed, ln -s /usr/local/bin/stereosaver-module $mate_dir/" "$tmp/log" ||
  fail "a staged install did not say what to link: $(grep -v Installing "$tmp/log")"
prefix=$tmp/root/usr/local
for p in stereosaver stereosaver-module stereosaver-render; do
  [ -x "$prefix/bin/$p" ] || fail "no program $p"
  page=$prefix/share/man/man1/$p.1
  [ -f "$page" ] || fail "no manual page for $p"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$p.1: $warnings"
  # Each width rendered once: man takes a tenth of a second a page.
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "$p" <<<"$text" || fail "$p.1 does not name $p"
  footer=$(tail -n1 <<<"$text")
  [[ $footer == "stereosaver $version "* ]] || fail "$p.1's footer is '$footer'"
  # Every option the program's --help lists, the manual page describes.
  wide=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
  for option in $("$prefix/bin/$p" --help | grep -oE '^ +--[a-z-]+' | sort -u); do
    grep -qE -- "^ +$option( |,|$)" <<<"$wide" || fail "$p.1 does not describe $option"
  done
done

xml=$prefix/share/xscreensaver/config/stereosaver-module.xml
[ -f "$xml" ] || fail "no XScreenSaver settings file"
xmllint --noout "$xml" || fail "the settings file does not parse"
name=$(xmllint --xpath 'string(/screensaver/@name)' "$xml")
[ -n "$name" ] && [ -x "$prefix/bin/$name" ] || fail "the settings file names '$name', not installed"
# The conventional settings, the root window and the frame rate; the scenes to draw: a text
# that starts empty, which the dialog passes as no argument at all, and so the depth maps; the
# period, dpi and pixel scale as choices, the first of each passing nothing, each other one a
# value the module takes.
args=$(xmllint --xpath '//@arg | //@arg-set' "$xml" | sed -n 's/^ *arg[a-z-]*="\(.*\)"$/\1/p' |
  sort -u | tr '\n' ' ')
[ "$args" = "--depth % --dpi 110 --dpi 140 --dpi 160 --dpi 220 --dpi 96 --fps --period-mm 30 --period-mm 40 --period-mm 50 --period-mm 60 --pixel-scale 1 --pixel-scale 2 --pixel-scale 3 --pixel-scale 4 --root --scene % " ] ||
  fail "the settings file passes: $args"
[ "$(xmllint --xpath 'count(//string[@arg="--scene %" and not(@default)])' "$xml")" = 1 ] ||
  fail "the scene setting is not a string that starts empty"
# A depth map or a folder of them: a file chooser that starts empty, which passes nothing.
[ "$(xmllint --xpath 'count(//file[@arg="--depth %" and not(@default)])' "$xml")" = 1 ] ||
  fail "the depth setting is not a file chooser that starts empty"
for id in period dpi pixelscale; do
  [ "$(xmllint --xpath "count(//select[@id='$id']/option[1][not(@arg-set)])" "$xml")" = 1 ] &&
    [ "$(xmllint --xpath "count(//select[@id='$id']/option[not(@arg-set)])" "$xml")" = 1 ] ||
    fail "the $id choice does not start with the one that passes nothing"
done
for value in $(xmllint --xpath '//option/@arg-set' "$xml" | sed -n 's/^ *arg-set="\(.*\)"$/\1/p' | tr ' ' '='); do
  env -u DISPLAY "$prefix/bin/$name" --root "$value" 2>"$tmp/err"
  grep -q 'no X display' "$tmp/err" || fail "the module refuses the setting $value: $(cat "$tmp/err")"
done
# Short paragraphs (the dialog's window grows to the widest line of the first and the last), the
# last one naming the version.
description=$(xmllint --xpath 'string(//_description)' "$xml" | sed 's/^[[:space:]]*$//')
paragraphs=$(awk 'BEGIN {RS = ""} END {print NR}' <<<"$description")
[ "$paragraphs" -ge 3 ] || fail "the description has $paragraphs paragraphs"
first=$(awk 'BEGIN {RS = ""} NR == 1 {gsub(/\n/, " "); print}' <<<"$description")
last=$(awk 'BEGIN {RS = ""} {gsub(/\n/, " "); p = $0} END {print p}' <<<"$description")
[ "${#first}" -le 72 ] && [ "${#last}" -le 72 ] || fail "first or last paragraph too long: '$first' '$last'"
[ "$last" = "From stereosaver $version." ] || fail "the description ends '$last'"
# mate-screensaver's theme file: a screen saver that runs the module by its name (found where
# mate runs themes from) on the window mate gives it.
theme=$prefix/share/applications/screensavers/stereosaver.desktop
[ -f "$theme" ] || fail "no theme file for mate-screensaver"
for key in "Type=Application" "Exec=stereosaver-module --root" "TryExec=stereosaver-module" \
  "Categories=Screensaver;"; do
  grep -qxF "$key" "$theme" || fail "the theme file has no line $key"
done
installed=$(cd "$tmp/root" && find . ! -type d | sort)
echo "installed: $(tr '\n' ' ' <<<"$installed")"

mkdir -p "$prefix/share/man/man1"
touch "$prefix/bin/someone-else" "$prefix/share/man/man1/someone-else.1"
DESTDIR=$tmp/root "$cmake" -DPREFIX=/usr/local -P "$build/uninstall.cmake" >"$tmp/log" 2>&1 ||
  fail "uninstall: $(cat "$tmp/log")"
left=$(cd "$tmp/root" && find . ! -type d | sort | tr '\n' ' ')
[ "$left" = "./usr/local/bin/someone-else ./usr/local/share/man/man1/someone-else.1 " ] ||
  fail "after uninstall: $left"
[ "$(grep -c '^-- Removed: ' "$tmp/log")" -eq "$(wc -l <<<"$installed")" ] ||
  fail "uninstall said: $(cat "$tmp/log")"
echo "uninstall removed: $(sed -n "s|^-- Removed: $tmp/root||p" "$tmp/log" | tr '\n' ' ')"

# Installed for real, under a prefix of its own: a copy for XScreenSaver, and uninstall takes it.
"$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/log" 2>&1 || fail "install: $(cat "$tmp/log")"
cmp -s "$tmp/prefix/share/xscreensaver/config/stereosaver-module.xml" "$dialog_dir/stereosaver-module.xml" ||
  fail "no copy where XScreenSaver reads it: $(grep -v Installing "$tmp/log")"
echo "installed: $(grep "XScreenSaver" "$tmp/log")"
[ "$(readlink "$mate_dir/stereosaver-module")" = "$tmp/prefix/bin/stereosaver-module" ] ||
  fail "no link to the module where mate-screensaver runs themes: $(grep -v Installing "$tmp/log")"
echo "installed: $(grep "mate-screensaver" "$tmp/log")"
"$cmake" -DPREFIX="$tmp/prefix" -P "$build/uninstall.cmake" >"$tmp/log" 2>&1 || fail "uninstall: $(cat "$tmp/log")"
[ -z "$(ls -A "$dialog_dir")" ] || fail "uninstall left $(ls "$dialog_dir") in XScreenSaver's directory"
[ -z "$(find "$tmp/prefix" ! -type d)" ] || fail "uninstall left $(find "$tmp/prefix" ! -type d)"
grep -qx -- "-- Removed: $dialog_dir/stereosaver-module.xml" "$tmp/log" || fail "uninstall said: $(cat "$tmp/log")"
[ -z "$(ls -A "$mate_dir")" ] || fail "uninstall left $(ls "$mate_dir") in mate-screensaver's directory"
# A link of someone else's by that name stays.
ln -s /usr/bin/true "$mate_dir/stereosaver-module"
"$cmake" -DPREFIX="$tmp/prefix" -P "$build/uninstall.cmake" >"$tmp/log" 2>&1 || fail "uninstall: $(cat "$tmp/log")"
[ -L "$mate_dir/stereosaver-module" ] || fail "uninstall removed a link that was not its own"
rm "$mate_dir/stereosaver-module"

# No XScreenSaver on PATH at all: what to do once there is one.
PATH=$tmp/none "$cmake" --install "$build" --prefix "$tmp/bare" >"$tmp/log" 2>&1 ||
  fail "install: $(cat "$tmp/log")"
grep -qF -- "-- XScreenSaver is not installed: once it is, copy $tmp/bare/share/xscreensaver/config/stereosaver-module.xml into" "$tmp/log" ||
  fail "without XScreenSaver the install said: $(grep -v Installing "$tmp/log")"
echo "without XScreenSaver: $(grep "XScreenSaver" "$tmp/log")"
echo "module_install: ok"
