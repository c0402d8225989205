#!/usr/bin/env bash
# A match between the desktop program and a browser page through
# volmark-relay on 127.0.0.1, the relay serving the page as well: the
# desktop (under Xvfb, pressed by xdotool) hosts, the page joins by the
# link's #join=CODE and a second page watches by #watch=CODE from the
# match's middle (page_together.js plays it). Afterwards the page's log
# equals the desktop's byte for byte, so does the watcher's, both pages say
# the "N frames match" that the desktop says, and the log verifies with
# --play LOG --verify. A page also hosts a room of its own, and a page that
# a plain file server served plays alone.
#   page_together.sh SITE_DIR STAGE_DIR BUILD_DIR
set -uo pipefail
SITE=$(realpath -m "$1")
STAGE="$2"
BUILD=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$HERE/site_session.bash"
source "$HERE/browser_build.bash"
require_page_test "$SITE"/{index.html,page-session.js,volmark.js,volmark.wasm,volmark.data}
require_tools
require_probe "$BUILD"
RELAY_PROGRAM="$BUILD/volmark-relay"
[[ -x "$RELAY_PROGRAM" ]] || fail "no relay at $RELAY_PROGRAM"
install_puppeteer "$BUILD"

# A small delay keeps the animations quick and the test short; the page
# plays with the host's data, which the log's header carries.
private_stage "$STAGE" 1000

"$RELAY_PROGRAM" --port=0 --site="$SITE" >"$WORK_DIR/relay.out" 2>"$WORK_DIR/relay.err" &
stop_on_exit $!
for _ in $(seq 600); do grep -q 'the site at' "$WORK_DIR/relay.out" && break; sleep 0.05; done
RELAY=$(sed -n 's/^volmark-relay: rooms at \(ws:[^ ]*\)$/\1/p' "$WORK_DIR/relay.out")
PAGE_URL=$(sed -n 's/^volmark-relay: the site at \(http:[^ ]*\)$/\1/p' "$WORK_DIR/relay.out")
[[ "$RELAY" == ws://127.0.0.1:* && "$PAGE_URL" == http://127.0.0.1:* ]] ||
  fail "the relay did not say where it listens: $(cat "$WORK_DIR/relay.out" "$WORK_DIR/relay.err")"

start_xvfb
stop_on_exit "$XVFB_PID"
# Every tap acts (--keep-taps), however busy the machine.
(cd "$GAME_DIR" && exec ./volmark --host --relay="$RELAY" --keep-taps --record "$WORK_DIR/host.vmr" \
  >"$WORK_DIR/host.out" 2>"$WORK_DIR/host.err" </dev/null) &
HOST_PID=$!
stop_on_exit "$HOST_PID"
for _ in $(seq 600); do grep -q 'to watch' "$WORK_DIR/host.out" && break; sleep 0.05; done
PLAY=$(sed -n "s|^volmark: to play, join with *volmark --join=$RELAY#\(.*\)$|\1|p" "$WORK_DIR/host.out")
WATCH=$(sed -n "s|^volmark: to watch, join with *volmark --watch=$RELAY#\(.*\)$|\1|p" "$WORK_DIR/host.out")
[[ -n "$PLAY" && -n "$WATCH" ]] || fail "the host gave no codes: $(cat "$WORK_DIR/host.out" "$WORK_DIR/host.err")"
say_host() { echo "--- the desktop's standard error:"; cat "$WORK_DIR/host.err"; } >&2

# The same site from a plain file server, which no relay stands behind.
serve_site "$SITE"
NODE_PATH="$MODULES/node_modules" node "$HERE/page_together.js" --url "$PAGE_URL" --plain "$URL" --play "$PLAY" \
  --watch "$WATCH" --display "$DISPLAY" --browser "$CHROMIUM" --probe "$PROBE" --palettes "$ROOT/data" \
  --work "$WORK_DIR" --keep "$MODULES" | tee "$WORK_DIR/page_together.out"
((PIPESTATUS[0] == 0)) || { say_host; fail "the match with the page failed (pictures in $MODULES)"; }

for _ in $(seq 200); do kill -0 "$HOST_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$HOST_PID" 2>/dev/null && { say_host; fail "the desktop program did not end after its credits"; }
wait "$HOST_PID"
status=$?
[[ $status -eq 0 ]] || { say_host; fail "the desktop program ended with status $status"; }

for who in page watcher; do
  cmp -s "$WORK_DIR/host.vmr" "$WORK_DIR/$who.vmr" || fail "the $who's log differs from the desktop's"
done
host_frames=$(sed -n 's/^session: \([0-9]*\) frames match.*$/\1/p' "$WORK_DIR/host.err" | tail -n1)
[[ -n "$host_frames" ]] || { say_host; fail "the desktop said no frame count"; }
for who in page watcher; do
  grep -qx "$host_frames frames match" "$WORK_DIR/$who.lines" ||
    fail "the $who does not say the desktop's '$host_frames frames match': $(cat "$WORK_DIR/$who.lines")"
done
# The lead went to the page and back by their presses, to the page again
# and to the desktop when the page was hidden; the page, back as device 3,
# leads at its turn when the match lasted until then.
leads=$("$BUILD/record_replay" --list "$WORK_DIR/page.vmr" | awk '$3 == "lead" {print $6}' | tr '\n' ' ')
[[ "$leads" == "2 1 2 1 "* ]] || fail "the log's leads name the devices $leads"
if grep -q "turn 2: pressed on the page" "$WORK_DIR/page_together.out"; then
  [[ "$leads" == "2 1 2 1 3 1 "* ]] || fail "the page's turn is not in the log's leads: $leads"
fi
verdict=$(cd "$GAME_DIR" && ./volmark --play "$WORK_DIR/page.vmr" --verify 2>&1) ||
  fail "the page's log does not verify: $verdict"
echo "the page's log verifies: $verdict"
echo "the page and the watcher end with the desktop's $host_frames frames, their logs equal to its"
