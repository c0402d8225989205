#!/usr/bin/env bash
# The stop's reason for a player who started the game from the desktop's
# menu: with --from-menu (the desktop entry's option), a fatal stop over a
# settings file is followed, once the window has gone, by a message box
# titled "Volmark stopped" (ended by Return, or by its close button); the
# program ends with status 1 after it. The same stop without the option
# (from a terminal, as the tests run it) ends at the key with no box at all.
# Standard error gets the stop's lines alike either way.
#   stop_box.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools python3

BOX_TITLE='Volmark stopped'
private_stage "$STAGE" 10000
printf 'fast\r\n' >"$GAME_DIR/data/delay.cfg"
EXPECTED_ERR="volmark: ./data/delay.cfg: item 1 is no number: \"fast\"
Bad number in settings file
Hit any key to return to system"

# stop_game ARGS...: starts the game, which stops over delay.cfg at once.
stop_game() {
  start_game "$GAME_DIR" --window "$@"
  wait_for_window
  wait_for_text "$GAME_ERR" "Hit any key to return to system" 10
}

# box_window: the window titled as the box is, if there is one. (SDL names
# the box in UTF-8 alone, which `xdotool search --name` does not read, so
# every window's name is asked.)
box_window() {
  local window
  for window in $(xdotool search --classname '.*' 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == "$BOX_TITLE" ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# the_box_shows: waits for the message box and leaves its window in BOX.
the_box_shows() {
  local i
  BOX=""
  for i in $(seq 200); do
    BOX=$(box_window) && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended with no message box"
    sleep 0.05
  done
  [[ -n "$BOX" ]] || fail "no message box titled '$BOX_TITLE' appeared"
  kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended while its box should show"
  xdotool search --name '^Volmark$' >/dev/null 2>&1 && fail "the game's window is still open beside the box"
  return 0
}

start_xvfb

# --- With the option, a key at the stop: the box, ended by Return.
stop_game --from-menu
tap space
the_box_shows
sleep 0.3
shot box
keep_png box "$BUILD/e2e_stop_box.png"
# With no window manager under Xvfb, the box has the keyboard once it is
# given the focus, as a desktop gives a new dialog.
xdotool windowfocus "$BOX" && sleep 0.2 && tap Return
game_ended 5 || fail "Return did not close the box"
[[ "$GAME_STATUS" -eq 1 ]] || fail "after the box the program ended with status $GAME_STATUS, not 1"
[[ "$(cat "$GAME_ERR")" == "$EXPECTED_ERR" ]] || fail "standard error changed with the box: $(cat "$GAME_ERR")"
echo "--from-menu: a box after the stop's key, Return closed it, status 1"

# --- With the option, the window closed at the stop: the reason is kept,
# and the box comes all the same; its close button ends it.
stop_game --from-menu
close_window "$(xdotool search --name '^Volmark$' | head -n1)"
the_box_shows
close_window "$BOX"
game_ended 5 || fail "the close button did not close the box"
[[ "$GAME_STATUS" -eq 1 ]] || fail "after the box the program ended with status $GAME_STATUS, not 1"
echo "--from-menu: a box after the window was closed at the stop, status 1"

# --- Without the option: the key ends the program, and nothing modal shows.
stop_game
tap space
game_ended 5 || fail "without --from-menu the program did not end at the key"
[[ "$GAME_STATUS" -eq 1 ]] || fail "without --from-menu the stop ended with status $GAME_STATUS, not 1"
box_window >/dev/null && fail "a box showed without --from-menu"
[[ "$(cat "$GAME_ERR")" == "$EXPECTED_ERR" ]] || fail "standard error without the option: $(cat "$GAME_ERR")"
echo "PASS: the box shows only with --from-menu"
