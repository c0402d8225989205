#!/usr/bin/env bash
# The browser build's replay checker says what the desktop program says:
#   same_verdict.sh PROGRAM VERIFIER_JS DATA_DIR REPLAY...
# Each REPLAY is checked twice, by `PROGRAM --play REPLAY --verify` and by
# `node VERIFIER_JS REPLAY`, each in a fresh folder holding a copy of DATA_DIR
# as `data`; both must print the same lines and end with the same status, and
# a recorded session (a fixture) must match frame for frame, and neither may
# change the data folder it ran beside. With --broken
# the replays are damaged ones: both must refuse them alike instead.
set -euo pipefail
source "$(dirname "$0")/browser_build.bash"
expect=match
if [ "${1:-}" = --broken ]; then expect=refusal; shift; fi
need_browser_build "$2"
program=$(realpath "$1")
verifier=$(realpath "$2")
data=$(realpath "$3")
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME COMMAND...: runs in $work/NAME with its own data copy; the output
# goes to $work/NAME.out, the status to $work/NAME.status.
run() {
    local name=$1
    shift
    rm -rf "${work:?}/$name"
    mkdir "$work/$name"
    cp -R "$data" "$work/$name/data"
    local status=0
    (cd "$work/$name" && "$@") >"$work/$name.out" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}

failures=0
for replay in "$@"; do
    replay=$(realpath "$replay" 2>/dev/null || echo "$replay")
    name=$(basename "$replay")
    run desktop "$program" --play "$replay" --verify
    run browser node "$verifier" "$replay"
    desktop_status=$(cat "$work/desktop.status") browser_status=$(cat "$work/browser.status")
    # Playback saves only in its private copy: the folder's own data stays.
    changed=""
    for who in desktop browser; do
        diff -rq "$data" "$work/$who/data" >/dev/null || changed="$changed $who"
    done
    if [ -n "$changed" ]; then
        echo "FAIL $name: playing it changed the data folder:$changed" >&2
        failures=$((failures + 1))
        continue
    fi
    if ! cmp -s "$work/desktop.out" "$work/browser.out" || [ "$desktop_status" != "$browser_status" ]; then
        echo "FAIL $name: the desktop said (status $desktop_status):" >&2
        cat "$work/desktop.out" >&2
        echo "the browser build said (status $browser_status):" >&2
        cat "$work/browser.out" >&2
        failures=$((failures + 1))
        continue
    fi
    if [ "$expect" = match ]; then
        if [ "$browser_status" -ne 0 ] || ! grep -Eq '^replay: [0-9]+ frames? match$' "$work/browser.out"; then
            echo "FAIL $name: does not play back frame for frame (status $browser_status): $(cat "$work/browser.out")" >&2
            failures=$((failures + 1))
            continue
        fi
    elif [ "$browser_status" -eq 0 ]; then
        echo "FAIL $name: a damaged replay was taken (status 0): $(cat "$work/browser.out")" >&2
        failures=$((failures + 1))
        continue
    fi
    echo "same: $name, status $browser_status: $(tr '\n' ' ' <"$work/browser.out")"
done
[ "$failures" -eq 0 ]
