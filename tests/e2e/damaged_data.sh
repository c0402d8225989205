#!/usr/bin/env bash
# Damaged data files in the real program: each case starts the game in a
# copy of the stage with one file damaged, plays from the main menu into a
# match where the damage is only read there, and expects its one-line
# message on standard error, then "Hit any key to return to system", a key
# ending it with status 1, and the data directory left byte for byte as it
# was.
#   damaged_data.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools
require_probe "$BUILD"

HEADER=("big:19:6:100:5:5:Volmark" "plain:19:50:247:v1.0 alpha by pale_Quorn")

# damaged_copy NAME: a copy of the stage in WORK_DIR/NAME with a small delay,
# so the animations before the match go by quickly; sets GAME_DIR.
damaged_copy() {
  GAME_DIR="$WORK_DIR/$1"
  cp -r "$STAGE" "$GAME_DIR" || fail "could not copy the stage $STAGE"
  printf ' 1000 \r\n' >"$GAME_DIR/data/delay.cfg"
}

# New game with two default players: the match then loads the files.
into_a_match() {
  wait_for_window
  sleep 0.5
  tap space
  wait_for_screen 5 setup "$GAME_DIR/data/normal.pal" 0 0 319 78 "${HEADER[@]}" "big:10:65:247:2:1:New game" ||
    fail "$CASE: the setup dialog did not show: $VERDICT"
  tap 2
  tap n
}

# expect_stop MESSAGE: the message and the prompt on standard error, a key
# ends the program with status 1, and no data file changed.
expect_stop() {
  wait_for_text "$GAME_ERR" "Hit any key to return to system" 10
  grep -qxF "$1" "$GAME_ERR" || fail "$CASE: the message is not \"$1\""
  press_until_end space
  [[ "$GAME_STATUS" -eq 1 ]] || fail "$CASE: ended with status $GAME_STATUS, not 1"
  diff -r "$WORK_DIR/$CASE.before" "$GAME_DIR/data" >/dev/null || fail "$CASE: a data file changed"
  echo "$CASE: \"$1\", then a key ended it with status 1"
  GAME_PID=""
}

# run_case NAME MESSAGE IN_MATCH: starts the copy prepared for NAME.
run_case() {
  CASE="$1"
  cp -r "$GAME_DIR/data" "$WORK_DIR/$CASE.before"
  start_game "$GAME_DIR"
  [[ "$3" == match ]] && into_a_match
  expect_stop "$2"
}

start_xvfb

damaged_copy guns_halved
head -c 123 "$STAGE/data/1.gfx" >"$GAME_DIR/data/1.gfx"
run_case guns_halved "Subscript out of range" match

# Width -4096 by 64 rows: a size that 16 bits cannot count.
damaged_copy tile_negative_width
printf '\x00\x80' | dd of="$GAME_DIR/data/GRASS.PUT" bs=1 seek=7 conv=notrunc status=none
run_case tile_negative_width "Bad image file" match

# Height -1: the image walk steps back out of the front of the bank.
damaged_copy tile_negative_height
printf '\xff\xff' | dd of="$GAME_DIR/data/GRASS.PUT" bs=1 seek=9 conv=notrunc status=none
run_case tile_negative_height "Subscript out of range" match

damaged_copy options_abc
printf ' abc , 150 , 133 ,GRASS.PUT, 40 , 159 \r\n' >"$GAME_DIR/data/options.cfg"
run_case options_abc "Bad number in settings file" match

damaged_copy delay_empty
: >"$GAME_DIR/data/delay.cfg"
run_case delay_empty "Input past end of file" start-up
echo "PASS"
