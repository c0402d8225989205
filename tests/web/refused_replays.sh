#!/usr/bin/env bash
# Replays that cannot be played are refused by the browser build's checker
# with the desktop program's words and status:
#   refused_replays.sh PROGRAM VERIFIER_JS DATA_DIR FIXTURE
# From FIXTURE (a good recording) it makes a missing file, a file that is no
# replay, one with a damaged record, one cut short in its header, and one
# recorded over other data, then has same_verdict.sh --broken compare them.
set -euo pipefail
here=$(dirname "$0")
source "$here/browser_build.bash"
need_browser_build "$2"
program=$1 verifier=$2 data=$(realpath "$3") fixture=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$(stat -c %s "$fixture")
printf 'options.cfg\r\n' >"$work/not_a_replay.vmr"
cp "$fixture" "$work/damaged_record.vmr"
# One byte in the middle of the records, inverted.
middle=$((size / 2))
byte=$(od -An -tu1 -j "$middle" -N1 "$fixture" | tr -d ' ')
printf "$(printf '\\%03o' $((255 - byte)))" |
    dd of="$work/damaged_record.vmr" bs=1 seek="$middle" conv=notrunc status=none
head -c 40 "$fixture" >"$work/cut_in_header.vmr"
# The recording's data differs from the folder it is played in.
mkdir -p "$work/other"
cp -R "$data" "$work/other/data"
printf 'x' >>"$work/other/data/normal.pal"
"$here/same_verdict.sh" --broken "$program" "$verifier" "$work/other/data" "$fixture"
"$here/same_verdict.sh" --broken "$program" "$verifier" "$data" "$work/missing.vmr" "$work/not_a_replay.vmr" \
    "$work/damaged_record.vmr" "$work/cut_in_header.vmr"
