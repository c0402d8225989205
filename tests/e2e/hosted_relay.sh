#!/usr/bin/env bash
# volmark --host with the relay inside the program, told to listen on
# 127.0.0.1 only: the host's program prints the codes and that one address,
# a guest joins with the printed play line and plays (it takes the lead in
# the menu and starts a match the host's screen shows), and closing the
# host's window ends the host's program, its relay and the room: the guest's
# program stops, saying why.
#   hosted_relay.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
source "$(dirname "$0")/support/together.bash"
require_tools
require_probe "$BUILD"

private_stage "$STAGE" 1000
HOST_DIR="$WORK_DIR/host"
mv "$GAME_DIR" "$HOST_DIR"
cp -r "$HOST_DIR" "$WORK_DIR/guest"
NORMAL="$HOST_DIR/data/normal.pal"

start_program host --host --listen=127.0.0.1
wait_until 15 "the host's codes" grep -q 'to watch' "$WORK_DIR/host.out"
grep -q "^volmark: hosting a room on this program's relay; it closes when this program does$" "$WORK_DIR/host.out" ||
  { say_all; fail "the host did not say that the room closes with it"; }
# Listening on 127.0.0.1 only, that is the one address it gives.
mapfile -t PLAYS < <(sed -n 's/^volmark: to play, join with *volmark --join=\(.*\)$/\1/p' "$WORK_DIR/host.out")
mapfile -t WATCHES < <(sed -n 's/^volmark: to watch, join with *volmark --watch=\(.*\)$/\1/p' "$WORK_DIR/host.out")
[[ ${#PLAYS[@]} -eq 1 && ${#WATCHES[@]} -eq 1 ]] || { say_all; fail "the host gave other than one address"; }
code='[a-z]{4}-[a-z]{4}-[a-z]{4}-[a-z]{4}'
[[ "${PLAYS[0]}" =~ ^ws://127\.0\.0\.1:[0-9]+/#$code$ ]] || { say_all; fail "the play line: ${PLAYS[0]}"; }
[[ "${WATCHES[0]}" =~ ^ws://127\.0\.0\.1:[0-9]+/#$code$ ]] || { say_all; fail "the watch line: ${WATCHES[0]}"; }
[[ "${PLAYS[0]%#*}" == "${WATCHES[0]%#*}" && "${PLAYS[0]#*#}" != "${WATCHES[0]#*#}" ]] ||
  fail "the play and watch lines: ${PLAYS[0]} and ${WATCHES[0]}"
# Nothing but loopback reaches it.
port=${PLAYS[0]#ws://127.0.0.1:}
port=${port%%/*}
if ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then
  ss -Hltn "sport = :$port" | awk '{print $4}' | grep -qvx "127.0.0.1:$port" &&
    fail "the relay listens beyond 127.0.0.1: $(ss -Hltn "sport = :$port")"
fi

start_program guest --join="${PLAYS[0]}"

setup_on() {
  on "$1" screen_is "setup_$1" "$NORMAL" 0 0 319 88 "${HEADER[@]}" \
    "big:10:65:247:2:1:New game" "plain:10:80:247:Input number of players (2-6):"
}
banner_on() {
  on "$1" screen_is "turn_$1" "$NORMAL" 0 190 319 199 "plain:10:190:247:Player 1's turn, press SPACE"
}

wait_until 15 "the host's menu" menu_up host 1
wait_until 15 "the guest's menu" menu_up guest 1
# The guest plays: it takes the lead and starts a match of two, which the
# host's screen shows.
press_until guest Down "the guest's Down on the host" menu_up host 2
press_until guest Up "the guest's Up on the host" menu_up host 1
press_until guest space "the guest's setup dialog on the host" setup_on host
on guest tap 2
on guest tap n
wait_until 15 "the first turn's banner on the host" banner_on host
wait_until 15 "the first turn's banner on the guest" banner_on guest
echo "the guest joined at the printed address and started a match"

window=$(on host xdotool search --name '^Volmark$' | head -n1)
[[ -n "$window" ]] || fail "no window named Volmark on the host's display"
on host close_window "$window"
for _ in $(seq 200); do alive host || break; sleep 0.05; done
alive host && { say_all; fail "the host's program still runs 10 s after its window was asked to close"; }
wait "${PIDS[host]}"
status=$?
[[ $status -eq 0 ]] || { say_all; fail "the host's program ended with status $status"; }
for _ in $(seq 200); do alive guest || break; sleep 0.05; done
alive guest && { say_all; fail "the guest's program still runs 10 s after the host's ended"; }
wait "${PIDS[guest]}"
status=$?
grep -q "^session: the session closed: the host's program has ended, and with it the room$" "$WORK_DIR/guest.err" ||
  { say_all; fail "the guest was not told why the room went (status $status)"; }
echo "PASS: the hosted relay on 127.0.0.1 gave its codes, the guest played, and closing the host's window" \
  "ended the room with its reason on the guest (status $status)"
