#!/usr/bin/env bash
# make install's files, installed under a temporary DESTDIR: the three programs, the module's
# XScreenSaver settings file, which parses and names the installed module, and a manual page for
# each program that man renders without complaint, the version in its footer. Then make
# uninstall's script, with the same prefix and DESTDIR: none of those files is left, and a file
# of someone else's beside them stays.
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

DESTDIR=$tmp/root cmake --install "$build" --prefix /usr/local >"$tmp/log" 2>&1 ||
  fail "install: $(cat "$tmp/log")"
prefix=$tmp/root/usr/local
for p in stereosaver stereosaver-module stereosaver-render; do
  [ -x "$prefix/bin/$p" ] || fail "no program $p"
  page=$prefix/share/man/man1/$p.1
  [ -f "$page" ] || fail "no manual page for $p"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$p.1: $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "$p" || fail "$p.1 does not name $p"
  footer=$(MANWIDTH=80 man -l "$page" 2>/dev/null | tail -n1)
  [[ $footer == "stereosaver $version "* ]] || fail "$p.1's footer is '$footer'"
  # Every option the program's --help lists, the manual page describes.
  for option in $("$prefix/bin/$p" --help | grep -oE '^ +--[a-z-]+' | sort -u); do
    MANWIDTH=200 man -l "$page" 2>/dev/null | grep -qE -- "^ +$option( |,|$)" ||
      fail "$p.1 does not describe $option"
  done
done

xml=$prefix/share/xscreensaver/config/stereosaver-module.xml
[ -f "$xml" ] || fail "no XScreenSaver settings file"
xmllint --noout "$xml" || fail "the settings file does not parse"
name=$(xmllint --xpath 'string(/screensaver/@name)' "$xml")
[ -n "$name" ] && [ -x "$prefix/bin/$name" ] || fail "the settings file names '$name', not installed"
# The conventional settings, the root window and the frame rate, and the scenes to draw: a text
# that starts empty, which the dialog passes as no argument at all.
args=$(xmllint --xpath '//@arg | //@arg-set' "$xml" | sed -n 's/^ *arg[a-z-]*="\(.*\)"$/\1/p' |
  sort -u | tr '\n' ' ')
[ "$args" = "--fps --root --scene % " ] || fail "the settings file passes: $args"
[ "$(xmllint --xpath 'count(//string[@arg="--scene %" and not(@default)])' "$xml")" = 1 ] ||
  fail "the scene setting is not a string that starts empty"
installed=$(cd "$tmp/root" && find . ! -type d | sort)
echo "installed: $(tr '\n' ' ' <<<"$installed")"

mkdir -p "$prefix/share/man/man1"
touch "$prefix/bin/someone-else" "$prefix/share/man/man1/someone-else.1"
DESTDIR=$tmp/root cmake -DPREFIX=/usr/local -P "$build/uninstall.cmake" >"$tmp/log" 2>&1 ||
  fail "uninstall: $(cat "$tmp/log")"
left=$(cd "$tmp/root" && find . ! -type d | sort | tr '\n' ' ')
[ "$left" = "./usr/local/bin/someone-else ./usr/local/share/man/man1/someone-else.1 " ] ||
  fail "after uninstall: $left"
[ "$(grep -c '^-- Removed: ' "$tmp/log")" -eq "$(wc -l <<<"$installed")" ] ||
  fail "uninstall said: $(cat "$tmp/log")"
echo "uninstall removed: $(sed -n "s|^-- Removed: $tmp/root||p" "$tmp/log" | tr '\n' ' ')"
echo "module_install: ok"
