#!/usr/bin/env bash
# A whole session on a real X server, played with real key presses: the main
# menu, the options screen left by Done, a two-player match played to its
# result, the palette switch, and Exit through the credits to status 0.
#   whole_session.sh STAGE_DIR BUILD_DIR
# Leaves pictures of the match and its result in BUILD_DIR, and the session's
# recording, once it has played back frame for frame, as
# BUILD_DIR/e2e_whole_session.vmr.
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools
require_probe "$BUILD"
RECORDING="$BUILD/e2e_whole_session.vmr"
rm -f "$RECORDING"

# A small delay keeps the animations quick and the test short.
private_stage "$STAGE" 1000
NORMAL="$GAME_DIR/data/normal.pal"
BRIGHT="$GAME_DIR/data/bright.pal"
HEADER=("big:19:6:100:5:5:Volmark" "plain:19:50:247:v1.0 alpha by pale_Quorn")

# menu_on ITEM: MENU becomes the whole menu picture with ITEM highlighted.
menu_on() {
  MENU=("${HEADER[@]}" "big:10:68:245:2:1:Main menu")
  local i=1 item colour
  for item in "New game" "Options" "Change palette" "Exit"; do
    colour=240
    ((i == $1)) && colour=247
    MENU+=("plain:10:$((75 + 10 * i)):$colour:$item")
    i=$((i + 1))
  done
}

# expect_menu ITEM [PALETTE]
expect_menu() {
  menu_on "$1"
  wait_for_screen 5 menu "${2:-$NORMAL}" 0 0 319 199 "${MENU[@]}" ||
    fail "the main menu with item $1 highlighted did not show: $VERDICT"
}

start_xvfb
# The session is recorded as it is played, and played back at the end.
start_game "$GAME_DIR" --record "$WORK_DIR/session.vmr"
wait_for_window

expect_menu 1
echo "main menu: $VERDICT"

# Options, left by Done: Up from Terrain type wraps to Done.
tap Down
expect_menu 2
tap space
wait_for_screen 5 options "$NORMAL" 0 0 319 88 "${HEADER[@]}" "big:10:65:247:2:1:Options" \
  "plain:10:80:247:Terrain type: Tile" || fail "the options screen did not show: $VERDICT"
tap Up
tap space
expect_menu 1
echo "options screen: opened and left by Done"

# New game: two players with default names.
tap space
wait_for_screen 5 setup "$NORMAL" 0 0 319 88 "${HEADER[@]}" "big:10:65:247:2:1:New game" \
  "plain:10:80:247:Input number of players (2-6):" || fail "the setup dialog did not show: $VERDICT"
tap 2
tap n

# banner_up: the status strip holds the turn banner of player 1 or 2.
banner_up() {
  local player
  for player in 1 2; do
    screen_is turn "$NORMAL" 0 190 319 199 "plain:10:190:247:Player $player's turn, press SPACE" && return 0
  done
  return 1
}
# result_up: the result screen has begun, with a winner or with the draw.
result_up() {
  screen_is result "$NORMAL" 0 60 319 76 "big:10:65:247:2:1:The winner is.." ||
    screen_is result "$NORMAL" 0 60 319 199 "big:52:85:100:3:3:DRAW" "big:52:110:100:3:3:GAME"
}

# Each turn: a tap of SPACE leaves the banner; after a while another press
# stops the aim, is held for the power and fired by its release. The times
# vary from turn to turn, so the shots go in different directions and
# distances until one of them decides the match; from the seventh turn on the
# players fire with the least power, which drops the shot on their own gun.
# Every hold stays well below the 320 steps of full power (about 0.16 s at
# this delay): a shot fired at full power while SPACE is still down could
# end before the release, and the next turn would then take the held SPACE
# as leaving its banner.
aims=(0.3 0.15 0.25 0.1 0.35 0.2 0.4)
powers=(0.1 0.06 0.03 0.12 0.08 0.04 0.11)
turns=0
deadline=$((SECONDS + 40))
while true; do
  if ((SECONDS >= deadline)); then
    keep_picture turn "$BUILD/e2e_no_result.png"
    fail "no result after $turns turns (the last picture is in e2e_no_result.png)"
  fi
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the match"
  if banner_up; then
    [[ $turns -eq 0 ]] && cp "$WORK_DIR/turn.xwd" "$WORK_DIR/banner.xwd"
    tap space
    sleep "${aims[turns % ${#aims[@]}]}"
    # One xdotool holds the key for the power, so its own start-up time does
    # not lengthen the hold.
    if ((turns == 0)); then
      xdotool keydown space sleep 0.04
      shot power  # the bar growing
      xdotool keyup space
    elif ((turns < 6)); then
      xdotool keydown space sleep "${powers[turns % ${#powers[@]}]}" keyup space
    else
      xdotool keydown space sleep 0.005 keyup space
    fi
    turns=$((turns + 1))
    echo "turn $turns fired at ${SECONDS}s"
  elif result_up; then
    break
  fi
  sleep 0.05
done
keep_picture banner "$BUILD/e2e_match_banner.png"
keep_picture power "$BUILD/e2e_match_power.png"

# The winner after "*drumroll*", or the draw.
winner=""
for _ in $(seq 30); do
  for player in 1 2; do
    if screen_is result "$NORMAL" 0 60 319 199 "big:10:65:247:2:1:The winner is.." \
      "big:10:77:100:2:1:*drumroll*" "big:10:85:120:3:3:Player $player" "big:202:85:120:3:3:!"; then
      winner="Player $player"
    fi
  done
  [[ -n "$winner" ]] && break
  screen_is result "$NORMAL" 0 60 319 199 "big:52:85:100:3:3:DRAW" "big:52:110:100:3:3:GAME" && winner="draw" && break
  sleep 0.1
done
keep_picture result "$BUILD/e2e_result.png"
[[ -n "$winner" ]] || fail "the result screen did not come to a winner or a draw: $VERDICT"
echo "match: $turns turns, result: $winner"

tap space
expect_menu 1

# The bright palette, and the highlight stays on Change palette.
tap Down
expect_menu 2
tap Down
expect_menu 3
tap space
expect_menu 3 "$BRIGHT"
menu_on 3
"$PROBE" picture "$WORK_DIR/menu.xwd" "$NORMAL" 0 0 319 199 "${MENU[@]}" >/dev/null &&
  fail "the menu still shows the normal palette after Change palette"
echo "palette: switched to bright"

# Exit: the credits on standard output. The release of the SPACE that chose
# Exit does not end their wait; a new key press does.
tap Down
expect_menu 4 "$BRIGHT"
tap space
wait_for_text "$GAME_OUT" "Contact:" 5
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the credits ended before their wait was over"
tap x
game_ended 2 || fail "a key press did not end the credits"
[[ "$GAME_STATUS" -eq 0 ]] || fail "the game ended with status $GAME_STATUS, not 0"

expected="$WORK_DIR/credits.txt"
cat >"$expected" <<'CREDITS'
██   ██ ▄█▀▀▀█▄ ██     ██▄ ▄██  ▄█▀█▄  ██▀▀▀█▄ ██  ▄█▀
██   ██ ██   ██ ██     ██▀█▀██ ██   ██ ██▄▄▄█▀ ██▄█▀  
 ██ ██  ██   ██ ██     ██   ██ ██▀▀▀██ ██ ▀█▄  ██▀█▄  
  ▀█▀   ▀█▄▄▄█▀ ██████ ██   ██ ██   ██ ██   ██ ██  ▀█▄

Credits:

Code and idea................pale_Quorn

Advice, help and some code...Ivo Brannigast

GFX..........................Ivo Brannigast

Thanks to

Tarnwick.....................for making Fenlib
D. Halvering.................for making Pixtrel
Rest of the Zelvenfolk.......for being there when XK does the
                             opposite of what I want it to

Contact:                     see README.md in the Volmark source
CREDITS
cmp -s "$expected" "$GAME_OUT" || fail "the credits on standard output differ: $(diff "$expected" "$GAME_OUT")"
# The recording plays back frame for frame, in a fresh copy of the shipped
# stage: the replay brings its own settings files.
cp -r "$STAGE" "$WORK_DIR/playback"
verdict=$(cd "$WORK_DIR/playback" && ./volmark --play "$WORK_DIR/session.vmr" --verify 2>&1) ||
  fail "the recorded session does not play back: $verdict"
[[ "$verdict" =~ ^replay:\ [0-9]+\ frames\ match$ ]] || fail "playback said: $verdict"
# Kept for web_whole_session, which has the browser build's checker play it.
cp "$WORK_DIR/session.vmr" "$RECORDING" || fail "could not keep the recording in $RECORDING"
echo "PASS: menu, options, a match of $turns turns to its result, palette switch, credits, status 0; $verdict"
