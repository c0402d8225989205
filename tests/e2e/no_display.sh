#!/usr/bin/env bash
# With no display to open (none named, or one that cannot be opened) the
# game says so on standard error, alone, and ends with status 1 at once,
# where SDL left to itself would run on its offscreen driver, unseen and
# waiting for keys forever. What needs no window works all the same: --help,
# --version and --play FILE --verify.
#   no_display.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"

GAME_DIR="$WORK_DIR/game"
cp -r "$STAGE" "$GAME_DIR" || fail "could not copy the stage $STAGE"

# A display number no X server listens on.
unused=4711
while [[ -e "/tmp/.X11-unix/X$unused" ]]; do unused=$((unused + 1)); done

expected="volmark: no display to show the game on (is DISPLAY set?)"
for case in "no DISPLAY" "DISPLAY=:$unused" "a runtime folder without a compositor"; do
  case "$case" in
    "no DISPLAY") without_display "$GAME_DIR" -- ./volmark ;;
    DISPLAY=*) without_display "$GAME_DIR" "$case" -- ./volmark ;;
    *) mkdir -p "$WORK_DIR/runtime" && chmod 700 "$WORK_DIR/runtime"
       without_display "$GAME_DIR" "XDG_RUNTIME_DIR=$WORK_DIR/runtime" -- ./volmark ;;
  esac
  [[ "$STATUS" -ne 124 ]] || fail "$case: the game still ran after 10 s"
  [[ "$STATUS" -eq 1 ]] || fail "$case: status $STATUS, not 1"
  [[ "$ERR" == "$expected" ]] || fail "$case: standard error is not just \"$expected\""
  [[ ! -s "$GAME_OUT" ]] || fail "$case: the game wrote to standard output"
done
echo "PASS: with no display the game says so and ends with status 1"

# Before anything else: a replay to watch is not even read (one that is no
# replay at all would be refused), and no recording file is left behind.
echo "not a replay" >"$GAME_DIR/junk.vmr"
without_display "$GAME_DIR" -- ./volmark --play junk.vmr
[[ "$STATUS" -eq 1 && "$ERR" == "$expected" ]] ||
  fail "--play FILE without a display: status $STATUS, or more than \"$expected\" said"
without_display "$GAME_DIR" -- ./volmark --record kept.vmr
[[ "$STATUS" -eq 1 && "$ERR" == "$expected" ]] ||
  fail "--record FILE without a display: status $STATUS, or more than \"$expected\" said"
[[ ! -e "$GAME_DIR/kept.vmr" ]] || fail "--record FILE without a display left a file"
echo "PASS: with no display no replay is read and no recording left before the game says so"

without_display "$GAME_DIR" -- ./volmark --help
[[ "$STATUS" -eq 0 ]] && grep -q -- "--play" <<<"$OUT" || fail "--help without a display: status $STATUS"
without_display "$GAME_DIR" -- ./volmark --version
[[ "$STATUS" -eq 0 ]] && grep -q "^volmark " <<<"$OUT" || fail "--version without a display: status $STATUS"
without_display "$GAME_DIR" -- ./volmark --play "$SOURCE_DIR/tests/replays/setup_typed_names.vmr" --verify
[[ "$STATUS" -eq 0 ]] && cat "$GAME_OUT" "$GAME_ERR" | grep -Eq '^replay: [0-9]+ frames? match$' ||
  fail "--play FILE --verify without a display: status $STATUS"
echo "PASS: --help, --version and --play FILE --verify need no display"
