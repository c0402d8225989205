#!/usr/bin/env bash
# A late joiner's catch-up speed, in the page and on the desktop (printed,
# never asserted):
#   tools/measure_catch_up.sh SITE_DIR BUILD_DIR [TURNS] [ROUNDS]
# The desktop program (BUILD_DIR's stage, under Xvfb, pressed by xdotool)
# hosts a match of two through volmark-relay, which serves the site of
# SITE_DIR (make web), and plays TURNS turns (default 8) on its own keys, or
# fewer when a shot decides the match; then, with the match waiting at a
# turn's banner or the result screen, ROUNDS times (default 5)
# a desktop program joins as a watcher (--watch, on an X server of its own)
# and a browser page opens the watch link (headless Chromium), each catching
# up with the whole log at full speed. Each says how many frames it played
# to catch up and how long that took, from the log's first bytes to being
# caught up; the script prints every round and the medians in frames per
# second. Everything talks to 127.0.0.1 only.
set -uo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 SITE_DIR BUILD_DIR [TURNS] [ROUNDS]" >&2; exit 2; }
SITE=$(realpath "$1")
BUILD=$(realpath "$2")
TURNS="${3:-8}"
ROUNDS="${4:-5}"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$ROOT/tests/web/site_session.bash"
require_tools node npm xdotool
require_probe "$BUILD"
CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[[ -x "$CHROMIUM" ]] || fail "no browser at $CHROMIUM"
[[ -f "$SITE/page-session.js" ]] || fail "no site at $SITE (make web)"
install_puppeteer "$BUILD"
private_stage "$BUILD/stage" 1000
NORMAL="$GAME_DIR/data/normal.pal"

"$BUILD/volmark-relay" --port=0 --site="$SITE" >"$WORK_DIR/relay.out" 2>&1 &
stop_on_exit $!
for _ in $(seq 100); do grep -q 'the site at' "$WORK_DIR/relay.out" && break; sleep 0.05; done
RELAY=$(sed -n 's/^volmark-relay: rooms at \(ws:[^ ]*\)$/\1/p' "$WORK_DIR/relay.out")
SITE_URL=$(sed -n 's/^volmark-relay: the site at \(http:[^ ]*\)$/\1/p' "$WORK_DIR/relay.out")
[[ -n "$RELAY" && -n "$SITE_URL" ]] || fail "the relay did not start: $(cat "$WORK_DIR/relay.out")"

start_xvfb
stop_on_exit "$XVFB_PID"
(cd "$GAME_DIR" && exec ./volmark --host --relay="$RELAY" --keep-taps >"$WORK_DIR/host.out" 2>"$WORK_DIR/host.err" </dev/null) &
GAME_PID=$!
stop_on_exit "$GAME_PID"
for _ in $(seq 200); do grep -q 'to watch' "$WORK_DIR/host.out" && break; sleep 0.05; done
WATCH=$(sed -n 's/^volmark: to watch, join with *volmark --watch=\(.*\)$/\1/p' "$WORK_DIR/host.out")
[[ -n "$WATCH" ]] || fail "the host gave no watch code: $(cat "$WORK_DIR/host.out" "$WORK_DIR/host.err")"

wait_for_screen 10 menu "$NORMAL" 0 80 319 92 "plain:10:85:247:New game" || fail "no menu: $VERDICT"
tap space
wait_for_screen 5 setup "$NORMAL" 0 80 319 88 "plain:10:80:247:Input number of players (2-6):" || fail "no setup: $VERDICT"
tap 2
tap n
# Waits for the next turn's banner (0) or the result screen (1), which a
# shot that decides the match brings early.
next_screen() {
  local end=$((SECONDS + 30))
  while ((SECONDS < end)); do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the host's program ended"
    screen_is banner "$NORMAL" 0 190 319 199 "plain:10:190:247:Player $1's turn, press SPACE" && return 0
    screen_is result "$NORMAL" 0 60 319 76 "big:10:65:247:2:1:The winner is.." && return 1
    screen_is result "$NORMAL" 0 60 319 199 "big:52:85:100:3:3:DRAW" "big:52:110:100:3:3:GAME" && return 1
    sleep 0.1
  done
  fail "neither a banner nor the result came: $VERDICT"
}
turn=0
while ((turn < TURNS)) && next_screen $((turn % 2 + 1)); do
  tap space
  sleep 0.$((2 + turn % 5))
  hold space 0.0$((3 + turn % 6))
  turn=$((turn + 1))
done
((turn < TURNS)) || next_screen $((turn % 2 + 1)) || true
echo "the host waits after $turn turns"
desktop_rounds=()
start_xvfb
stop_on_exit "$XVFB_PID"
for round in $(seq "$ROUNDS"); do
  (cd "$GAME_DIR" && exec ./volmark --watch="$WATCH" >"$WORK_DIR/watch.out" 2>"$WORK_DIR/watch.err" </dev/null) &
  watcher=$!
  for _ in $(seq 600); do grep -q 'caught up with' "$WORK_DIR/watch.err" && break; sleep 0.05; done
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  line=$(sed -n 's/^session: caught up with \([0-9]*\) frames in \([0-9.]*\) s.*$/\1 \2/p' "$WORK_DIR/watch.err")
  [[ -n "$line" ]] || fail "the desktop watcher did not catch up: $(cat "$WORK_DIR/watch.err")"
  read -r frames seconds <<<"$line"
  desktop_rounds+=("$(awk -v f="$frames" -v s="$seconds" 'BEGIN { printf "%.0f", f / s }')")
  echo "desktop round $round: $frames frames in $seconds s"
done

page_rounds=()
page_link="$SITE_URL#watch=${WATCH##*#}"
while read -r frames milliseconds; do
  page_rounds+=("$(awk -v f="$frames" -v m="$milliseconds" 'BEGIN { printf "%.0f", f * 1000 / m }')")
  echo "page round ${#page_rounds[@]}: $frames frames in $milliseconds ms"
done < <(NODE_PATH="$MODULES/node_modules" node "$ROOT/tools/measure_catch_up.js" --browser "$CHROMIUM" \
  --url "$page_link" --rounds "$ROUNDS" --work "$WORK_DIR")
((${#page_rounds[@]} == ROUNDS)) || fail "the page's rounds did not all finish"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "catch-up, frames per second (median of $ROUNDS): page $(median "${page_rounds[@]}"), desktop $(median "${desktop_rounds[@]}")"
echo "  page:    ${page_rounds[*]}"
echo "  desktop: ${desktop_rounds[*]}"
