#!/usr/bin/env bash
# Staging the game for `make run` refreshes the shipped files but keeps the
# player's settings files once the stage holds them.
#   staging.sh STAGE_DIR BUILD_DIR
set -euo pipefail
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "staging: $*" >&2; exit 1; }

stage() {
  cmake -DSOURCE="$SOURCE_DIR/data" -DTARGET="$work/stage/data" -DPROGRAM="$SOURCE_DIR/README.md" \
        -DPROGRAM_TARGET="$work/stage" -P "$SOURCE_DIR/scripts/stage.cmake"
}

stage
for f in options.cfg delay.cfg normal.pal 1.gfx; do
  cmp -s "$SOURCE_DIR/data/$f" "$work/stage/data/$f" || fail "$f was not staged"
done
printf ' 5000 \r\n' > "$work/stage/data/delay.cfg"
printf ' 0 , 1 , 2 ,ROCK.PUT, 3 , 4 \r\n' > "$work/stage/data/options.cfg"
printf 'spoilt' > "$work/stage/data/normal.pal"
stage
[[ "$(cat "$work/stage/data/delay.cfg")" == $' 5000 \r' ]] || fail "delay.cfg was overwritten"
grep -q ROCK.PUT "$work/stage/data/options.cfg" || fail "options.cfg was overwritten"
cmp -s "$SOURCE_DIR/data/normal.pal" "$work/stage/data/normal.pal" || fail "normal.pal was not refreshed"
echo "staging: ok"
