#!/usr/bin/env bash
# The relay's measurements (printed, never asserted):
#   tools/measure_relay.sh BUILD_DIR LOG [ROOMS...]
# LOG is a session's log, such as the one the end-to-end test keeps
# (BUILD_DIR/e2e_play_together.vmr) or a --record of --host or --join.
#  1. traffic: bytes per device per second, averaged and in the peak second,
#     the records going out in batches of a sixtieth of a second;
#  1b. memory: the heap a room holds with the whole log, rooms of four
#     devices in one process;
#  2. with the relay's test delay of 50 ms each way: a follower's lag behind
#     the leader, and a hand-over's cost;
#  3. one relay pinned to one core (the load generator on the others), for
#     each room count (default 25 50 100 200): rooms of four devices sending
#     the log at its real pace for 10 s, the relay's processor use and
#     memory, and each record's time from send to receipt (the median and
#     the 99th percentile), as the load generator sees it and as the relay
#     measures it itself (from the end of the read that brought a record to
#     the end of each write that delivers it: --measure).
# Everything talks to 127.0.0.1 only.
set -uo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 BUILD_DIR LOG [ROOMS...]" >&2; exit 2; }
BUILD="$1"
LOG="$2"
shift 2
ROOM_COUNTS=("${@:-25 50 100 200}")
read -r -a ROOM_COUNTS <<<"${ROOM_COUNTS[*]}"
RELAY="$BUILD/volmark-relay"
TOOL="$BUILD/measure_relay"
for program in "$RELAY" "$TOOL"; do [[ -x "$program" ]] || { echo "no $program; build it first" >&2; exit 1; }; done
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
CORES=$(nproc)
OUT=$(mktemp -d)
RELAY_PID=""
trap '[[ -n "$RELAY_PID" ]] && kill "$RELAY_PID" 2>/dev/null; rm -rf "$OUT"' EXIT

start_relay() {
  taskset -c 0 "$RELAY" --port=0 --rooms=100000 --devices=16 --connections-per-address=100000 "$@" \
    >"$OUT/relay.out" 2>&1 &
  RELAY_PID=$!
  for _ in $(seq 100); do grep -q 'rooms at' "$OUT/relay.out" && break; sleep 0.05; done
  URL=$(sed -n 's/^volmark-relay: rooms at //p' "$OUT/relay.out")
}
stop_relay() {
  kill "$RELAY_PID" 2>/dev/null
  wait "$RELAY_PID" 2>/dev/null
  RELAY_PID=""
}
ticks() { awk '{print $14 + $15}' "/proc/$RELAY_PID/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$RELAY_PID/status"; }

echo "== traffic"
"$TOOL" traffic "$LOG"

echo "== a room's memory"
"$TOOL" memory "$LOG" 20

echo "== a relay 50 ms away each way"
start_relay --delay=50
"$TOOL" lag "$URL" "$LOG" 10
stop_relay

echo "== one relay on one core (the load on cores 1-$((CORES - 1)))"
HZ=$(getconf CLK_TCK)
for rooms in "${ROOM_COUNTS[@]}"; do
  start_relay --measure
  empty=$(rss)
  taskset -c "1-$((CORES - 1))" "$TOOL" load "$URL" "$LOG" "$rooms" 10 >"$OUT/load.out" 2>&1 &
  load=$!
  for _ in $(seq 1200); do grep -q 'rooms open' "$OUT/load.out" && break; sleep 0.05; done
  opened=$(rss)
  start=$(ticks)
  began=$(date +%s.%N)
  wait "$load"
  used=$(($(ticks) - start))
  took=$(echo "$(date +%s.%N) - $began" | bc)
  echo "rooms $rooms: processor $(echo "scale=1; 100 * $used / $HZ / $took" | bc)% of one core," \
    "memory $(((opened - empty) / rooms)) kB per room ($opened kB in all);" \
    "$(sed -n 's/^rooms [0-9]*: //p' "$OUT/load.out")"
  stop_relay
  echo "  at the relay: $(sed -n 's/^volmark-relay: \([0-9]* deliveries.*\)$/\1/p' "$OUT/relay.out")"
done
