#!/usr/bin/env bash
# A replay recorded by another version of the program plays on in both
# builds, after the same line that says so:
#   other_version.sh PROGRAM VERIFIER_JS DATA_DIR FIXTURE RECORD_REPLAY
set -euo pipefail
here=$(dirname "$0")
source "$here/browser_build.bash"
need_browser_build "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$5" --program "volmark 0.9" "$4" "$work/older.vmr"
output=$("$here/same_verdict.sh" "$1" "$2" "$3" "$work/older.vmr")
echo "$output"
grep -q "replay: recorded by volmark 0.9, this is volmark " <<<"$output" ||
    { echo "no line told of the other version" >&2; exit 1; }
