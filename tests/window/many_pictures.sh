#!/usr/bin/env bash
# The shortest period at the lowest dots per inch on a 3840x2160 screen: pictures no narrower or
# shorter than 300 pixels (12 x 7 of them, where 3,773 of 47 pixels were asked for), drawn by at
# most one thread per core (there was one per picture), each exactly the renderer's picture at
# its size from its seed.
#   many_pictures.sh SAVER XPROBE XSTRESS RENDERER
source "$(dirname "$0")/lib.sh"
xstress=$3
render=$4
start_xvfb 3840x2160
start_saver --period-mm 10 --dpi 20 --seed 7 --scene 3
saver_ready
"$xstress" phase standing 30 || fail "the pictures never stood"
threads=$(ls "/proc/$saver_pid/task" | wc -l)
cores=$(nproc)
# The main thread and the one-copy rule's, beside those that run the pictures.
[ "$threads" -le $((cores + 2)) ] || fail "$threads threads on $cores cores"
shoot
# The first picture, the 12th (the first row's last), the 13th (the second row's first) and the
# 84th and last; rows of 308 and 309 pixels.
expect_holds 0 0 320 308 7 3520 0 320 308 11007 0 308 320 309 12007 3520 1851 320 309 83007
echo "12 x 7 pictures of 320 x 308 or 309, the renderer's; $threads threads on $cores cores," \
  "$(awk '/VmRSS/ { print $2 / 1024 " MiB" }' "/proc/$saver_pid/status") resident"
kill -TERM "$saver_pid"
expect_exit "$saver_pid" 3 SIGTERM
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "window_many_pictures: ok"
