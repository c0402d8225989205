#!/usr/bin/env bash
# The program started in a folder without data/, as a player who runs it
# from elsewhere does: the game stops as it must ("Path not found", its file
# named on standard error), and after the stop standard error says where
# data/ was looked for and that -C DIR names the game's folder. Playing a
# replay back there says the same instead of naming a missing picture.
# Started with -C and the game's folder from the same place, it plays.
#   wrong_folder.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools

PROGRAM="$(cd "$STAGE" && pwd)/volmark"
REPLAY="$(cd "$(dirname "$0")/../replays" && pwd)/match_to_a_winner.vmr"
ELSEWHERE="$WORK_DIR/elsewhere"
mkdir -p "$ELSEWHERE"
HINT="volmark: there is no data folder at $ELSEWHERE/data/; start volmark in the folder that holds data/, or name that folder with -C DIR"

# launch_from FOLDER ARGS...: the program with FOLDER as its working folder.
launch_from() {
  GAME_OUT="$WORK_DIR/game.out"
  GAME_ERR="$WORK_DIR/game.err"
  : >"$GAME_OUT"  # emptied before the start, as start_game does
  : >"$GAME_ERR"
  (cd "$1" && exec "$PROGRAM" "${@:2}" >"$GAME_OUT" 2>"$GAME_ERR" </dev/null) &
  GAME_PID=$!
}

start_xvfb

launch_from "$ELSEWHERE" --window
wait_for_window
wait_for_text "$GAME_ERR" "Hit any key to return to system" 10
printf '%s\n' "volmark: ./data/delay.cfg: no such folder" "Path not found" "Hit any key to return to system" \
  >"$WORK_DIR/expected.err"
cmp -s "$WORK_DIR/expected.err" "$GAME_ERR" || fail "the stop's lines are not as before: $(cat "$GAME_ERR")"
press_until_end space
[[ "$GAME_STATUS" -eq 1 ]] || fail "the stop ended with status $GAME_STATUS, not 1"
echo "$HINT" >>"$WORK_DIR/expected.err"
cmp -s "$WORK_DIR/expected.err" "$GAME_ERR" ||
  fail "after the stop standard error does not say where data/ was looked for: $(diff "$WORK_DIR/expected.err" "$GAME_ERR")"
[[ -z "$(ls -A "$ELSEWHERE")" ]] || fail "the stopped game left files in the folder"
echo "game: stopped with Path not found, then the hint"

status=0
(cd "$ELSEWHERE" && "$PROGRAM" --play "$REPLAY" --verify >"$WORK_DIR/verify.out" 2>"$WORK_DIR/verify.err") ||
  status=$?
[[ $status -eq 1 ]] || fail "--play --verify without data/ ended with status $status, not 1"
[[ "$(cat "$WORK_DIR/verify.err")" == "$HINT" ]] ||
  fail "--play --verify without data/ says other than the hint: $(cat "$WORK_DIR/verify.err")"
echo "replay: the hint instead of a missing picture"

# The way the hint names works: -C and the game's folder, from the same place.
launch_from "$ELSEWHERE" --window -C "$(dirname "$PROGRAM")"
wait_for_window
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "with -C the game did not go on: $(cat "$GAME_ERR")"
[[ ! -s "$GAME_ERR" ]] || fail "with -C the game said: $(cat "$GAME_ERR")"
echo "PASS: without data/ the hint names -C DIR, and -C DIR plays"
