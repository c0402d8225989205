#!/usr/bin/env bash
# The options screen's Done, stopped dead at every step of its save: the real
# program runs with a preloaded call counter that sends SIGKILL right after
# its Nth call that changes a file (write, sync, close, open for writing,
# rename, unlink, truncate), for every N the save makes. After each stop,
# options.cfg and delay.cfg each hold exactly their old bytes or exactly their
# new ones; a file once found new stays new at every later stop, and delay.cfg
# is never new while options.cfg is old (they are saved in that order). The
# only thing a stop may leave behind is a hidden file, which no search for
# data files lists; the next start, with it still there, shows the surviving
# values on the options screen and saves them again.
#   save_stops.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools
require_probe "$BUILD"
STOPPER="$(cd "$BUILD" && pwd)/libvolmark_stop_after_call.so"  # the game starts elsewhere
[[ -f "$STOPPER" ]] || fail "no call counter at $STOPPER (a build without sanitizers makes it)"

# The settings before and after the edit: Terrain type flipped from Tile to
# Single color, Delay raised by 1000. The delay is small so the game is quick.
OLD_OPTIONS=$' 1 , 150 , 133 ,GRASS.PUT, 40 , 159 \r\n'
NEW_OPTIONS=$' 0 , 150 , 133 ,GRASS.PUT, 40 , 159 \r\n'
OLD_DELAY=$' 1000 \r\n'
NEW_DELAY=$' 2000 \r\n'
NORMAL="$STAGE/data/normal.pal"
HEADER=("big:19:6:100:5:5:Volmark" "plain:19:50:247:v1.0 alpha by pale_Quorn")

# menu_shows ITEM: the main menu with item ITEM (1 to 4) highlighted.
menu_shows() {
  local items=("${HEADER[@]}" "big:10:68:245:2:1:Main menu") i=1 item colour
  for item in "New game" "Options" "Change palette" "Exit"; do
    colour=240
    ((i == $1)) && colour=247
    items+=("plain:10:$((75 + 10 * i)):$colour:$item")
    i=$((i + 1))
  done
  wait_for_screen 5 menu "$NORMAL" 0 0 319 199 "${items[@]}" ||
    fail "the main menu with item $1 highlighted did not show: $VERDICT"
}

# options_items ROW TERRAIN DELAY: sets ITEMS to the options screen with ROW
# highlighted, the terrain label TERRAIN and the delay DELAY; the other
# values are those of both settings versions. Left of the colour swatches
# only (x 0 to 245).
options_items() {
  local rows=("Terrain type: $2" "Ground color:  150" "Background color:  133"
    "Ground tile file: GRASS.PUT" "Projectile color:  40" "Surface color:  159" "Delay:  $3" "Done")
  local i colour
  ITEMS=("${HEADER[@]}" "big:10:65:247:2:1:Options")
  for i in "${!rows[@]}"; do
    colour=240
    ((i + 1 == $1)) && colour=247
    ITEMS+=("plain:10:$((80 + 10 * i)):$colour:${rows[i]}")
  done
  ITEMS+=("plain:10:161:98:SPACE changes color with 1" "plain:10:171:98:and delay with +1000"
    "plain:10:181:98:ENTER changes color with 10" "plain:10:191:98:and delay with -1000")
}

# options_show ROW TERRAIN DELAY: waits for that options screen.
options_show() {
  options_items "$@"
  wait_for_screen 5 options "$NORMAL" 0 0 245 199 "${ITEMS[@]}" ||
    fail "the options screen (row $1, terrain \"$2\", delay $3) did not show: $VERDICT"
}

# choose_done TERRAIN DELAY: SPACE on Done, which starts the save. In full
# parallel runs the save has, rarely, not begun after the tap: the press
# went unseen, or its release did not come (the screen waits for SPACE to
# come up before it saves). Then, 2 s later, the game still runs and still
# shows Done highlighted, and Done is chosen once more, which is said. A
# press that was seen leaves that screen within the time: the game is
# stopped in its save, or back at the main menu.
choose_done() {
  tap space
  local i
  for i in $(seq 20); do
    kill -0 "$GAME_PID" 2>/dev/null || return 0
    sleep 0.1
  done
  options_items 8 "$1" "$2"
  if screen_is done-again "$NORMAL" 0 0 245 199 "${ITEMS[@]}"; then
    echo "Done's press was not seen within 2 s; chosen again"
    tap space
  fi
}

# fresh_copy DIR: the stage copied to DIR with the old settings.
fresh_copy() {
  rm -rf "$1"
  cp -r "$STAGE" "$1" || fail "cannot copy the stage"
  printf '%s' "$OLD_OPTIONS" >"$1/data/options.cfg"
  printf '%s' "$OLD_DELAY" >"$1/data/delay.cfg"
}

# edit_and_save: from the fresh main menu, opens Options, flips the terrain
# type, adds 1000 to the delay and chooses Done. Within a screen the game
# answers a key at once, so only the screens' arrival and the edited values
# are looked at, which keeps the runs short.
edit_and_save() {
  menu_shows 1
  tap Down
  tap space
  options_show 1 Tile 1000
  tap space
  tap Up
  tap Up
  tap space
  tap Down
  options_show 8 "Single color" 2000
  choose_done "Single color" 2000
}

# stop_game: ends the game this script started, by its id.
stop_game() {
  kill "$GAME_PID" 2>/dev/null
  game_ended 2 || { kill -9 "$GAME_PID" 2>/dev/null; game_ended 2; }
}

# version_of FILE OLD NEW: "old", "new" or "damaged".
version_of() {
  if cmp -s "$1" <(printf '%s' "$2"); then
    echo old
  elif cmp -s "$1" <(printf '%s' "$3"); then
    echo new
  else
    echo damaged
  fi
}

# The call log with the parts that differ from run to run made equal: the
# game's directory and the random tails of the temporary names.
normalised_log() {
  sed -E -e "s#$2#GAME#g" -e 's/\.(options|delay)\.cfg\.[A-Za-z0-9]{6}/.\1.cfg.XXXXXX/g' "$1"
}

start_xvfb

# The whole save once, counted, not stopped.
full="$WORK_DIR/full"
fresh_copy "$full"
LD_PRELOAD="$STOPPER" VOLMARK_TEST_CALL_SCOPE="$full" VOLMARK_TEST_CALL_LOG="$WORK_DIR/full.log.raw" \
  start_game "$full"
wait_for_window
edit_and_save
menu_shows 1
[[ "$(version_of "$full/data/options.cfg" "$OLD_OPTIONS" "$NEW_OPTIONS")" == new ]] ||
  fail "the save wrote options.cfg as: $(od -c "$full/data/options.cfg")"
[[ "$(version_of "$full/data/delay.cfg" "$OLD_DELAY" "$NEW_DELAY")" == new ]] ||
  fail "the save wrote delay.cfg as: $(od -c "$full/data/delay.cfg")"
stop_game
normalised_log "$WORK_DIR/full.log.raw" "$full" >"$WORK_DIR/full.log"
count=$(wc -l <"$WORK_DIR/full.log")
echo "the save makes $count counted calls:"
sed 's/^/  /' "$WORK_DIR/full.log"
((count > 0)) || fail "the call counter saw no call of the save"
previous_options=old previous_delay=old
for stop in $(seq "$count"); do
  copy="$WORK_DIR/stop-$stop"
  fresh_copy "$copy"
  LD_PRELOAD="$STOPPER" VOLMARK_TEST_STOP_AFTER="$stop" VOLMARK_TEST_CALL_SCOPE="$copy" \
    VOLMARK_TEST_CALL_LOG="$copy.log.raw" start_game "$copy"
  wait_for_window
  edit_and_save
  # (Quietly: bash would report the kill on stderr.)
  { game_ended 5; } 2>/dev/null || fail "stop $stop: the game still runs after the save"
  [[ "$GAME_STATUS" -eq 137 ]] || fail "stop $stop: the game ended with status $GAME_STATUS, not by SIGKILL"
  cmp -s <(normalised_log "$copy.log.raw" "$copy") <(head -n "$stop" "$WORK_DIR/full.log") ||
    fail "stop $stop: the calls before the stop differ from the full save's: $(cat "$copy.log.raw")"
  call=$(sed -n "${stop}s/^[0-9]* //p" "$WORK_DIR/full.log")

  options=$(version_of "$copy/data/options.cfg" "$OLD_OPTIONS" "$NEW_OPTIONS")
  delay=$(version_of "$copy/data/delay.cfg" "$OLD_DELAY" "$NEW_DELAY")
  [[ "$options" != damaged ]] || fail "stop $stop ($call): options.cfg is damaged: $(od -c "$copy/data/options.cfg")"
  [[ "$delay" != damaged ]] || fail "stop $stop ($call): delay.cfg is damaged: $(od -c "$copy/data/delay.cfg")"
  [[ "$previous_options$options" != newold ]] || fail "stop $stop ($call): options.cfg is old again"
  [[ "$previous_delay$delay" != newold ]] || fail "stop $stop ($call): delay.cfg is old again"
  [[ "$options$delay" != oldnew ]] || fail "stop $stop ($call): delay.cfg is new while options.cfg is old"
  previous_options="$options" previous_delay="$delay"
  # Nothing new in the data directory but hidden files.
  left=$(comm -13 <(ls -A "$STAGE/data") <(ls -A "$copy/data") | tr '\n' ' ')
  [[ " $left" != *" "[!.]* ]] || fail "stop $stop ($call): the data directory gained visible files: $left"

  # The next start, leftovers and all: the surviving values on the options
  # screen, and Done saves them again unchanged.
  terrain=Tile
  [[ "$options" == new ]] && terrain="Single color"
  delay_value=1000
  [[ "$delay" == new ]] && delay_value=2000
  cp "$copy/data/options.cfg" "$WORK_DIR/survived.options"
  cp "$copy/data/delay.cfg" "$WORK_DIR/survived.delay"
  start_game "$copy"
  wait_for_window
  menu_shows 1
  tap Down
  tap space
  options_show 1 "$terrain" "$delay_value"
  tap Up
  tap space
  menu_shows 1
  cmp -s "$copy/data/options.cfg" "$WORK_DIR/survived.options" ||
    fail "stop $stop: the next start's save changed options.cfg"
  cmp -s "$copy/data/delay.cfg" "$WORK_DIR/survived.delay" ||
    fail "stop $stop: the next start's save changed delay.cfg"
  stop_game
  echo "stop $stop after $call: options.cfg $options, delay.cfg $delay, left behind: ${left:-nothing}; next start shows \"$terrain\" and $delay_value and saves again"
  rm -rf "$copy"
done
[[ "$options$delay" == newnew ]] || fail "after the last call of the save the files are $options and $delay"
echo "PASS: $count stops, every settings file whole, old or new in order"
