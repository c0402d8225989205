#!/usr/bin/env bash
# The replay options' usage errors end the program with status 2 before any
# window opens (no display is needed to see them), and a replay that cannot
# be played ends it with status 1 and one line, also before any window.
#   command_line.sh PROGRAM REPLAY RECORD_REPLAY_TOOL
set -uo pipefail
program=$(realpath "$1")
replay=$(realpath "$2")
tool=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=none-at-all
failures=0

expect() {  # expect STATUS TEXT ARGUMENT...
    local want=$1 text=$2
    shift 2
    local output status=0
    output=$("$program" "$@" 2>&1) || status=$?
    if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$output"; then
        echo "volmark $*: status $status, said:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

expect 2 "'--fast' needs --play" --fast
expect 2 "'--verify' needs --play" --verify
expect 2 "'--verify' needs --play" --record x.vmr --verify
expect 2 "'--record' and '--play' exclude each other" --record x.vmr --play "$replay"
expect 2 "option '--play' requires an argument" --play
expect 2 "invalid argument '' for '--record'" --record=
expect 1 "replay: cannot read nothing.vmr" --play nothing.vmr --verify
printf 'not a replay' >bad.vmr
expect 1 "replay: bad.vmr is not a replay file" --play bad.vmr --verify
# With no data folder the replay's pictures cannot be found: the program
# says where it looked for data/ and that -C names the game's folder.
expect 1 "volmark: there is no data folder at $work/data/; start volmark in the folder that holds data/, or name that folder with -C DIR" \
    --play "$replay" --verify
[ ! -e x.vmr ] || { echo "a refused --record made its file"; failures=$((failures + 1)); }
# A recording never replaces a file: an existing FILE is a usage error, told
# before any window would open, and the file keeps its bytes.
printf 'keep me' >kept.vmr
expect 2 "volmark: 'kept.vmr' exists already; --record never writes over a file" --record kept.vmr
expect 2 "'kept.vmr' exists already" --rec=kept.vmr
[ "$(cat kept.vmr)" = "keep me" ] || { echo "a refused --record changed the file"; failures=$((failures + 1)); }
# The file is made before the window; when none can open, it goes again.
expect 1 "volmark: cannot start SDL: " --record new.vmr
[ ! -e new.vmr ] || { echo "a recording that never started left its file"; failures=$((failures + 1)); }
# -C: the replay is found from here, the data in the folder named.
mkdir game && cp -R "$(dirname "$program")/data" game/data && cp "$replay" here.vmr
expect 0 "frames match" --play here.vmr --verify -C game
expect 0 "frames match" --directory="$work/game" --pl="$work/here.vmr" --verify
expect 1 "volmark: cannot change to the folder 'nowhere'" -C nowhere --play here.vmr --verify
# A replay recorded by another version plays on, after a line that says so.
"$tool" --program "volmark 0.9" "$replay" older.vmr
expect 0 "replay: recorded by volmark 0.9, this is volmark " --play older.vmr --verify -C game
expect 0 "frames match" --play older.vmr --verify -C game
exit $((failures > 0))
