#!/usr/bin/env bash
# How many quick taps of SPACE the turn banner sees, measured on the real
# program under a private X server: at the banner, which looks at the keys
# once per 100 ms frame, SPACE is pressed and released again after HOLD
# milliseconds (one xdotool command, at a random moment of the frame), and
# 1.4 s later an F12 picture tells whether the banner was left (its status
# strip cleared for the aim) or still waits. A tap that was seen ends the
# match with ESC and a new one is set up for the next tap.
#
#   tools/measure_taps.sh [--keep-taps] [--taps N] [STAGE_DIR] [HOLD_MS...]
#
# STAGE_DIR is the staged game (default build/stage), copied so that its
# settings stay untouched; HOLD_MS are the hold times to try (default
# 5 15 35 55 100), N taps each (default 20). --keep-taps runs the game with
# that option. Prints, for each hold time, the taps seen and lost.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
KEEP=()
TAPS=20
while [[ $# -gt 0 && "$1" == --* ]]; do
  case "$1" in
    --keep-taps) KEEP=(--keep-taps); shift ;;
    --taps) TAPS="$2"; shift 2 ;;
    *) echo "measure_taps: unknown option $1" >&2; exit 2 ;;
  esac
done
STAGE="${1:-$ROOT/build/stage}"
shift || true
HOLDS=("$@")
((${#HOLDS[@]})) || HOLDS=(5 15 35 55 100)

WORK="$(mktemp -d)"
XVFB_PID="" GAME_PID=""
cleanup() {
  [[ -n "$GAME_PID" ]] && kill "$GAME_PID" 2>/dev/null
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "measure_taps: $*" >&2; exit 1; }

for tool in Xvfb xdotool convert python3; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps installs it)"
done
[[ -x "$STAGE/volmark" ]] || die "no staged game at $STAGE (build first)"
cp -r "$STAGE" "$WORK/game" || die "cannot copy $STAGE"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.05; done
[[ -s "$WORK/display" ]] || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"

(cd "$WORK/game" && exec ./volmark --window "${KEEP[@]}" >"$WORK/game.log" 2>&1) &
GAME_PID=$!
timeout 10 xdotool search --sync --name '^Volmark' >/dev/null || die "no game window"
sleep 0.5

tap() { xdotool keydown "$1" sleep 0.1 keyup "$1"; }

# Whether the status strip (rows 189 to 199) of a new F12 picture holds
# anything but black: the banner's text.
strip_lit() {
  rm -f "$WORK"/game/volmark-*.png
  xdotool key F12
  local shot=""
  for _ in $(seq 50); do
    shot=$(ls "$WORK"/game/volmark-*.png 2>/dev/null | head -n1)
    [[ -n "$shot" ]] && break
    sleep 0.02
  done
  [[ -n "$shot" ]] || die "F12 saved no picture"
  sleep 0.05
  convert "$shot" ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at+1].isspace(): at += 1
    end = at
    while not data[end:end+1].isspace(): end += 1
    fields.append(data[at:end]); at = end
at += 1
width = int(fields[1])
pixels = data[at:]
lit = any(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] != b"\0\0\0"
          for y in range(189, 200) for x in range(width))
sys.exit(0 if lit else 1)'
}

new_match() {
  tap space; sleep 0.6     # New game
  tap 2; sleep 0.3         # two players
  tap n; sleep 2.5         # default names; the landscape, then the banner
  strip_lit || die "no turn banner after setting up a match"
}

new_match
for hold in "${HOLDS[@]}"; do
  seen=0
  for _ in $(seq "$TAPS"); do
    sleep "0.$(printf '%03d' $((RANDOM % 100)))"
    xdotool keydown space sleep "$(awk -v ms="$hold" 'BEGIN { printf "%.3f", ms / 1000 }')" keyup space
    sleep 1.4
    if strip_lit; then
      continue
    fi
    seen=$((seen + 1))
    # Out of the aim with ESC, back at the menu, and a new match.
    xdotool keydown Escape sleep 0.2 keyup Escape
    sleep 0.6
    new_match
  done
  echo "hold ${hold} ms: ${seen} of ${TAPS} taps seen, $((TAPS - seen)) lost ($(( (TAPS - seen) * 100 / TAPS )) %)${KEEP:+ with --keep-taps}"
done
