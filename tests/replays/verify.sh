#!/usr/bin/env bash
# Plays a recorded session back on the program without a window and checks
# every frame against the recording:
#   verify.sh PROGRAM DATA_DIR REPLAY
# The program runs in a temporary folder holding a copy of DATA_DIR, as a
# player's game folder would.
set -euo pipefail
program=$(realpath "$1")
data=$(realpath "$2")
replay=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$data" "$work/data"
cd "$work"
status=0
output=$("$program" --play "$replay" --verify 2>&1) || status=$?
echo "$output"
if [ "$status" -ne 0 ]; then
    echo "verify: $(basename "$replay") ended with status $status" >&2
    exit 1
fi
if ! grep -Eq '^replay: [0-9]+ frames? match$' <<<"$output"; then
    echo "verify: no verdict line for $(basename "$replay")" >&2
    exit 1
fi
# Playback saves only in its private copy: the folder's own settings stay.
cmp -s "$data/options.cfg" data/options.cfg && cmp -s "$data/delay.cfg" data/delay.cfg
