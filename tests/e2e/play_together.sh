#!/usr/bin/env bash
# A match played together through volmark-relay on 127.0.0.1, each program
# on an X server of its own and each player pressing only on their own:
# the host opens the room with a tile file only it has (its options name
# it), the guest joins and takes the lead at its turn and the host takes it
# back at the next (a lead change each way), a watcher joins once the match
# is under way and catches up from the whole log, and the host's program is
# killed during the flight of one of its shots, after which the guest leads
# and finishes the match alone, then leaves through the credits. The guest
# and the watcher say the same "N frames match", and the log each kept
# verifies with --play LOG --verify in a folder with none of the host's
# files. The log is kept as BUILD_DIR/e2e_play_together.vmr for the relay's
# measurements (tools/measure_relay.sh); PLAY_TOGETHER_DELAY=10000 plays
# it at the shipped pace for them (default 1000, ten times as fast).
#   play_together.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
source "$(dirname "$0")/support/together.bash"
require_tools
require_probe "$BUILD"
RELAY_PROGRAM="$BUILD/volmark-relay"
[[ -x "$RELAY_PROGRAM" ]] || fail "no relay at $RELAY_PROGRAM"
[[ -x "$BUILD/record_replay" ]] || fail "no record_replay in $BUILD"

# A small delay keeps the animations quick and the test short.
DELAY="${PLAY_TOGETHER_DELAY:-1000}"
[[ "$DELAY" =~ ^[0-9]+$ ]] || fail "PLAY_TOGETHER_DELAY must be a number: $DELAY"
private_stage "$STAGE" "$DELAY"
HOST_DIR="$WORK_DIR/host"
mv "$GAME_DIR" "$HOST_DIR"
cp -r "$HOST_DIR" "$WORK_DIR/guest"
cp -r "$HOST_DIR" "$WORK_DIR/watcher"
# The host's own tile: sand with its last rows changed, named by its options.
cp "$HOST_DIR/data/SAND.PUT" "$HOST_DIR/data/ONLY.PUT"
printf '\x21%.0s' $(seq 512) | dd of="$HOST_DIR/data/ONLY.PUT" bs=1 seek=7695 conv=notrunc status=none
printf ' 1, 150, 133, ONLY.PUT, 40, 159\r\n' >"$HOST_DIR/data/options.cfg"
NORMAL="$HOST_DIR/data/normal.pal"

"$RELAY_PROGRAM" --port=0 >"$WORK_DIR/relay.out" 2>"$WORK_DIR/relay.err" &
stop_on_exit $!
for _ in $(seq 100); do grep -q 'rooms at' "$WORK_DIR/relay.out" && break; sleep 0.05; done
RELAY=$(sed -n 's/^volmark-relay: rooms at \(ws:[^ ]*\)$/\1/p' "$WORK_DIR/relay.out")
[[ "$RELAY" == ws://127.0.0.1:* ]] || fail "the relay did not say where it listens: $(cat "$WORK_DIR/relay.err")"

start_program host --host --relay="$RELAY" --record "$WORK_DIR/host.vmr"
for _ in $(seq 100); do grep -q 'to watch' "$WORK_DIR/host.out" && break; sleep 0.05; done
PLAY=$(sed -n 's/^volmark: to play, join with *volmark --join=\(.*\)$/\1/p' "$WORK_DIR/host.out")
WATCH=$(sed -n 's/^volmark: to watch, join with *volmark --watch=\(.*\)$/\1/p' "$WORK_DIR/host.out")
[[ "$PLAY" == "$RELAY#"* && "$WATCH" == "$RELAY#"* ]] || { say_all; fail "the host gave no codes: $(cat "$WORK_DIR/host.out")"; }
start_program guest --join="$PLAY" --record "$WORK_DIR/guest.vmr"

wait_until 10 "the host's menu" menu_up host 1
wait_until 10 "the guest's menu" menu_up guest 1
# The guest moves the highlight (it leads), the host moves it back.
press_until guest Down "the guest's Down on the host" menu_up host 2
press_until host Up "the host's Up on the guest" menu_up guest 1
echo "menu: the lead went to the guest and back"

on host tap space
wait_until 5 "the setup dialog" on host screen_is setup "$NORMAL" 0 0 319 88 "${HEADER[@]}" \
  "big:10:65:247:2:1:New game" "plain:10:80:247:Input number of players (2-6):"
# Three players, the host's the first and the third: the match is still
# under way at the third turn, where the host's program is killed.
on host tap 3
on host tap n

turn_of() {  # turn_of WHO: sets TURN to the player whose banner WHO shows
  local player
  for player in 1 2 3; do
    if on "$1" screen_is "turn_$1" "$NORMAL" 0 190 319 199 "plain:10:190:247:Player $player's turn, press SPACE"; then
      TURN=$player
      return 0
    fi
  done
  return 1
}
result_on() {
  on "$1" screen_is "result_$1" "$NORMAL" 0 60 319 76 "big:10:65:247:2:1:The winner is.." ||
    on "$1" screen_is "result_$1" "$NORMAL" 0 60 319 199 "big:52:85:100:3:3:DRAW" "big:52:110:100:3:3:GAME"
}

# A time of the game's pace: the aim and the power move DELAY / 1000 times
# slower than at the test's own pace.
paced() { awk -v t="$1" -v d="$DELAY" 'BEGIN { printf "%.3f", t * d / 1000 }'; }

# The turns, as the whole-session test plays them; players 1 and 3 press on
# the host, player 2 on the guest, until the host is gone.
aims=(0.3 0.15 0.25 0.1 0.35 0.2 0.4)
powers=(0.1 0.06 0.03 0.12 0.08 0.04 0.11)
turns=0
killed=""
watching=""
deadline=$((SECONDS + 60 * (DELAY + 999) / 1000))
looker=host
while true; do
  ((SECONDS < deadline)) || { say_all; fail "no result after $turns turns"; }
  alive guest || { say_all; fail "the guest's program ended during the match"; }
  if turn_of "$looker"; then
    presser=guest
    [[ "$TURN" -ne 2 && -z "$killed" ]] && presser=host
    on "$presser" tap space
    sleep "$(paced "${aims[turns % ${#aims[@]}]}")"
    if ((turns < 6)); then
      on "$presser" xdotool keydown space sleep "$(paced "${powers[turns % ${#powers[@]}]}")" keyup space
    else
      on "$presser" xdotool keydown space sleep 0.005 keyup space
    fi
    turns=$((turns + 1))
    echo "turn $turns: player $TURN pressed on the $presser's program"
    if [[ -z "$watching" ]]; then
      # The watcher joins a match under way, at the log's length by now.
      start_program watcher --watch="$WATCH" --record "$WORK_DIR/watcher.vmr"
      watching=yes
    fi
    if [[ -z "$killed" && "$presser" == host && $turns -ge 3 ]]; then
      sleep 0.05
      kill -9 "${PIDS[host]}"
      killed=yes
      looker=guest
      echo "the host's program was killed during its shot's flight"
    fi
  elif result_on "$looker"; then
    break
  fi
  sleep 0.05
done
[[ -n "$killed" ]] || fail "the match ended before the host's program could be killed"
echo "match: $turns turns, finished on the guest"

# The guest leaves through the credits; the watcher follows to the end.
sleep 3
on guest tap space
wait_until 10 "the guest's menu after the match" menu_up guest 1
for key in Down Down Down; do on guest tap "$key"; done
wait_until 5 "Exit on the guest" menu_up guest 4
on guest tap space
for _ in $(seq 100); do grep -q 'Contact:' "$WORK_DIR/guest.out" && break; sleep 0.05; done
sleep 0.5
on guest tap x
for who in guest watcher; do
  for _ in $(seq 200); do alive "$who" || break; sleep 0.05; done
  alive "$who" && { say_all; fail "the $who's program did not end with the session"; }
  wait "${PIDS[$who]}"
  status=$?
  [[ $status -eq 0 ]] || { say_all; fail "the $who's program ended with status $status"; }
done

frames() { sed -n 's/^session: \([0-9]*\) frames match.*$/\1/p' "$WORK_DIR/$1.err" | tail -n1; }
guest_frames=$(frames guest)
watcher_frames=$(frames watcher)
[[ -n "$guest_frames" && "$guest_frames" == "$watcher_frames" ]] ||
  { say_all; fail "the guest and the watcher say different counts: '$guest_frames' and '$watcher_frames'"; }
cmp -s "$WORK_DIR/guest.vmr" "$WORK_DIR/watcher.vmr" || fail "the guest's and the watcher's logs differ"
# The lead went each way, and to the guest once more when the host was lost.
leads=$("$BUILD/record_replay" --list "$WORK_DIR/guest.vmr" | awk '$3 == "lead" {print $6}' | tr '\n' ' ')
[[ "$leads" == *"2 1 "* && "$leads" == *" 2 " ]] || fail "the log's leads name the devices $leads"
# The log plays in a folder with the shipped data only: the host's tile
# and options come from its header.
cp -r "$STAGE" "$WORK_DIR/playback"
verdict=$(cd "$WORK_DIR/playback" && ./volmark --play "$WORK_DIR/guest.vmr" --verify 2>&1) ||
  fail "the session's log does not verify: $verdict"
[[ "$verdict" == "replay: $guest_frames frames match" ]] || fail "the log's verdict: $verdict"
cp "$WORK_DIR/guest.vmr" "$BUILD/e2e_play_together.vmr" || fail "could not keep the log in $BUILD"
echo "PASS: $turns turns, lead changes each way, the host killed in flight, the guest and the watcher: $verdict"
