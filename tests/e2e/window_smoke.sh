#!/usr/bin/env bash
# The window app as a person meets it, on a virtual X display: `korvel` alone opens the shipped
# scene in a window that fits the screen in portrait, the held bottle's label is found, and
# holding the left arrow key turns the bottle until its label is lost.
# Usage: window_smoke.sh KORVEL_EXECUTABLE SCRATCH_DIR. Exit 77 (skipped) without xvfb-run or
# xdotool; with them, 0 when every check holds, 1 with the first one that failed.
set -u
korvel=$1
scratch=$2

for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup installs it from scripts/packages/window.txt)"
    exit 77
  fi
done

if [[ -z ${INSIDE_XVFB:-} ]]; then
  rm -rf "$scratch" && mkdir -p "$scratch/xdg/korvel" || exit 1
  echo '{"ageCheck": 1}' >"$scratch/xdg/korvel/prefs.json"
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

log=$scratch/korvel.log
fail() {
  echo "window smoke: $*"
  echo "---- korvel's output:"
  cat "$log"
  [[ -n ${pid:-} ]] && kill -KILL "$pid" 2>/dev/null
  exit 1
}
# Waits up to $2 seconds for a line holding $1 in the app's output.
wait_log() {
  for _ in $(seq $(($2 * 10))); do
    grep -q "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}

# The data folder is the per-user one, as for a person (a data folder set for tests would win).
env -u KORVEL_DATA_DIR XDG_DATA_HOME=$scratch/xdg KORVEL_LOOPBACK_ONLY=1 \
  "$korvel" --camera synthetic:bottle-hold/merlot-full+merlot >"$log" 2>&1 &
pid=$!

window=$(timeout 60 xdotool search --sync --name '^Korvel$' | head -n 1)
[[ -n $window ]] || fail "no window named Korvel within 60 s"
eval "$(xdotool getwindowgeometry --shell "$window")"
# WIDTH and HEIGHT: on the 1280 x 1024 screen, whole, and the phone's 9:16 portrait shape.
((HEIGHT <= 1024 && WIDTH <= 1280)) || fail "the window (${WIDTH}x${HEIGHT}) does not fit the screen"
((WIDTH * 16 > HEIGHT * 9 - HEIGHT / 20 && WIDTH * 16 < HEIGHT * 9 + HEIGHT / 20)) ||
  fail "the window (${WIDTH}x${HEIGHT}) is not a 9:16 portrait"

wait_log "Trackable merlot-full found" 90 || fail "the held bottle's label was not found within 90 s"
# Keys go to the window under the pointer (no window manager on the virtual display).
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
xdotool keydown Left
wait_log "Trackable merlot-full lost" 30
lost=$?
xdotool keyup Left
((lost == 0)) || fail "holding the left arrow for 30 s did not turn the label out of view"

kill -TERM "$pid"
wait "$pid"
code=$?
((code == 0)) || fail "korvel ended with $code after SIGTERM"
echo "window smoke: passed (window ${WIDTH}x${HEIGHT})"
