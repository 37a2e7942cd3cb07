# Shared by the one-copy tests, over lib.sh: the two ways the saver claims its display (lock files
# with sockets beside them, or sockets alone).
# Usage from a test: source one_copy_lib.sh SAVER XPROBE [XSTRESS ABSTRACT_SOCKETS].
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
mkdir -m 700 "$tmp/run"

# use_claim "lock files"|sockets: a runtime directory of the user's own, or none (sockets alone).
use_claim() {
  claim=$1
  if [ "$claim" = "lock files" ]; then
    export XDG_RUNTIME_DIR=$tmp/run
  else
    unset XDG_RUNTIME_DIR
  fi
}

# The lock file is there after the first copy started with a runtime directory.
check_claim() {
  if [ "$claim" = "lock files" ]; then
    [ -f "$tmp/run/stereosaver-x:${DISPLAY#:}.lock" ] || fail "no lock file in the runtime directory"
  fi
}

# socket_names: the sixteen abstract names the fallback tries for this user on $DISPLAY.
socket_names() {
  local k base="stereosaver.$(id -u).x$DISPLAY"
  names=("$base")
  for ((k = 1; k < 16; k++)); do names+=("$base.$k"); done
}

# The first copy runs on, alone: it answers, its window the only one, the cursor still hidden.
first_runs_alone() {
  ended "$first" && fail "$claim: the first copy ended"
  "$xprobe" ping 5 || fail "$claim: the first copy stopped answering"
  [ "$("$xprobe" toplevels)" -eq 1 ] || fail "$claim: $("$xprobe" toplevels) windows"
  "$xprobe" cursor hidden 1 || fail "$claim: a later copy showed the cursor"
}

# end_first: a key ends the first copy.
end_first() {
  xdotool key a
  expect_exit "$first" 3 "$claim: a key"
}
