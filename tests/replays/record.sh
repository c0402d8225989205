#!/usr/bin/env bash
# Records the replay fixtures again from their key scripts, each in a fresh
# copy of the shipped data:
#   tests/replays/record.sh [BUILD_DIR]      (default: build)
# Do it when a change of the game's behaviour is meant, and commit the new
# *.vmr files saying why; `make test` then plays them back.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=$(realpath "${1:-$root/build}")/record_replay
for script in "$here"/*.keys; do
    work=$(mktemp -d)
    cp -R "$root/data" "$work/data"
    (cd "$work" && "$tool" "$script" "$here/$(basename "$script" .keys).vmr")
    rm -rf "$work"
done
