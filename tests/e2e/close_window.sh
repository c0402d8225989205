#!/usr/bin/env bash
# Closing the window in the middle of a match, as a window manager's close
# button does, ends the program at once with status 0.
#   close_window.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools
require_probe "$BUILD"

private_stage "$STAGE" 1000
NORMAL="$GAME_DIR/data/normal.pal"

start_xvfb
start_game "$GAME_DIR"
wait_for_window
window=$(xdotool search --name '^Volmark$' | head -n1)
[[ -n "$window" ]] || fail "no window named Volmark"

# New game with two players of default names, to the first turn's banner.
wait_for_screen 5 menu "$NORMAL" 0 80 319 92 "plain:10:85:247:New game" ||
  fail "the main menu did not show: $VERDICT"
tap space
wait_for_screen 5 setup "$NORMAL" 0 65 319 88 "big:10:65:247:2:1:New game" \
  "plain:10:80:247:Input number of players (2-6):" || fail "the setup dialog did not show: $VERDICT"
tap 2
tap n
wait_for_screen 10 turn "$NORMAL" 0 190 319 199 "plain:10:190:247:Player 1's turn, press SPACE" ||
  fail "the first turn's banner did not show: $VERDICT"

# Leave the banner, so the aim marker is sweeping when the window closes.
tap space
sleep 0.3
close_window "$window"
game_ended 3 || fail "the game still runs 3 s after its window was asked to close"
[[ "$GAME_STATUS" -eq 0 ]] || fail "closing the window ended the game with status $GAME_STATUS, not 0"
echo "PASS: closing the window during a match ended the game with status 0"
