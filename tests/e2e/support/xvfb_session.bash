# Shared by the real-display tests: a private Xvfb, the game started in a
# directory, screenshots, and clean-up of both on every exit. Source it, then
# call start_xvfb. Only processes started here are ever stopped, by their id.

XVFB_PID=""
GAME_PID=""
GAME_STATUS=""
WORK_DIR="$(mktemp -d)"

fail() {
  echo "FAIL: $*" >&2
  if [[ -n "${GAME_OUT:-}" && -s "$GAME_OUT" ]]; then echo "--- game stdout:" >&2; cat "$GAME_OUT" >&2; fi
  if [[ -n "${GAME_ERR:-}" && -s "$GAME_ERR" ]]; then echo "--- game stderr:" >&2; cat "$GAME_ERR" >&2; fi
  exit 1
}

cleanup() {
  if [[ -n "$GAME_PID" ]] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill "$GAME_PID" 2>/dev/null
    sleep 0.2
    kill -9 "$GAME_PID" 2>/dev/null
  fi
  if [[ -n "$XVFB_PID" ]] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$WORK_DIR"
}
trap cleanup EXIT

# require_probe BUILD_DIR: sets PROBE to the screenshot probe built there.
require_probe() {
  PROBE="$1/xwd_probe"
  [[ -x "$PROBE" ]] || fail "no screenshot probe at $PROBE"
}

require_tools() {
  local tool
  for tool in Xvfb xdotool xwd "$@"; do
    command -v "$tool" >/dev/null 2>&1 ||
      fail "$tool is missing; scripts/install-deps installs xvfb, xdotool and x11-apps"
  done
}

# A new X server on a display number it picks itself (-displayfd), at the
# depth the game's colours need.
start_xvfb() {
  local fd_file="$WORK_DIR/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>"$WORK_DIR/xvfb.log" &
  XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [[ -s "$fd_file" ]] && break
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK_DIR/xvfb.log")"
    sleep 0.05
  done
  [[ -s "$fd_file" ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$fd_file")"
}

# start_game DIR: runs DIR/volmark with DIR as working directory.
start_game() {
  GAME_OUT="$WORK_DIR/game.out"
  GAME_ERR="$WORK_DIR/game.err"
  [[ -x "$1/volmark" ]] || fail "no program at $1/volmark"
  (cd "$1" && exec ./volmark >"$GAME_OUT" 2>"$GAME_ERR" </dev/null) &
  GAME_PID=$!
}

wait_for_window() {
  timeout 10 xdotool search --sync --name '^Volmark$' >/dev/null ||
    fail "no window named Volmark appeared within 10 s"
}

# wait_for_text FILE TEXT SECONDS
wait_for_text() {
  local i
  for i in $(seq $(($3 * 20))); do
    grep -qF "$2" "$1" 2>/dev/null && return 0
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.05
  done
  grep -qF "$2" "$1" 2>/dev/null || fail "\"$2\" did not appear in $(basename "$1")"
}

# game_ended SECONDS: waits for the game to end and sets GAME_STATUS;
# returns 1 if it still runs after that time.
game_ended() {
  local i
  for i in $(seq $(($1 * 20))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      GAME_STATUS=$?
      GAME_PID=""
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# tap KEY: a press held for 0.1 s, as a person types. (`xdotool key` sends
# the release right after the press; both can reach the key table in one
# event pump, and the game, which only sees the table's present state, would
# rightly miss it.)
tap() {
  xdotool keydown "$1" && sleep 0.1 && xdotool keyup "$1"
}

# press_until_end KEY: taps the key (once a second, in case the game was not
# yet waiting) until the game ends; sets GAME_STATUS.
press_until_end() {
  local i
  for i in 1 2 3 4 5; do
    tap "$1"
    game_ended 1 && return 0
  done
  fail "the game did not end after pressing $1"
}

# shot NAME: grabs the whole screen into WORK_DIR/NAME.xwd.
shot() {
  xwd -root -silent >"$WORK_DIR/$1.xwd" || fail "xwd could not grab the screen"
}

# keep_png NAME DEST: converts a shot to PNG for a person to look at.
keep_png() {
  command -v convert >/dev/null 2>&1 && convert "$WORK_DIR/$1.xwd" "$2" 2>/dev/null || true
}
