#!/usr/bin/env bash
# The browser build computes what the desktop build computes: the game's
# arithmetic over the ranges it uses (aim, flight, power bar, random draws,
# gun placement and landscape), printed by tools/arithmetic_probe in both
# builds, must agree to the last bit.
#   same_arithmetic.sh PROBE PROBE_JS
set -euo pipefail
source "$(dirname "$0")/browser_build.bash"
probe=$1
probe_js=$2
need_browser_build "$probe_js"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$probe" >"$work/desktop.txt"
node "$probe_js" >"$work/browser.txt"
lines=$(wc -l <"$work/desktop.txt")
[ "$lines" -gt 1000 ] || { echo "the desktop probe printed only $lines lines" >&2; exit 1; }
if ! cmp -s "$work/desktop.txt" "$work/browser.txt"; then
    echo "the builds compute differently; first differences (< desktop, > browser):" >&2
    diff "$work/desktop.txt" "$work/browser.txt" | head -20 | cut -c1-200 >&2
    exit 1
fi
echo "same: $lines lines of the game's arithmetic"
