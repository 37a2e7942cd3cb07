#!/usr/bin/env bash
# make install's files, installed under a temporary DESTDIR: the three programs, the module's
# XScreenSaver settings file, which parses and names the installed module, and a manual page for
# each program that man renders without complaint.
set -u
build=$1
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
echo "installed: $(cd "$tmp/root" && find . -type f | sort | tr '\n' ' ')"
echo "module_install: ok"
