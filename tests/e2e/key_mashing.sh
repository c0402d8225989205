#!/usr/bin/env bash
# Key mashing on a real X server: for a bounded time, random keys from a
# printed seed go to the game through its menus, the options screen, the
# setup dialog and matches - single presses of every length, quick taps,
# chords, long holds, Alt+Return, the focus going to another window and
# back, keys held while it goes. The game must keep running throughout.
# Afterwards no key is stuck: brought back to the main menu, one Down moves
# the highlight exactly one item, and Exit ends the game through the credits
# with status 0. Exit is never chosen while mashing: before every SPACE the
# screen is read, and a highlighted Exit gets a Down first.
#   key_mashing.sh STAGE_DIR BUILD_DIR
# Replay a failure with KEY_MASHING_SEED=N; KEY_MASHING_SECONDS sets the time.
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools xlogo
require_probe "$BUILD"

SEED="${KEY_MASHING_SEED:-$(((RANDOM << 15) | RANDOM))}"
MASH_SECONDS="${KEY_MASHING_SECONDS:-50}"
echo "seed $SEED (replay with KEY_MASHING_SEED=$SEED)"
RANDOM="$SEED"

# A small delay keeps the matches quick.
private_stage "$STAGE" 1000
PALETTES=("$GAME_DIR/data/normal.pal" "$GAME_DIR/data/bright.pal")
HEADER=("big:19:6:100:5:5:Volmark" "plain:19:50:247:v1.0 alpha by pale_Quorn")
PRESSES=0
RECENT=()

# note WHAT: remembers an action for the failure message.
note() {
  RECENT+=("$1")
  ((${#RECENT[@]} > 25)) && RECENT=("${RECENT[@]:1}")
}

mash_fail() {
  fail "$* (seed $SEED, after $PRESSES presses; last actions: ${RECENT[*]})"
}

# The game's window and a second one, only there to take the focus away.
start_other_window() {
  xlogo -geometry 60x30+1220+994 &
  stop_on_exit $!
  OTHER_WIN=$(timeout 10 xdotool search --sync --name '^xlogo$' | head -n1)
  [[ -n "$OTHER_WIN" ]] || fail "the second window did not appear"
}

fullscreen() {
  local WIDTH=0 HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$GAME_WIN" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
  [[ "$WIDTH" -eq 1280 && "$HEIGHT" -eq 1024 ]]
}

# seen ITEMS...: whether the last shot "now" shows the items (on colour 0
# around them) in either palette; sets SEEN_PALETTE.
seen() {
  local palette
  for palette in "${PALETTES[@]}"; do
    if "$PROBE" picture "$WORK_DIR/now.xwd" "$palette" "$@" >/dev/null; then
      SEEN_PALETTE="$palette"
      return 0
    fi
  done
  return 1
}

# look: a shot of what the game shows once the last key has been answered.
look() {
  sleep 0.12
  shot now
}

exit_highlighted() { seen 10 115 41 122 "plain:10:115:247:Exit"; }

# screen_name: what the shot "now" shows, in SCREEN.
screen_name() {
  if seen 10 68 153 75 "big:10:68:245:2:1:Main menu"; then
    SCREEN=menu
  elif seen 10 65 121 72 "big:10:65:247:2:1:Options"; then
    SCREEN=options
  elif seen 10 65 137 72 "big:10:65:247:2:1:New game"; then
    SCREEN=setup
  elif seen 10 65 249 72 "big:10:65:247:2:1:The winner is.." || seen 52 85 147 108 "big:52:85:100:3:3:DRAW"; then
    SCREEN=result
  else
    SCREEN=match
  fi
}
declare -A SEEN_BEFORE_SPACE=()

# press KEY HOLD: one key held for HOLD seconds.
press() {
  xdotool keydown "$1"
  PRESSES=$((PRESSES + 1))
  sleep "$2"
  xdotool keyup "$1"
}

# space_is_safe: the window is full screen (so the shot can be read) and
# the main menu does not have Exit highlighted, after a Down if it had.
space_is_safe() {
  fullscreen || return 1
  look
  screen_name
  SEEN_BEFORE_SPACE[$SCREEN]=$((${SEEN_BEFORE_SPACE[$SCREEN]:-0} + 1))
  exit_highlighted || return 0
  note "Down(before SPACE)"
  press Down 0.1
  look
  ! exit_highlighted
}

# pick ITEM...: one of the items, drawn from the seeded generator, in PICK.
pick() {
  local items=("$@")
  PICK="${items[RANDOM % ${#items[@]}]}"
}

KEYS=(Up Down Return 2 3 4 5 6 y n BackSpace Tab KP_Up KP_Down)
LETTERS=(a b c d e f g h i j k l m o p q r s t u v w x z)
HOLDS=(0.02 0.05 0.08 0.12 0.2 0.3 0.45)

# any_key: a key that is not SPACE, in PICK.
any_key() {
  if ((RANDOM % 4 == 0)); then pick "${LETTERS[@]}"; else pick "${KEYS[@]}"; fi
}

focus_game() { xdotool windowfocus "$GAME_WIN" 2>/dev/null; }
focus_other() { xdotool windowfocus "$OTHER_WIN" 2>/dev/null; }

# One random action.
mash_once() {
  local roll=$((RANDOM % 100)) key other hold
  pick "${HOLDS[@]}"
  hold="$PICK"
  if ((roll < 14)); then
    if space_is_safe; then
      note "space:$hold"
      press space "$hold"
    fi
  elif ((roll < 18)); then
    # Rare enough that matches get played for a while.
    note "Escape:$hold"
    press Escape "$hold"
  elif ((roll < 66)); then
    any_key
    note "$PICK:$hold"
    press "$PICK" "$hold"
  elif ((roll < 76)); then
    # What the setup dialog wants: a count, y or n, perhaps a name.
    pick 2 3 4 5 6
    key="$PICK"
    pick y n Y N
    note "typed:$key,$PICK"
    press "$key" 0.05
    press "$PICK" 0.05
    local letter letters=$((RANDOM % 4))  # drawn here: a subshell would not advance the seed
    for ((letter = 0; letter < letters; letter++)); do
      pick "${LETTERS[@]}" Return Return BackSpace
      press "$PICK" 0.05
    done
  elif ((roll < 80)); then
    any_key  # pressed and released at once: the game may rightly miss it
    note "quick:$PICK"
    xdotool key "$PICK"
    PRESSES=$((PRESSES + 1))
  elif ((roll < 85)); then
    any_key
    key="$PICK"
    any_key
    other="$PICK"
    note "chord:$key+$other:$hold"
    xdotool keydown "$key" keydown "$other"
    PRESSES=$((PRESSES + 2))
    sleep "$hold"
    if ((RANDOM % 2)); then xdotool keyup "$key" keyup "$other"; else xdotool keyup "$other" keyup "$key"; fi
  elif ((roll < 88)); then
    note "Alt+Return"
    xdotool keydown Alt_L
    press Return 0.1
    xdotool keyup Alt_L
    PRESSES=$((PRESSES + 1))
  elif ((roll < 93)); then
    # Away and back, with keys typed into the other window meanwhile.
    note "focus away"
    focus_other
    local n typed=$((RANDOM % 3))
    for ((n = 0; n < typed; n++)); do
      any_key
      press "$PICK" 0.05
    done
    sleep 0.1
    focus_game
  elif ((roll < 97)); then
    # A key held while the focus goes, released in the other window.
    any_key
    key="$PICK"
    if ((RANDOM % 3 == 0)) && space_is_safe; then key=space; fi
    note "held through focus loss:$key"
    xdotool keydown "$key"
    PRESSES=$((PRESSES + 1))
    sleep "$hold"
    focus_other
    sleep 0.1
    xdotool keyup "$key"
    focus_game
  else
    # Long enough for the X server's auto-repeat.
    pick Up Down Return KP_Down
    note "long:$PICK"
    press "$PICK" 1
  fi
}

start_xvfb
start_game "$GAME_DIR"
wait_for_window
GAME_WIN=$(xdotool search --name '^Volmark$' | head -n1)
start_other_window
focus_game
look
seen 0 0 319 199 "${HEADER[@]}" "big:10:68:245:2:1:Main menu" "plain:10:85:247:New game" \
  "plain:10:95:240:Options" "plain:10:105:240:Change palette" "plain:10:115:240:Exit" ||
  fail "the main menu did not show at the start"

end=$((SECONDS + MASH_SECONDS))
while ((SECONDS < end)); do
  mash_once
  kill -0 "$GAME_PID" 2>/dev/null || {
    grep -q "Credits:" "$GAME_OUT" && mash_fail "the credits came: Exit was chosen while mashing"
    mash_fail "the game ended while keys were mashed"
  }
done
echo "mashed $PRESSES key presses in $MASH_SECONDS s"
tally=""
for SCREEN in menu options setup match result; do tally+=" $SCREEN ${SEEN_BEFORE_SPACE[$SCREEN]:-0},"; done
echo "screens seen before a SPACE:${tally%,}"

# Back to the main menu, from wherever the mashing left the game.
focus_game
for attempt in 1 2 3; do
  fullscreen && break
  note "Alt+Return(restore)"
  xdotool keydown Alt_L
  press Return 0.1
  xdotool keyup Alt_L
  sleep 0.3
done
fullscreen || mash_fail "the window did not come back to full screen"

at_menu=""
for attempt in $(seq 80); do
  kill -0 "$GAME_PID" 2>/dev/null || mash_fail "the game ended while it was brought back to the menu"
  look
  screen_name
  case "$SCREEN" in
    menu)
      at_menu=yes
      break
      ;;
    options)
      if seen 10 150 41 157 "plain:10:150:247:Done"; then press space 0.1; else press Down 0.1; fi
      ;;
    setup)
      # A count, no names, and Enter for any name begun.
      press 2 0.1
      press n 0.1
      for n in 1 2 3 4 5 6; do press Return 0.1; done
      ;;
    result) press space 0.1 ;;
    *) press Escape 0.1 ;;  # a match: ESC abandons it at its next test
  esac
done
[[ -n "$at_menu" ]] || mash_fail "the game could not be brought back to the main menu"
sleep 0.3

# menu_highlight: which item (1 to 4) the whole menu picture shows highlighted.
menu_highlight() {
  local item i colour items name
  for item in 1 2 3 4; do
    items=("${HEADER[@]}" "big:10:68:245:2:1:Main menu")
    i=1
    for name in "New game" "Options" "Change palette" "Exit"; do
      colour=240
      ((i == item)) && colour=247
      items+=("plain:10:$((75 + 10 * i)):$colour:$name")
      i=$((i + 1))
    done
    seen 0 0 319 199 "${items[@]}" && HIGHLIGHT="$item" && return 0
  done
  return 1
}

look
menu_highlight || mash_fail "the main menu is not shown whole"
before="$HIGHLIGHT"
press Down 0.1
sleep 0.5  # a stuck key would have moved it on by now
look
menu_highlight || mash_fail "after one Down the main menu is not shown whole"
[[ "$HIGHLIGHT" -eq $((before % 4 + 1)) ]] ||
  mash_fail "one Down moved the highlight from item $before to item $HIGHLIGHT"
echo "one Down moved the highlight from item $before to item $HIGHLIGHT"

# To Exit the short way, one press at a time, and out through the credits.
while [[ "$HIGHLIGHT" -ne 4 ]]; do
  want=$((HIGHLIGHT + 1))
  if [[ "$HIGHLIGHT" -eq 1 ]]; then
    press Up 0.1
    want=4
  else
    press Down 0.1
  fi
  look
  menu_highlight && [[ "$HIGHLIGHT" -eq "$want" ]] || mash_fail "the menu did not go to item $want"
done
press space 0.1
wait_for_text "$GAME_OUT" "Contact:" 5
tap x
game_ended 5 || mash_fail "a key did not end the credits"
[[ "$GAME_STATUS" -eq 0 ]] || mash_fail "the game ended with status $GAME_STATUS, not 0"
grep -q "^Credits:" "$GAME_OUT" || mash_fail "no credits on standard output"
echo "PASS: $PRESSES key presses mashed (seed $SEED); one Down moves one item; Exit ends with the credits and status 0"
