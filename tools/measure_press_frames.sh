#!/usr/bin/env bash
# How soon a press takes effect in the game of the program that leads a
# match played together, beside a program playing alone (printed, never
# asserted):
#   tools/measure_press_frames.sh [STAGE_DIR] [BUILD_DIR] [PRESSES] [DELAY_MS...]
# STAGE_DIR is the staged game (default build/stage, copied, never changed),
# BUILD_DIR the build with volmark-relay, record_replay and xwd_probe
# (default build), PRESSES the presses of each run (default 20), DELAY_MS the
# relay's delays each way to try (default 0 50).
#
# Each run starts programs under private X servers as the end-to-end tests
# do (the game at its shipped pace, --keep-taps as there), and xdotool
# presses on the one that is measured:
#  - alone: `volmark --record FILE`, no network;
#  - for each delay: volmark-relay --delay=MS on 127.0.0.1, the measured
#    program `volmark --host --relay=URL --record FILE` (it leads from the
#    start), and a second one joined with --join that presses nothing.
# Two scenes, each press made once the last one's effect is on the screen:
#  - menu: Down and Up by turns in the main menu, which shows a picture only
#    when the highlight moves;
#  - banner: SPACE at the first turn's banner, whose marker is animated a
#    picture each 0.1 s, of a match begun for it (two players, no names)
#    and abandoned with ESC at the aim.
# From the measured program's own log (`record_replay --list`), for each
# press record (Up 72 and Down 80 in the menu, the first SPACE 57 after the
# setup dialog's typed keys at the banner): the frame records up to and
# including the first one unlike those before the press (the last one in
# the menu, the marker's six at the banner), 1 when the next picture the
# game shows is already the press's effect; in the menu also the log's
# time between the two, in microseconds, and the time from xdotool's press
# to the first grab of the screen that shows it, in milliseconds. Printed:
# the median and the maximum of each for each run, and the presses found.
# For comparison, at each delay (as "asking" ... "lead"): presses on the
# program that does not lead, Down on the joined one and Up on the host by
# turns, each of which must first take the lead, timed on the screen only
# (their key records are written once the lead has come).
# KEEP_LOGS=DIR keeps the measured logs there; KEEP_DELAYS=1 prints every
# press's figures. Everything talks to 127.0.0.1 only.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STAGE="${1:-$ROOT/build/stage}"
BUILD="${2:-$ROOT/build}"
PRESSES="${3:-20}"
shift $(($# < 3 ? $# : 3))
DELAYS=("$@")
((${#DELAYS[@]})) || DELAYS=(0 50)
[[ "$PRESSES" =~ ^[0-9]+$ ]] || { echo "PRESSES must be a number: $PRESSES" >&2; exit 2; }
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$ROOT/tests/e2e/support/together.bash"
require_tools
require_probe "$BUILD"
for program in "$STAGE/volmark" "$BUILD/volmark-relay" "$BUILD/record_replay"; do
  [[ -x "$program" ]] || fail "no $program; build it first"
done
NORMAL="$STAGE/data/normal.pal"

# stop WHO: ends WHO's program, by its id, and waits for it.
stop() {
  alive "$1" && kill "${PIDS[$1]}" 2>/dev/null
  wait "${PIDS[$1]}" 2>/dev/null
}

# taps WHO: PRESSES (made even) taps of Down and Up by turns in WHO's main
# menu, each once the last one's highlight shows; then the log is given a
# moment to take the last frame. Beside the log, each tap's time from just
# before xdotool's press to the first grab of the screen with the highlight
# moved, in milliseconds, goes to WORK_DIR/WHO.screen (a grab takes some
# 40 ms, so this is an upper bound at that resolution; it is the player's
# view, through the X server, where the log's time starts in the game).
taps() {
  local i key lit
  wait_until 20 "$1's menu" menu_up "$1" 1
  : >"$WORK_DIR/$1.screen"
  # An even count, so that New game is lit at the end.
  for ((i = 0; i < PRESSES + PRESSES % 2; i++)); do
    key=Down lit=2
    ((i % 2)) && key=Up lit=1
    timed_press "$1" "$key" "$lit" "$WORK_DIR/$1.screen"
    # Presses at no fixed phase of the game's loop.
    sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
  done
  sleep 0.5
}

# timed_press WHO KEY ITEM FILE: KEY held on WHO's program until its menu
# shows ITEM lit (made again when it did not in 3 s), then released; the
# milliseconds from before the press to the grab that showed it go to FILE.
timed_press() {
  local try start end
  for try in 1 2 3 4; do
    ((try < 4)) || { say_all; fail "$1's $2 did not come: ${VERDICT:-}"; }
    start=$EPOCHREALTIME
    on "$1" xdotool keydown "$2"
    end=$((SECONDS + 3))
    until menu_up "$1" "$3"; do ((SECONDS < end)) || break; done
    end=$EPOCHREALTIME
    sleep 0.1
    on "$1" xdotool keyup "$2"
    menu_up "$1" "$3" && break
  done
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.0f\n", (b - a) * 1000}' >>"$4"
}

# handovers HOST GUEST: for comparison, presses that must first take the
# lead: Down on the guest, then Up on the host, PRESSES in all, each on the
# screen of the program pressed. Prints the screen's figures.
handovers() {
  : >"$WORK_DIR/$1.handover"
  wait_until 20 "$2's menu" menu_up "$2" 1
  local i
  for ((i = 0; i < PRESSES + PRESSES % 2; i += 2)); do
    timed_press "$2" Down 2 "$WORK_DIR/$1.handover"
    sleep 0.3
    timed_press "$1" Up 1 "$WORK_DIR/$1.handover"
    sleep 0.3
  done
  printf '%-20s %-6s %2d presses:' "$3" "lead" "$(wc -l <"$WORK_DIR/$1.handover")"
  stats "screen ms" "$WORK_DIR/$1.handover"
  echo
}

# banners WHO: PRESSES matches begun from WHO's main menu (New game, two
# players, no names typed), SPACE tapped at the first turn's banner once it
# has shown all its marker's frames, ESC then abandoning the match.
banners() {
  local i
  for ((i = 0; i < PRESSES; i++)); do
    wait_until 20 "$1's menu" menu_up "$1" 1
    on "$1" tap space
    wait_until 10 "$1's setup dialog" on "$1" screen_is setup "$NORMAL" 0 0 319 88 "${HEADER[@]}" \
      "big:10:65:247:2:1:New game" "plain:10:80:247:Input number of players (2-6):"
    on "$1" tap 2
    on "$1" tap n
    wait_until 20 "$1's turn banner" banner_on "$1"
    # The marker's six frames take 0.6 s at the shipped pace.
    sleep "0.$((6 + RANDOM % 4))$((RANDOM % 10))"
    on "$1" tap space
    wait_until 10 "$1's aim" aim_on "$1"
    on "$1" tap Escape
  done
  wait_until 20 "$1's menu" menu_up "$1" 1
  sleep 0.5
}
banner_on() {
  local player
  for player in 1 2; do
    on "$1" screen_is "banner_$1" "$NORMAL" 0 190 319 199 "plain:10:190:247:Player $player's turn, press SPACE" &&
      return 0
  done
  return 1
}
# The aim has begun once the banner's strip is cleared.
aim_on() { on "$1" screen_is "aim_$1" "$NORMAL" 0 190 319 199; }

# delays SCENE LOG: one line per press of the scene, "FRAMES MICROSECONDS",
# from the press to the first frame unlike those shown before it: in the
# menu (SCENE menu, Up and Down) unlike the last one, at the banner
# (SCENE banner: the first SPACE after the setup dialog's typed keys) unlike
# the last six, the marker's whole cycle. The first PRESSES (made even) of
# each: the presses of the comparison below come later in the log.
delays() {
  "$BUILD/record_replay" --list "$2" | awk -v scene="$1" -v most="$((PRESSES + PRESSES % 2))" '
    $3 == "frame" {
      if (pressed && !($4 in before)) {
        printf "%d %d\n", frames + 1, ($2 - at) * 1e6 + 0.5
        pressed = 0
      } else if (pressed) {
        frames++
      }
      shown[count++ % 6] = $4
    }
    $3 == "typed" { typed = 1 }
    $3 == "key" && !pressed && (scene == "menu" ? $4 == 72 || $4 == 80 : typed && $4 == 57) && taken < most {
      pressed = 1; taken++; typed = 0; frames = 0; at = $2
      split("", before)
      for (i = 1; i <= (scene == "menu" ? 1 : 6); i++) before[shown[(count - i) % 6]] = 1
    }'
}

# stats UNIT FILE: the median and the maximum of a column of numbers.
stats() {
  sort -n "$2" | awk -v unit="$1" '{v[NR] = $1} END {printf " %s median %s, max %s;", unit, v[int((NR + 1) / 2)], v[NR]}'
}

# summary NAME SCENE WHO: the figures of WHO's log for SCENE: the frames
# and, in the menu, the log's time and the screen's. (At the banner the
# log's time says nothing of the press: the game goes on only once SPACE is
# released, and a second later.)
summary() {
  local file="$WORK_DIR/$3-$2.delays" count
  delays "$2" "$WORK_DIR/$3.vmr" >"$file"
  count=$(wc -l <"$file")
  ((count > 0)) || { say_all; fail "$1: no press found in its log"; }
  printf '%-20s %-6s %2d presses:' "$1" "$2" "$count"
  cut -d' ' -f1 "$file" >"$file.frames"
  stats frames "$file.frames"
  if [[ "$2" == menu ]]; then
    cut -d' ' -f2 "$file" >"$file.us"
    stats "log us" "$file.us"
    stats "screen ms" "$WORK_DIR/$3.screen"
  fi
  echo
  [[ -n "${KEEP_DELAYS:-}" ]] && paste -d' ' "$file" <(if [[ "$2" == menu ]]; then cat "$WORK_DIR/$3.screen"; fi) | sed "s/^/  /"
  return 0
}

# measure WHO: both scenes on WHO's program; report WHO NAME: its log's
# figures.
measure() {
  taps "$1"
  banners "$1"
}
report() {
  summary "$2" menu "$1"
  summary "$2" banner "$1"
  [[ -n "${KEEP_LOGS:-}" ]] && cp "$WORK_DIR/$1.vmr" "$KEEP_LOGS/"
  return 0
}

cp -r "$STAGE" "$WORK_DIR/alone" || fail "could not copy the stage $STAGE"
start_program alone --record "$WORK_DIR/alone.vmr"
measure alone
stop alone
report alone alone

for delay in "${DELAYS[@]}"; do
  host="host$delay" guest="guest$delay"
  cp -r "$STAGE" "$WORK_DIR/$host" && cp -r "$STAGE" "$WORK_DIR/$guest" || fail "could not copy the stage"
  : >"$WORK_DIR/relay$delay.out"
  "$BUILD/volmark-relay" --port=0 --delay="$delay" >"$WORK_DIR/relay$delay.out" 2>"$WORK_DIR/relay$delay.err" &
  relay=$!
  stop_on_exit "$relay"
  for _ in $(seq 100); do grep -q 'rooms at' "$WORK_DIR/relay$delay.out" && break; sleep 0.05; done
  url=$(sed -n 's/^volmark-relay: rooms at \(ws:[^ ]*\)$/\1/p' "$WORK_DIR/relay$delay.out")
  [[ "$url" == ws://127.0.0.1:* ]] || fail "the relay did not say where it listens: $(cat "$WORK_DIR/relay$delay.err")"
  start_program "$host" --host --relay="$url" --record "$WORK_DIR/$host.vmr"
  for _ in $(seq 200); do grep -q 'to watch' "$WORK_DIR/$host.out" && break; sleep 0.05; done
  play=$(sed -n 's/^volmark: to play, join with *volmark --join=\(.*\)$/\1/p' "$WORK_DIR/$host.out")
  [[ "$play" == "$url#"* ]] || { say_all; fail "the host gave no code: $(cat "$WORK_DIR/$host.out")"; }
  start_program "$guest" --join="$play"
  wait_until 20 "the guest's menu" menu_up "$guest" 1
  measure "$host"
  handovers "$host" "$guest" "asking, relay $delay ms"
  stop "$guest"
  stop "$host"
  kill "$relay" 2>/dev/null
  wait "$relay" 2>/dev/null
  # The session's log is whole once its program has ended.
  report "$host" "leader, relay $delay ms"
done
