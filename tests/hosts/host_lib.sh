# shellcheck shell=bash
# Shared by the tests with real hosts, sourced first: the window tests' helpers (a private Xvfb,
# deadlines, cleanup), the programs copied where an unprivileged host may run them, and timing
# what the host's actions do with xwatch.
#   source host_lib.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "${BASH_SOURCE[0]}")/../window/lib.sh" "$1" "$3"
source "$(dirname "${BASH_SOURCE[0]}")/../window/module_lib.sh"
module=$2
# shellcheck disable=SC2034  # for the tests that source this
xstress=$4
xwatch=$5

# skip_unless PROGRAM...: status 77 and one line when a host is not installed.
skip_unless() {
  local p
  for p in "$@"; do
    command -v "$p" >/dev/null || { echo "SKIP: $p is not installed"; exit 77; }
  done
}

# Hosts that refuse to run as root run as nobody: the test's folder readable to it, the programs
# copied into it, its home its own.
chmod 755 "$tmp"
mkdir -p "$tmp/bin" "$tmp/home"
cp "$saver" "$module" "$tmp/bin/"
chmod 755 "$tmp/bin" "$tmp/bin/"*
saver=$tmp/bin/$(basename "$saver")
module=$tmp/bin/$(basename "$module")
touch "$tmp/module.err"
chmod 666 "$tmp/module.err"
chown -R nobody:nogroup "$tmp/home"
as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp/home" "$@"
}

# running EXE: the processes whose command line begins with the word EXE, blank-separated in
# $running; what pgrep -f "^EXE( |$)" finds, read by the shell itself: the tests poll it, and
# pgrep, which reads every process's status as well, cost 25 ms a call on a busy machine. A
# zombie has no command line and does not count.
running() {
  local f arg0
  running=
  for f in /proc/[0-9]*/cmdline; do
    arg0=
    IFS= read -r -d '' arg0 2>/dev/null <"$f"
    [ "$arg0" = "$1" ] || continue
    f=${f#/proc/}
    running+=${running:+ }${f%/cmdline}
  done
}
# The module processes this test started, running (a zombie no longer counts).
modules() {
  running "$module"
  echo "$running"
}
module_count() {
  local found
  running "$module"
  read -r -a found <<<"$running"
  echo "${#found[@]}"
}
# runs_of EXE: the processes of the module running EXE, however the host names it when it runs
# it (by a theme's word for it, or by a path of its own).
runs_of() {
  local p
  for p in $(pgrep -f '(^|/)stereosaver-module( |$)'); do
    [ "$(readlink "/proc/$p/exe")" = "$1" ] && printf '%s ' "$p"
  done
}

# watch_start xwatch-ARGS...: xwatch in the background, once it watches; its pid in $watch_pid.
# The last watch's output goes first: the background job opens the file only once it runs, and
# until then the old "ready" would pass for the new one's.
watch_start() {
  : >"$tmp/watch"
  "$xwatch" "$@" >"$tmp/watch" 2>"$tmp/watch.err" &
  watch_pid=$!
  background+=("$watch_pid")
  wait_for 5 "xwatch ready" grep -q '^ready$' "$tmp/watch"
}
# watch_end WHAT: waits for it; the event times (ns) in $watched.
watch_end() {
  wait "$watch_pid" || fail "$1: $(cat "$tmp/watch.err")"
  watched=$(sed -n '2p' "$tmp/watch")
}
ms_since() {  # ms_since T0 T1: whole milliseconds from T0 to T1 (both ns)
  echo $((($2 - $1) / 1000000))
}

# field_times WHAT X Y W H -- COMMAND...: runs the command and notes the time (ns) from just
# before it in $field_t0, the first lit pixel in the rectangle in $field_first and its picture's
# guide dots (the first tick complete: the tests draw scene 1, whose last step they are) in
# $field_full.
field_times() {
  local what=$1 x=$2 y=$3 w=$4 h=$5
  shift 6
  watch_start field 10 "$x" "$y" "$w" "$h"
  field_t0=$(date +%s%N)
  "$@" >>"$tmp/commands.log" 2>&1 || fail "$what: $* failed: $(tail -n 3 "$tmp/commands.log")"
  watch_end "$what"
  read -r field_first field_full <<<"$watched"
}

# first_field WHAT X Y W H -- COMMAND...: field_times, the ms from just before the command to the
# first dots and to the whole first picture in $first_ms and $full_ms, each within 2 s.
first_field() {
  local what=$1
  field_times "$@"
  first_ms=$(ms_since "$field_t0" "$field_first")
  full_ms=$(ms_since "$field_t0" "$field_full")
  [ "$first_ms" -le 2000 ] || fail "$what: the first dots only after $first_ms ms"
  [ "$full_ms" -le 2000 ] || fail "$what: the first picture complete only after $full_ms ms"
  echo "figure: $what: first dots after $first_ms ms, first picture complete after $full_ms ms"
}

# ends_within WHAT MS PIDS -- COMMAND...: runs the command and times from just before it until
# every one of the processes has ended; within MS; the ms in $end_ms.
ends_within() {
  local what=$1 limit=$2 ending=() t0
  shift 2
  while [ "$1" != -- ]; do ending+=("$1"); shift; done
  shift
  watch_start exit 10 "${ending[@]}"
  t0=$(date +%s%N)
  "$@" >>"$tmp/commands.log" 2>&1 || fail "$what: $* failed: $(tail -n 3 "$tmp/commands.log")"
  watch_end "$what"
  end_ms=$(ms_since "$t0" "$watched")
  [ "$end_ms" -le "$limit" ] || fail "$what: the module ended only after $end_ms ms"
  echo "figure: $what: ended after $end_ms ms"
}

module_errors_none() {
  [ ! -s "$tmp/module.err" ] || fail "the module wrote: $(cat "$tmp/module.err")"
}
