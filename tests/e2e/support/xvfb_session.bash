# Shared by the end-to-end tests (through support/prologue.bash), the browser
# test and the measurements: a private work folder, fail, a private Xvfb, the
# game started in a directory or run without any display, screenshots, and
# clean-up of all of them on every exit. Source it, then call start_xvfb
# where a display is wanted. Only processes started here (or handed to
# stop_on_exit) are ever stopped, by their id.

XVFB_PID=""
GAME_PID=""
GAME_STATUS=""
OTHER_PIDS=()
WORK_DIR="$(mktemp -d)"

fail() {
  echo "FAIL: $*" >&2
  if [[ -n "${GAME_OUT:-}" && -s "$GAME_OUT" ]]; then echo "--- game stdout:" >&2; cat "$GAME_OUT" >&2; fi
  if [[ -n "${GAME_ERR:-}" && -s "$GAME_ERR" ]]; then echo "--- game stderr:" >&2; cat "$GAME_ERR" >&2; fi
  exit 1
}

# stop_on_exit PID: a process of the test's own (a second window, a server),
# stopped on exit before the game and the X server.
stop_on_exit() {
  OTHER_PIDS+=("$1")
}

cleanup() {
  local pid
  for pid in "${OTHER_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
  done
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
  # Emptied before the server starts, not by its redirection in the
  # background: a second server's wait would otherwise read the first one's
  # number.
  : >"$fd_file"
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

# start_game DIR [ARGS...]: runs DIR/volmark with DIR as working directory
# and the given arguments.
start_game() {
  GAME_OUT="$WORK_DIR/game.out"
  GAME_ERR="$WORK_DIR/game.err"
  [[ -x "$1/volmark" ]] || fail "no program at $1/volmark"
  # Emptied here, before the program starts: the redirection below empties
  # them only when the background shell gets to it, and a wait for text that
  # comes first would otherwise find the last game's lines.
  : >"$GAME_OUT"
  : >"$GAME_ERR"
  (cd "$1" && exec ./volmark "${@:2}" >"$GAME_OUT" 2>"$GAME_ERR" </dev/null) &
  GAME_PID=$!
}

wait_for_window() {
  timeout 10 xdotool search --sync --name '^Volmark$' >/dev/null ||
    fail "no window named Volmark appeared within 10 s"
}

# without_display DIR [VAR=VALUE...] -- PROGRAM [ARG...]: runs PROGRAM in DIR
# with no display of any kind in its environment (none named, no Wayland
# socket, no runtime folder, no video driver asked of SDL) but the VAR=VALUE
# given, with nothing on its input, for 10 s at most; its output goes to
# WORK_DIR/out and WORK_DIR/err (which fail shows). Sets STATUS (124 when it
# still ran after the 10 s), OUT and ERR.
without_display() {
  local dir="$1" settings=()
  shift
  while [[ "$1" != "--" ]]; do settings+=("$1"); shift; done
  shift
  GAME_OUT="$WORK_DIR/out"
  GAME_ERR="$WORK_DIR/err"
  (cd "$dir" &&
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
      "${settings[@]}" timeout 10 "$@" >"$GAME_OUT" 2>"$GAME_ERR" </dev/null)
  STATUS=$?
  OUT=$(cat "$GAME_OUT")
  ERR=$(cat "$GAME_ERR")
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

# private_stage STAGE_DIR DELAY: copies the staged game into WORK_DIR/game
# with DELAY as its pacing delay, so a test neither changes the stage nor
# waits at the player's pace; sets GAME_DIR.
private_stage() {
  GAME_DIR="$WORK_DIR/game"
  cp -r "$1" "$GAME_DIR" || fail "could not copy the stage $1"
  printf ' %s \r\n' "$2" >"$GAME_DIR/data/delay.cfg"
}

# f12_screenshot: F12 in the game and the PNG it says it saved, which must be
# there; sets SCREENSHOT to its path.
f12_screenshot() {
  tap F12
  wait_for_text "$GAME_OUT" "Screenshot saved to " 5 || fail "F12 saved no screenshot"
  SCREENSHOT=$(sed -n 's/^Screenshot saved to \(.*\.png\)$/\1/p' "$GAME_OUT" | tail -n1)
  [[ -f "$SCREENSHOT" ]] || fail "the screenshot $SCREENSHOT is not there"
}

# hold KEY SECONDS: a press held that long.
hold() {
  xdotool keydown "$1" && sleep "$2" && xdotool keyup "$1"
}

# screen_is NAME PALETTE X0 Y0 X1 Y1 ITEM...: takes the shot NAME and asks
# the probe whether that part of the picture is exactly the items on colour
# 0; the probe's answer is left in VERDICT.
screen_is() {
  local name="$1"
  shift
  shot "$name"
  VERDICT=$("$PROBE" picture "$WORK_DIR/$name.xwd" "$@")
}

# wait_for_screen SECONDS NAME PALETTE X0 Y0 X1 Y1 ITEM...: screen_is until
# it holds; returns 1 when it does not within the time.
wait_for_screen() {
  local end=$((SECONDS + $1))
  shift
  until screen_is "$@"; do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while the test waited for $1"
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# keep_picture NAME DEST: the game's picture cut out of the shot NAME, as PNG.
keep_picture() {
  local rect
  rect=$("$PROBE" rect "$WORK_DIR/$1.xwd") || return 0
  command -v convert >/dev/null 2>&1 && convert "$WORK_DIR/$1.xwd" -crop "$rect" +repage "$2" 2>/dev/null || true
}

# close_window WINDOW: asks the window to close the way a window manager's
# close button does, with a WM_DELETE_WINDOW message. (The windowclose of
# older xdotool destroys the window instead, which no program survives
# cleanly, and with no window manager under Xvfb nothing else sends it.)
close_window() {
  command -v python3 >/dev/null 2>&1 || fail "python3 is needed to send WM_DELETE_WINDOW"
  python3 - "$1" <<'PY' || fail "could not send WM_DELETE_WINDOW to window $1"
import ctypes
import ctypes.util
import sys

xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent (24 longs).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
event = ClientMessage()
event.type = 33  # ClientMessage
event.window = window
event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.format = 32
event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.data[1] = 0  # CurrentTime
if xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)) == 0:
    sys.exit("XSendEvent failed")
xlib.XFlush(display)
xlib.XCloseDisplay(display)
PY
}
