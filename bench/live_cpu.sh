#!/usr/bin/env bash
# Trakvue's processor load in live mode: records a demo station of four
# cameras live, starts Trakvue on it under Xvfb (with openbox as the window
# manager when it is installed), opens the trend window (frame "Cameras")
# and the table window ("Boiler house table") from "View archive" with the
# pointer, puts both in live mode beside the main window, and measures the
# program's processor time over 60 s from /proc/<pid>/stat. Prints it as a
# percentage of one core.
#
# usage: bench/live_cpu.sh [BUILD_DIR]    (default build-rel; a Release build)
# TRAKVUE_LIVE_SECONDS sets the measured time (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${1:-${BUILD_DIR:-build-rel}}"
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
SECONDS_MEASURED="${TRAKVUE_LIVE_SECONDS:-60}"
SETTLE=12  # after the windows open: the first full loads are over
for tool in Xvfb python3; do
  command -v "$tool" > /dev/null || { echo "live_cpu: $tool is needed" >&2; exit 1; }
done
[ -x "$BIN/Trakvue" ] && [ -x "$BIN/dvrstation" ] && [ -d "$BIN/Res" ] ||
  { echo "live_cpu: build Trakvue, dvrstation and trakvue_res in $BUILD_DIR" >&2; exit 1; }

WORK="$(mktemp -d /tmp/trakvue-live-cpu.XXXXXX)"
mkdir -p "$WORK/home" "$WORK/run"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "live_cpu: recording 10 minutes of history for 4 cameras"
"$BIN/dvrstation" create "$WORK/station" --cameras 4 --hours 0.17 > "$WORK/create.log"
"$BIN/dvrstation" record "$WORK/station" > "$WORK/recorder.log" 2>&1 &
pids+=($!)

cp -r "$BIN/Res" "$WORK/home/"
[ -e "$BIN/Help.html" ] && cp "$BIN/Help.html" "$WORK/home/"
python3 scripts/make_client_config.py "$WORK/home/Reg_Client.ini" "$WORK/station"
python3 scripts/make_demo_frames.py "$WORK/home/Frames.ini"
export TRAKVUE_HOME="$WORK/home" TRAKVUE_RUNTIME_DIR="$WORK/run" TRAKVUE_REGISTRY="$WORK/registry.ini"
export TRAKVUE_EXCHANGE_NAME="trakvue-live-cpu-$$"

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"
wm="none"
if command -v openbox > /dev/null; then
  openbox > "$WORK/openbox.log" 2>&1 &
  pids+=($!)
  wm="openbox"
  sleep 1
fi

"$BIN/Trakvue" --live-windows $((SETTLE + SECONDS_MEASURED + 5)) > "$WORK/trakvue.log" 2>&1 &
app=$!
pids+=($app)
for _ in $(seq 300); do
  grep -q "live windows open" "$WORK/trakvue.log" 2>/dev/null && break
  kill -0 "$app" 2>/dev/null || { cat "$WORK/trakvue.log" >&2; echo "live_cpu: Trakvue ended early" >&2; exit 1; }
  sleep 0.1
done
grep -q "live windows open" "$WORK/trakvue.log" || { echo "live_cpu: the windows did not open" >&2; exit 1; }
sleep "$SETTLE"
if command -v xdotool > /dev/null; then
  echo "live_cpu: windows on the screen: $(xdotool search --onlyvisible --pid "$app" --name . getwindowname %@ 2>/dev/null |
    tr '\n' '|' | sed 's/|$//; s/|/, /g')"
fi

# utime + stime (fields 14 and 15 of /proc/<pid>/stat, after the name in
# parentheses), in clock ticks.
ticks() { sed 's/^.*) //' "/proc/$app/stat" | awk '{ print $12 + $13 }'; }
hz="$(getconf CLK_TCK)"
t0="$(ticks)"
s0="$(date +%s.%N)"
sleep "$SECONDS_MEASURED"
t1="$(ticks)"
s1="$(date +%s.%N)"
kill -0 "$app" 2>/dev/null || { echo "live_cpu: Trakvue ended during the measurement" >&2; exit 1; }
load="$(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$t0" "$t1" "$s0" "$s1" "$hz" "$wm" "$load" <<'EOF'
import sys
t0, t1, s0, s1, hz = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
wall = s1 - s0
cpu = (t1 - t0) / hz
print("Trakvue CPU in live mode, 4 cameras, main + trend + table windows (window manager: %s, load %s):"
      % (sys.argv[6], sys.argv[7]))
print("  %.2f s of processor time in %.1f s = %.1f %% of one core (goal <= 10 %%)" % (cpu, wall, 100.0 * cpu / wall))
EOF
