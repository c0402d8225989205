#!/usr/bin/env bash
# A missing data file stops the game with "File not found" and a wait for a
# key that a key press ends, with a non-zero status:
#  - without delay.cfg before the keyboard table and the graphics display are
#    switched on, so the message stands on the text console;
#  - without normal.pal after both are on, so the message stands over the
#    picture and the key still reaches the wait.
# Beside the message, standard error names the file as the game opened it
# and why: "volmark: ./data/FILE: no such file".
#   missing_files.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools
require_probe "$BUILD"

# run_without FILE: a copy of the stage without data/FILE; the game runs in
# it until it waits for a key after its message.
run_without() {
  local copy="$WORK_DIR/stage-without-$1"
  rm -rf "$copy"
  cp -r "$STAGE" "$copy" || fail "cannot copy the stage"
  rm -f "$copy/data/$1"
  start_game "$copy"
  wait_for_window
  wait_for_text "$GAME_ERR" "Hit any key to return to system" 10
  grep -qx "File not found" "$GAME_ERR" || fail "without $1 the message is not \"File not found\""
  grep -qxF "volmark: ./data/$1: no such file" "$GAME_ERR" ||
    fail "without $1 standard error does not say which file and why: $(cat "$GAME_ERR")"
  sleep 0.5  # the game presents within a refresh; give the X server time
}

# The colours on screen, most frequent first.
screen_colours() {
  "$PROBE" colours "$WORK_DIR/$1.xwd" | cut -d' ' -f1 | tr '\n' ' '
}

start_xvfb

run_without delay.cfg
shot no_delay
colours=$(screen_colours no_delay)
# The text console: light grey characters on black, nothing else.
[[ "$colours" == "000000 aaaaaa " ]] ||
  fail "without delay.cfg the screen is not the text console (colours: $colours)"
press_until_end space
[[ "$GAME_STATUS" -ne 0 ]] || fail "without delay.cfg the game ended with status 0"
echo "without delay.cfg: message on the text console, a key ended it with status $GAME_STATUS"

run_without normal.pal
shot no_palette
colours=$(screen_colours no_palette)
# The graphics display in its default colours, the message in bright white.
[[ " $colours" == *" ffffff "* && "$colours" != *"aaaaaa"* ]] ||
  fail "without normal.pal the message is not shown over the picture (colours: $colours)"
keep_png no_palette "$BUILD/e2e_missing_palette.png"
press_until_end space
[[ "$GAME_STATUS" -ne 0 ]] || fail "without normal.pal the game ended with status 0"
echo "without normal.pal: message over the picture, a key ended it with status $GAME_STATUS"
echo "PASS"
