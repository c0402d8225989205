#!/usr/bin/env bash
# The game starts on a real X server, shows its title screen in the colours
# of normal.pal, and ends with status 0 when ESC is pressed.
#   title_screen.sh STAGE_DIR BUILD_DIR
set -uo pipefail
STAGE="$1"
BUILD="$2"
source "$(dirname "$0")/support/xvfb_session.bash"
require_tools
require_probe "$BUILD"
PALETTE="$STAGE/data/normal.pal"
[[ -f "$PALETTE" ]] || fail "no palette at $PALETTE"

start_xvfb
start_game "$STAGE"
wait_for_window

# The title, drawn big in colours 100 to 107, and the version line in 247 to
# 254 below it; everything else in the top 65 rows is colour 0.
title="big:19:6:100:5:5:Volmark"
version="plain:19:50:247:v1.0 alpha by pale_Quorn"
verdict=""
for attempt in $(seq 40); do
  shot title
  if verdict=$("$PROBE" picture "$WORK_DIR/title.xwd" "$PALETTE" 0 0 319 64 "$title" "$version"); then
    break
  fi
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before showing the title"
  sleep 0.25
done
keep_png title "$BUILD/e2e_title_screen.png"
[[ "$verdict" == *"pixels match"* ]] || fail "the title screen is not as drawn: $verdict"
echo "title screen: $verdict"

tap Escape
game_ended 5 || fail "the game did not end within 5 s of ESC"
[[ "$GAME_STATUS" -eq 0 ]] || fail "the game ended with status $GAME_STATUS after ESC, not 0"
echo "PASS: title shown, ESC ended the game with status 0"
