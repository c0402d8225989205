#!/usr/bin/env bash
# With no display to open (none named, or one that cannot be opened) the
# game says so on standard error, alone, and ends with status 1 at once,
# where SDL left to itself would run on its offscreen driver, unseen and
# waiting for keys forever. What needs no window works all the same: --help,
# --version and --play FILE --verify.
#   no_display.sh STAGE_DIR BUILD_DIR
set -uo pipefail
STAGE="$1"
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
WORK_DIR="$(mktemp -d)"
trap 'rm -rf "$WORK_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  for stream in out err; do
    [[ -s "$WORK_DIR/$stream" ]] && { echo "--- std$stream:" >&2; cat "$WORK_DIR/$stream" >&2; }
  done
  exit 1
}

cp -r "$STAGE" "$WORK_DIR/game" || fail "could not copy the stage $STAGE"

# without_display [VAR=VALUE...] -- ARGS...: runs the game in its folder with
# no display of any kind in its environment (and none asked of SDL), for 10 s
# at most; sets STATUS.
without_display() {
  local settings=()
  while [[ "$1" != "--" ]]; do settings+=("$1"); shift; done
  shift
  (cd "$WORK_DIR/game" &&
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
      "${settings[@]}" timeout 10 ./volmark "$@" >"$WORK_DIR/out" 2>"$WORK_DIR/err" </dev/null)
  STATUS=$?
}

# A display number no X server listens on.
unused=4711
while [[ -e "/tmp/.X11-unix/X$unused" ]]; do unused=$((unused + 1)); done

expected="volmark: no display to show the game on (is DISPLAY set?)"
for case in "no DISPLAY" "DISPLAY=:$unused" "a runtime folder without a compositor"; do
  case "$case" in
    "no DISPLAY") without_display -- ;;
    DISPLAY=*) without_display "$case" -- ;;
    *) mkdir -p "$WORK_DIR/runtime" && chmod 700 "$WORK_DIR/runtime"
       without_display "XDG_RUNTIME_DIR=$WORK_DIR/runtime" -- ;;
  esac
  [[ "$STATUS" -ne 124 ]] || fail "$case: the game still ran after 10 s"
  [[ "$STATUS" -eq 1 ]] || fail "$case: status $STATUS, not 1"
  [[ "$(cat "$WORK_DIR/err")" == "$expected" ]] || fail "$case: standard error is not just \"$expected\""
  [[ ! -s "$WORK_DIR/out" ]] || fail "$case: the game wrote to standard output"
done
echo "PASS: with no display the game says so and ends with status 1"

# Before anything else: a replay to watch is not even read (one that is no
# replay at all would be refused), and no recording file is left behind.
echo "not a replay" >"$WORK_DIR/game/junk.vmr"
without_display -- --play junk.vmr
[[ "$STATUS" -eq 1 && "$(cat "$WORK_DIR/err")" == "$expected" ]] ||
  fail "--play FILE without a display: status $STATUS, or more than \"$expected\" said"
without_display -- --record kept.vmr
[[ "$STATUS" -eq 1 && "$(cat "$WORK_DIR/err")" == "$expected" ]] ||
  fail "--record FILE without a display: status $STATUS, or more than \"$expected\" said"
[[ ! -e "$WORK_DIR/game/kept.vmr" ]] || fail "--record FILE without a display left a file"
echo "PASS: with no display no replay is read and no recording left before the game says so"

without_display -- --help
[[ "$STATUS" -eq 0 ]] && grep -q -- "--play" "$WORK_DIR/out" || fail "--help without a display: status $STATUS"
without_display -- --version
[[ "$STATUS" -eq 0 ]] && grep -q "^volmark " "$WORK_DIR/out" || fail "--version without a display: status $STATUS"
without_display -- --play "$SOURCE_DIR/tests/replays/setup_typed_names.vmr" --verify
[[ "$STATUS" -eq 0 ]] && cat "$WORK_DIR/out" "$WORK_DIR/err" | grep -Eq '^replay: [0-9]+ frames? match$' ||
  fail "--play FILE --verify without a display: status $STATUS"
echo "PASS: --help, --version and --play FILE --verify need no display"
