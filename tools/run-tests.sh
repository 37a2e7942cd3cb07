#!/usr/bin/env bash
# make test's run of the tests in BUILD on JOBS cores: every test but the minutes-long ones (label
# soak), the desktops' (label desktop) and the package's (label package), four tests a core, as
# many as keep the cores busy and no more (CMakeLists.txt, RESOURCE_GROUPS; cores.json has a
# resource of two slots per core). The tests that time what the screen shows (label timed: the
# hosts' first pictures, the pictures at each monitor's refresh) need cores that nothing else keeps
# busy; they mostly wait, and run together: on six cores or more beside the others, which leave
# two cores to them; on fewer, once the others are done.
#   run-tests.sh BUILD JOBS
set -u
build=$1
jobs=$2
cores=$((jobs > 1 ? jobs : 2))
alongside=
if [ "$jobs" -ge 6 ]; then
  alongside=1
  cores=$((jobs - 2))
fi
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' \
  $((2 * cores)) >"$build/cores.json"
cd "$build" || exit 1
# The timed tests run from a folder of their own, so that the two runs keep their records apart.
if [ -n "$alongside" ]; then
  (cd timed && ctest --output-on-failure -j 8 -L timed >log 2>&1; echo $? >status) &
  timed=$!
fi
ctest --output-on-failure -j $((4 * cores)) -LE 'soak|desktop|package|timed'
status=$?
echo
if [ -n "$alongside" ]; then
  wait "$timed"
  echo "The tests that time what the screen shows, run beside those above with two cores left to them:"
  cat timed/log
  timed_status=$(cat timed/status)
else
  echo "The tests that time what the screen shows, together once those above are done:"
  (cd timed && ctest --output-on-failure -j 8 -L timed)
  timed_status=$?
fi
[ "$status" -eq 0 ] && [ "$timed_status" -eq 0 ]
