#!/usr/bin/env bash
# The real program's command line, with no display at all (no DISPLAY, no
# WAYLAND_DISPLAY, no SDL_VIDEODRIVER, no XDG_RUNTIME_DIR) and in an empty
# folder: --help and --version answer on standard output with status 0, and
# every usage error exits 2 with the usage on standard error and nothing
# else there, before SDL is touched. Had the program started SDL, it would
# have complained about the missing display or runtime folder, failed with
# status 1, or started the game and stopped at "Path not found" waiting for
# a key until the timeout.
#   command_line.sh STAGE_DIR BUILD_DIR   (--version must give the project's version from BUILD_DIR)
source "$(dirname "$0")/support/prologue.bash" "$@"
PROGRAM="$STAGE/volmark"
[[ -x "$PROGRAM" ]] || fail "no program at $PROGRAM"

# run ARGS...: the program without any display, in the empty work folder;
# sets STATUS, OUT and ERR.
run() {
  without_display "$WORK_DIR" -- "$PROGRAM" "$@"
}

run --help
[[ $STATUS -eq 0 ]] || fail "--help exits with $STATUS"
[[ -z "$ERR" ]] || fail "--help writes to standard error: $ERR"
[[ "$OUT" == "Usage: volmark [OPTION]..."* ]] || fail "--help prints no usage: $OUT"

run --version
[[ $STATUS -eq 0 ]] || fail "--version exits with $STATUS"
[[ -z "$ERR" ]] || fail "--version writes to standard error: $ERR"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[[ -n "$VERSION" && "$OUT" == "volmark $VERSION" ]] || fail "--version prints '$OUT', not the project's 'volmark $VERSION'"

# expect_usage_error MESSAGE ARGS...
expect_usage_error() {
  local message="$1"
  shift
  run "$@"
  [[ $STATUS -eq 2 ]] || fail "'$*' exits with $STATUS, not 2 (stderr: $ERR)"
  [[ -z "$OUT" ]] || fail "'$*' writes to standard output: $OUT"
  [[ "$ERR" == "volmark: $message"$'\n'"Try 'volmark --help' for more information." ]] ||
    fail "'$*' writes other than its message and where the help is to standard error: $ERR"
}

expect_usage_error "unrecognized option '--bogus'" --bogus
expect_usage_error "option '--scale' requires an argument" --window --scale
expect_usage_error "invalid argument 'blurry' for '--scale': must be even, sharp or integer" \
  --scale=blurry
expect_usage_error "unexpected argument 'data'" data
# An existing file for --record is refused the same way, and left as it was.
printf 'mine' >"$WORK_DIR/taken.vmr"
expect_usage_error "'taken.vmr' exists already; --record never writes over a file" --record taken.vmr
[[ "$(cat "$WORK_DIR/taken.vmr")" == mine ]] || fail "a refused --record changed the file"
rm -f "$WORK_DIR/taken.vmr"

[[ -z "$(ls -A "$WORK_DIR" | grep -v -x -e out -e err)" ]] || fail "the program left files behind"
echo "command_line: ok"
