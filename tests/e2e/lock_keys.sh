#!/usr/bin/env bash
# The lock keys on a real X server, with single key presses: a Caps Lock or
# Num Lock press that reaches the game while its key table is on is undone
# in the server when the table goes off (the setup dialog, the credits, a
# stop on a damaged file, the window closed), so names are typed as the
# player's own Caps Lock has them and the desktop's locks are left as they
# were; a Caps Lock set in another window meanwhile stays. (xdotool's `type`
# undoes Caps Lock by itself, so every key here is a single press.)
#   lock_keys.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools xset xlogo
require_probe "$BUILD"

private_stage "$STAGE" 1000
NORMAL="$GAME_DIR/data/normal.pal"

# lock NAME: "on" or "off", as the server reports the lock.
lock() { xset q | grep -o "$1: *[a-z]*" | awk '{print $NF}'; }

# expect_locks CAPS NUM WHEN
expect_locks() {
  local caps num
  caps=$(lock "Caps Lock")
  num=$(lock "Num Lock")
  [[ "$caps" == "$1" && "$num" == "$2" ]] ||
    fail "$3: the server has Caps Lock $caps and Num Lock $num, not $1 and $2"
}

# A second window: where the player sets a lock the game must leave alone,
# and a client that keeps the server from resetting (and forgetting its
# locks) when the game, its only other client, ends.
start_xvfb
xlogo -geometry 60x30+1220+994 &
stop_on_exit $!
OTHER_WIN=$(timeout 10 xdotool search --sync --name '^xlogo$' | head -n1)
[[ -n "$OTHER_WIN" ]] || fail "the second window did not appear"

start_game_window() {
  start_game "$GAME_DIR"
  wait_for_window
  GAME_WIN=$(xdotool search --name '^Volmark$' | head -n1)
  xdotool windowfocus "$GAME_WIN" 2>/dev/null
  wait_for_screen 5 menu "$NORMAL" 0 80 319 92 "plain:10:85:247:New game" ||
    fail "the main menu did not show: $VERDICT"
}

# exit_game: Exit from the main menu, through the credits.
exit_game() {
  tap Down && tap Down && tap Down && tap space
  game_ended 10 || fail "the game did not end after Exit"
  [[ "$GAME_STATUS" -eq 0 ]] || fail "Exit ended the game with status $GAME_STATUS"
}

expect_locks off off "before the game"

# Caps Lock at the main menu; then New game, 2, Y, a, b: the name is "ab".
start_game_window
xdotool key Caps_Lock
expect_locks on off "after Caps Lock at the menu (the press reached the server)"
tap space
wait_for_screen 5 setup "$NORMAL" 0 75 319 88 "plain:10:80:247:Input number of players (2-6):" ||
  fail "the setup dialog did not show: $VERDICT"
tap 2
tap y
wait_for_screen 5 name "$NORMAL" 0 75 319 88 "plain:10:80:247:Player #1 name:" ||
  fail "the name entry did not show: $VERDICT"
expect_locks off off "with the key table off for the names"
tap a
tap b
wait_for_screen 5 typed "$NORMAL" 0 75 319 88 "plain:10:80:247:Player #1 name: ab" ||
  fail "the name typed after Caps Lock at the menu is not \"ab\": $VERDICT"
echo "PASS: Caps Lock pressed at the menu leaves the names in lower case"
tap Return
tap Return
wait_for_screen 10 turn "$NORMAL" 0 190 319 199 "plain:10:190:247:ab's turn, press SPACE" ||
  fail "the first turn's banner did not show: $VERDICT"
tap Escape
wait_for_screen 5 menu "$NORMAL" 0 80 319 92 "plain:10:85:247:New game" ||
  fail "the main menu did not come back: $VERDICT"

# Caps Lock and Num Lock at the menu again, then Exit: both are off after.
xdotool key Caps_Lock
xdotool key Num_Lock
expect_locks on on "after Caps Lock and Num Lock at the menu"
exit_game
expect_locks off off "after Exit"
echo "PASS: Caps Lock and Num Lock pressed at the menu are off again after Exit"

# Caps Lock set in the other window while the game runs stays set.
start_game_window
xdotool windowfocus "$OTHER_WIN" 2>/dev/null
sleep 0.2
xdotool key Caps_Lock
xdotool windowfocus "$GAME_WIN" 2>/dev/null
sleep 0.2
expect_locks on off "after Caps Lock in the other window"
exit_game
expect_locks on off "after Exit, Caps Lock having been set in the other window"
xdotool key Caps_Lock
expect_locks off off "after Caps Lock pressed again outside the game"
echo "PASS: Caps Lock set in another window stays as the player left it"

# Caps Lock at the menu, then Options, which stops the game on a damaged
# options.cfg: off again while the stop waits for a key.
printf ' abc , 150 , 133 ,GRASS.PUT, 40 , 159 \r\n' >"$GAME_DIR/data/options.cfg"
start_game_window
xdotool key Caps_Lock
expect_locks on off "after Caps Lock at the menu"
tap Down
tap space
wait_for_text "$GAME_ERR" "Hit any key to return to system" 10
grep -qxF "Bad number in settings file" "$GAME_ERR" || fail "the damaged options.cfg did not stop the game"
expect_locks off off "while the stop waits for a key"
press_until_end space
[[ "$GAME_STATUS" -eq 1 ]] || fail "the stop ended the game with status $GAME_STATUS, not 1"
echo "PASS: Caps Lock pressed before a stop is off again while the stop waits"
cp "$STAGE/data/options.cfg" "$GAME_DIR/data/options.cfg"

# Caps Lock at the menu, then the window closed: off again.
start_game_window
xdotool key Caps_Lock
expect_locks on off "after Caps Lock at the menu"
close_window "$GAME_WIN"
game_ended 3 || fail "the game still runs 3 s after its window was asked to close"
[[ "$GAME_STATUS" -eq 0 ]] || fail "closing the window ended the game with status $GAME_STATUS"
expect_locks off off "after the window was closed"
echo "PASS: Caps Lock pressed before the window was closed is off again after"
