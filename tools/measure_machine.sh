#!/usr/bin/env bash
# What the game costs on a player's machine, measured from outside the real
# program under a private X server without a GPU:
#   - the time from the start of the process to its first picture (the
#     screen no longer black), over several starts;
#   - the peak resident memory (VmHWM) of each session;
#   - processor use while the game waits in the main menu, the options
#     screen, the setup dialog and the turn banner;
#   - processor use during an aim sweep, a growing power bar and a flight,
#     for each scale mode, and the presentations per second in a flight
#     (counted as the X requests that carry a picture, by strace, when it is
#     installed).
#
#   tools/measure_machine.sh [STAGE_DIR] [MODE...]
#
# STAGE_DIR is the staged game (default build/stage below the checkout); it
# is copied, so the stage and its settings stay untouched. MODEs are the
# scale modes to measure (default: even sharp integer). Each figure is
# printed with a command that reproduces it by hand.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STAGE="${1:-$ROOT/build/stage}"
shift || true
MODES=("$@")
((${#MODES[@]})) || MODES=(even sharp integer)
SCREEN_W=1280 SCREEN_H=1024
STARTS=5

WORK="$(mktemp -d)"
XVFB_PID="" GAME_PID=""
HZ=$(getconf CLK_TCK)

cleanup() {
  [[ -n "$GAME_PID" ]] && kill "$GAME_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

die() { echo "measure_machine: $*" >&2; exit 1; }

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps installs it)"
done
[[ -x "$STAGE/volmark" ]] || die "no staged game at $STAGE (build first)"
HAVE_STRACE=0
command -v strace >/dev/null && HAVE_STRACE=1

cp -r "$STAGE" "$WORK/game" || die "cannot copy $STAGE"

# -br: a black root window, so "not black" means the game drew.
Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp -br 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.05; done
[[ -s "$WORK/display" ]] || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"

now_ns() { date +%s%N; }

# start_game ARGS...: the game in its private folder; GAME_PID is the game
# itself (the subshell execs it).
start_game() {
  (cd "$WORK/game" && exec ./volmark "$@" >"$WORK/game.out" 2>"$WORK/game.err" </dev/null) &
  GAME_PID=$!
}

stop_game() {
  if [[ -n "$GAME_PID" ]]; then
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
  fi
  GAME_PID=""
}

# screen_lit: whether any pixel of the screen is not black.
screen_lit() {
  local bytes=$((SCREEN_W * SCREEN_H * 4 - 4096))
  [[ $(xwd -root -silent | tail -c "$bytes" | tr -d '\0' | head -c 1 | wc -c) -gt 0 ]]
}

# first_picture ARGS...: milliseconds from the start of the process to the
# first screenshot that is not black; FIRST_LOW is the start of the shot
# before it (the picture came after that), FIRST_HIGH the end of the lit one.
first_picture() {
  local start before after
  start=$(now_ns)
  start_game "$@"
  before=$start
  for _ in $(seq 500); do
    local shot_start
    shot_start=$(now_ns)
    if screen_lit; then
      after=$(now_ns)
      FIRST_LOW=$(((before - start) / 1000000))
      FIRST_HIGH=$(((after - start) / 1000000))
      return 0
    fi
    before=$shot_start
  done
  die "no picture within the polling time"
}

# cpu_ticks: user + system time of the whole game process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }

# cpu_ns: processor time of all the game's threads in nanoseconds (finer
# than the ticks, for short windows).
cpu_ns() { cat /proc/"$GAME_PID"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }

# cpu_percent SECONDS: the game's processor use over that long, in % of a
# core.
cpu_percent() {
  local c0 c1 t0 t1
  t0=$(now_ns); c0=$(cpu_ns)
  sleep "$1"
  t1=$(now_ns); c1=$(cpu_ns)
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", 100 * c / t }'
}

# idle_percent SECONDS: as cpu_percent, from utime + stime (what top shows).
idle_percent() {
  local c0 c1 t0 t1
  t0=$(now_ns); c0=$(cpu_ticks)
  sleep "$1"
  t1=$(now_ns); c1=$(cpu_ticks)
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v hz="$HZ" 'BEGIN { printf "%.2f", 100 * c / hz / (t / 1e9) }'
}

# presents_per_second SECONDS: the picture-carrying X requests (one writev
# each) the game sends in that long.
presents_per_second() {
  if ((HAVE_STRACE == 0)); then echo "n/a (no strace)"; return; fi
  local calls
  calls=$(timeout -s INT "$1" strace -f -c -e trace=writev -p "$GAME_PID" 2>&1 |
    awk '$NF == "writev" { print $4 }')
  awk -v n="${calls:-0}" -v s="$1" 'BEGIN { printf "%.0f", n / s }'
}

peak_memory() { awk '/^VmHWM/ { print $2 " kB" }' "/proc/$GAME_PID/status"; }

tap() { xdotool keydown "$1" && sleep 0.1 && xdotool keyup "$1"; }

report() { printf '%-44s %s\n' "$1" "$2"; }

echo "Screen ${SCREEN_W}x${SCREEN_H}x24 (Xvfb $DISPLAY), game copied from $STAGE"
echo "Renderer, as SDL reports it, is not printed by the game; see the memory figure."
echo

# 1. Time to the first picture, over several starts. The build's
# first_picture tool reads the screen every 2 ms; without it, screenshots
# taken with xwd bound the time between two shots some 100 ms apart.
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
PROBE_FIRST="$ROOT/build/first_picture"
if [[ -x "$PROBE_FIRST" ]]; then
  times=()
  for _ in $(seq $STARTS); do
    times+=("$(cd "$WORK/game" && "$PROBE_FIRST" ./volmark)")
  done
  report "first picture (median of $STARTS starts)" \
    "$(median "${times[@]}") ms after the start (each: ${times[*]} ms)"
  echo "  by hand: (cd STAGE && DISPLAY=:9 build/first_picture ./volmark) under Xvfb -br"
else
  lows=() highs=()
  for _ in $(seq $STARTS); do
    first_picture
    lows+=("$FIRST_LOW") highs+=("$FIRST_HIGH")
    stop_game
  done
  report "first picture (median of $STARTS starts)" \
    "$(median "${lows[@]}")-$(median "${highs[@]}") ms after the start (each: ${highs[*]} ms)"
  echo "  by hand: start ./volmark under Xvfb -br and poll 'xwd -root -silent' until a pixel is not black"
fi
echo

# 2. Waiting screens and play, one session per scale mode.
# session MODE FULL: plays into a six-player match; FULL adds the waiting
# screens.
session() {
  local mode="$1" full="$2"
  echo "== scale mode $mode"
  first_picture --scale="$mode"
  sleep 1.5
  if ((full)); then
    report "main menu, idle 5 s" "$(idle_percent 5) % of a core"
    tap Down; sleep 0.3; tap space; sleep 1
    report "options screen, idle 5 s" "$(idle_percent 5) % of a core"
    tap Up; sleep 0.3; tap space; sleep 1
  fi
  tap space; sleep 1
  if ((full)); then
    report "setup dialog, idle 5 s" "$(idle_percent 5) % of a core"
  fi
  tap 6; sleep 0.3; tap n; sleep 4
  if ((full)); then
    report "turn banner, idle 5 s" "$(idle_percent 5) % of a core"
  fi
  # Turn 1: the sweep, then a shot at some angle near the top.
  tap space; sleep 0.2
  report "aim sweep, 2.5 s" "$(cpu_percent 2.5) % of a core"
  sleep 0.5
  xdotool keydown space; sleep 0.05
  report "power bar, 0.9 s" "$(cpu_percent 0.9) % of a core"
  xdotool keyup space; sleep 0.05
  report "flight, 1.0 s" "$(cpu_percent 1.0) % of a core"
  # Turn 2: the same shot, its presentations counted.
  sleep 4; tap space; sleep 0.7
  xdotool keydown space; sleep 1.0; xdotool keyup space; sleep 0.05
  report "presents per second in a flight, 1.0 s" "$(presents_per_second 1.0)"
  sleep 3
  report "peak resident memory (VmHWM)" "$(peak_memory)"
  stop_game
}

first=1
for mode in "${MODES[@]}"; do
  session "$mode" "$first"
  first=0
done
echo
echo "by hand: Xvfb :9 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -br & DISPLAY=:9 ./volmark --scale=MODE"
echo "  processor use: utime+stime (fields 14, 15 of /proc/PID/stat) over the window, or the sum of"
echo "  /proc/PID/task/*/schedstat (first field, ns) for short windows; memory: VmHWM in /proc/PID/status;"
echo "  presents: strace -f -c -e trace=writev -p PID over a flight (one writev per presented picture)"
