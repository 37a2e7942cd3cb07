# Waiting without a process per look, for the tests' libraries: the clock from the shell's own
# EPOCHREALTIME, pauses that start no sleep, and polling a check. Sourced once $tmp and fail exist.

# now_us VAR: the wall clock in microseconds into VAR (the decimal point may be a comma).
now_us() { printf -v "$1" '%s' "${EPOCHREALTIME//[!0-9]/}"; }

# nap SECONDS: a pause without forking sleep: read times out on a FIFO that no one writes to
# (opened for reading and writing, so it neither blocks on opening nor reads an end of file).
mkfifo "$tmp/nap"
nap() { read -r -t "$1" _ <>"$tmp/nap"; return 0; }

# wait_every INTERVAL SECONDS WHAT COMMAND...: runs COMMAND every INTERVAL seconds until it
# succeeds; fails the test at the deadline. wait_for: the same every 20 ms.
# (Its locals have names of their own: the checks it runs see them and may set globals.)
wait_every() {
  local wait_interval=$1 wait_seconds=$2 wait_what=$3 wait_now wait_deadline
  shift 3
  now_us wait_now
  wait_deadline=$((wait_now + wait_seconds * 1000000))
  until "$@"; do
    now_us wait_now
    [ "$wait_now" -lt "$wait_deadline" ] || fail "$wait_what: not within $wait_seconds s"
    nap "$wait_interval"
  done
}
wait_for() { wait_every 0.02 "$@"; }
