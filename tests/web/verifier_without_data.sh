#!/usr/bin/env bash
# The browser build's replay checker run by Node in a folder without data/:
# it says where data/ was looked for and the one way it has to reach it (its
# working folder; it has no -C), and run as that says, it plays.
#   verifier_without_data.sh VERIFIER_JS DATA_DIR FIXTURE
set -euo pipefail
source "$(dirname "$0")/browser_build.bash"
need_browser_build "$1"
verifier=$(realpath "$1") data=$(realpath "$2") fixture=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hint="volmark: there is no data folder at $work/data/; run volmark-verify.js in the folder that holds data/"
status=0
(cd "$work" && node "$verifier" "$fixture") >"$work.out" 2>&1 || status=$?
said=$(cat "$work.out"); rm -f "$work.out"
if [ "$status" -ne 1 ] || [ "$said" != "$hint" ]; then
    echo "FAIL: without data/ the checker ended with status $status and said: $said" >&2
    exit 1
fi
cp -R "$data" "$work/data"
said=$(cd "$work" && node "$verifier" "$fixture" 2>&1) || true
if ! grep -Eq '^replay: [0-9]+ frames? match$' <<<"$said"; then
    echo "FAIL: run in the folder that holds data/, as the hint says, the checker did not play the replay: $said" >&2
    exit 1
fi
echo "PASS: without data/ the checker names its working folder, and run there it plays"
