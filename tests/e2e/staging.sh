#!/usr/bin/env bash
# Staging the game for `make run` refreshes the shipped files but keeps the
# player's settings files once the stage holds them.
#   staging.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"

stage() {
  cmake -DSOURCE="$SOURCE_DIR/data" -DTARGET="$WORK_DIR/stage/data" -DPROGRAM="$SOURCE_DIR/README.md" \
        -DPROGRAM_TARGET="$WORK_DIR/stage" -P "$SOURCE_DIR/scripts/stage.cmake" || fail "staging failed"
}

stage
for f in options.cfg delay.cfg normal.pal 1.gfx; do
  cmp -s "$SOURCE_DIR/data/$f" "$WORK_DIR/stage/data/$f" || fail "$f was not staged"
done
printf ' 5000 \r\n' > "$WORK_DIR/stage/data/delay.cfg"
printf ' 0 , 1 , 2 ,ROCK.PUT, 3 , 4 \r\n' > "$WORK_DIR/stage/data/options.cfg"
printf 'spoilt' > "$WORK_DIR/stage/data/normal.pal"
stage
[[ "$(cat "$WORK_DIR/stage/data/delay.cfg")" == $' 5000 \r' ]] || fail "delay.cfg was overwritten"
grep -q ROCK.PUT "$WORK_DIR/stage/data/options.cfg" || fail "options.cfg was overwritten"
cmp -s "$SOURCE_DIR/data/normal.pal" "$WORK_DIR/stage/data/normal.pal" || fail "normal.pal was not refreshed"
echo "staging: ok"
