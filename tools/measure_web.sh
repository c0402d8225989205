#!/usr/bin/env bash
# What the browser build costs, beside the desktop program, each figure with
# the command that reproduces it:
#   - the site's files, as they are and gzip'ed as a static host serves them;
#   - in headless Chromium (tools/measure_web.js): navigation to the first
#     picture, the idle main menu's processor use, a full-power shot's wall
#     time and processor use; a later flight in each scale mode beside the
#     bare page of that mode's canvas (tools/bare_page/), and where the
#     page's main thread spends the flight;
#   - the same shot in the desktop program under Xvfb, on the same landscape:
#     both clocks of day are held at one instant (the game seeds its random
#     draws from it; tools/fixed_clock.c for the desktop), and the two first
#     banners' pictures are compared to show it;
#   - replay verification speed, in frames per second, of Node's
#     volmark-verify.js beside the desktop's --verify.
#
#   tools/measure_web.sh [SITE_DIR] [BUILD_DIR] [WEB_BUILD_DIR]
#
# SITE_DIR defaults to build-web, BUILD_DIR (the desktop build, with its
# staged game and xwd_probe) to build, and WEB_BUILD_DIR (the browser
# build's folder, with volmark-verify.js) to build-web-obj; all below the
# checkout.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SITE=$(realpath "${1:-$ROOT/build-web}")
BUILD=$(realpath "${2:-$ROOT/build}")
VERIFIER=$(realpath "${3:-$ROOT/build-web-obj}")/volmark-verify.js
STAGE="$BUILD/stage"
CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
CLOCK=1797854400.37  # a fixed instant: 08:00:00.37 UTC
export TZ=UTC
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$ROOT/tests/web/site_session.bash"
require_tools node npm cc gzip python3
require_probe "$BUILD"
for file in "$SITE"/{volmark.js,volmark.wasm,volmark.data} "$VERIFIER"; do
  [[ -f "$file" ]] || fail "no $file: make web first"
done

echo "== site (gzip -9 as a static host serves it): ls -l $SITE; gzip -9c FILE | wc -c"
total=0 packed=0
for file in index.html volmark-page.js page-touch-keys.js page-session.js volmark.css icon.svg volmark.js volmark.wasm volmark.data; do
  [[ -f "$SITE/$file" ]] || continue
  size=$(stat -c %s "$SITE/$file") zipped=$(gzip -9c "$SITE/$file" | wc -c)
  total=$((total + size)) packed=$((packed + zipped))
  printf '  %-16s %8d bytes, %8d gzip'"'"'ed\n' "$file" "$size" "$zipped"
done
printf '  %-16s %8d bytes, %8d gzip'"'"'ed (%.0f kB)\n' "all" "$total" "$packed" "$(echo "$packed / 1024" | bc -l)"

echo "== replay verification speed: node WEB_BUILD_DIR/volmark-verify.js FILE beside volmark --play FILE --verify"
# Node's start-up and the module's compilation, paid once a run: a run that
# only prints its usage.
start=$(date +%s%N)
for _ in 1 2 3 4 5; do node "$VERIFIER" >/dev/null 2>&1; done
echo "  node start-up with the module: $((($(date +%s%N) - start) / 5000000)) ms a run (included below)"
# The fixtures are short; a soak session (volmark_soak --seed 7 --record)
# gives a long one.
replays=("$ROOT"/tests/replays/*.vmr)
if [[ -x "$BUILD/volmark_soak" ]] && (cd "$WORK_DIR" && "$BUILD/volmark_soak" --seed 7 --record "$WORK_DIR/soak-7.vmr" >/dev/null); then
  replays+=("$WORK_DIR/soak-7.vmr")
fi
for fixture in "${replays[@]}"; do
  rm -rf "$WORK_DIR/verify" && mkdir "$WORK_DIR/verify" && cp -R "$ROOT/data" "$WORK_DIR/verify/data"
  for builder in desktop browser; do
    start=$(date +%s%N)
    for _ in 1 2 3 4 5; do
      if [[ $builder == desktop ]]; then
        out=$(cd "$WORK_DIR/verify" && "$STAGE/volmark" --play "$fixture" --verify 2>&1)
      else
        out=$(cd "$WORK_DIR/verify" && node "$VERIFIER" "$fixture" 2>&1)
      fi
    done
    ms=$((($(date +%s%N) - start) / 5000000))
    frames=$(sed -n 's/^replay: \([0-9]*\) frames\{0,1\} match$/\1/p' <<<"$out")
    printf '  %-28s %-8s %4d frames in %5d ms per run: %6.0f frames/s\n' "$(basename "$fixture")" "$builder" \
      "${frames:-0}" "$ms" "$(echo "${frames:-0} * 1000 / ($ms + 0.001)" | bc -l)"
  done
done

install_puppeteer "$BUILD"
serve_site "$SITE"
echo "== headless Chromium: NODE_PATH=$MODULES/node_modules node tools/measure_web.js --url $URL ..."
NODE_PATH="$MODULES/node_modules" node "$ROOT/tools/measure_web.js" --url "$URL" --browser "$CHROMIUM" \
  --probe "$PROBE" --palettes "$ROOT/data" --work "$WORK_DIR" --clock "$CLOCK" \
  --banner-pngs "$WORK_DIR/browser-banner" --bare-page "$ROOT/tools/bare_page" | sed 's/^/  /' || fail "the browser measurement failed"

echo "== desktop, the same shot: LD_PRELOAD=fixed_clock.so VOLMARK_FIXED_CLOCK=$CLOCK TZ=UTC volmark under Xvfb"
cc -O2 -shared -fPIC -o "$WORK_DIR/fixed_clock.so" "$ROOT/tools/fixed_clock.c" -ldl -lm || fail "cannot build fixed_clock.so"
cp -r "$STAGE" "$WORK_DIR/game"
NORMAL="$WORK_DIR/game/data/normal.pal"
start_xvfb
export VOLMARK_FIXED_CLOCK=$CLOCK
# to_first_banner: the desktop game started on the fixed clock, New game
# with two players and no names, up to the first turn's banner.
to_first_banner() {
  LD_PRELOAD="$WORK_DIR/fixed_clock.so" start_game "$WORK_DIR/game"
  wait_for_window
  wait_for_screen 5 menu "$NORMAL" 0 80 319 92 "plain:10:85:247:New game" || fail "no menu: $VERDICT"
  tap space
  sleep 0.3
  tap 2
  tap n
  wait_for_screen 10 banner "$NORMAL" 0 190 319 199 "plain:10:190:247:Player 1's turn, press SPACE" || fail "no banner"
}
to_first_banner
f12_screenshot
desktop_banner=$SCREENSHOT
mkdir -p "$BUILD/web-measure"
cp "$desktop_banner" "$BUILD/web-measure/desktop-banner.png"
rm -f "$BUILD"/web-measure/browser-banner-*.png
cp "$WORK_DIR"/browser-banner-*.png "$BUILD/web-measure/"
# The desktop's one F12 picture against each of the browser's: the turn
# marker turns while the banner waits, so one of them shows its frame.
NODE_PATH="$MODULES/node_modules" node -e '
  const { decodePng, difference } = require(process.argv[1]);
  const fs = require("fs");
  const desktop = decodePng(fs.readFileSync(process.argv[2]));
  const verdicts = process.argv.slice(3).map((file) => difference(decodePng(fs.readFileSync(file)), desktop));
  const same = verdicts.indexOf(null);
  console.log("  first banner: " + (same >= 0
    ? `the same picture in both builds (picture ${same + 1} of the ${verdicts.length} that the browser took as the turn marker turned)`
    : `pictures differ: ${verdicts.join("; ")} (all in BUILD/web-measure/)`));
' "$ROOT/tests/web/picture.js" "$desktop_banner" "$WORK_DIR"/browser-banner-*.png
# The steep shot as the browser measurement plays it, three times, each in a
# new session on the same landscape.
walls=()
for round in 1 2 3; do
  if ((round > 1)); then
    kill "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null
    to_first_banner
  fi
  tap space
  sleep 0.55
  xdotool keydown space
  start=$(date +%s%N)
  (sleep 1.6; xdotool keyup space) &
  releaser=$!
  end=$((SECONDS + 30))
  until screen_is banner "$NORMAL" 0 190 319 199 "plain:10:190:247:Player 2's turn, press SPACE" ||
        screen_is result "$NORMAL" 0 60 319 76 "big:10:65:247:2:1:The winner is.."; do
    ((SECONDS < end)) || fail "the shot did not end"
  done
  walls+=($((($(date +%s%N) - start) / 1000000)))
  wait "$releaser"
done
sorted=($(printf '%s\n' "${walls[@]}" | sort -n))
# Once more, unwatched: the program's processor use in the flight window the
# browser measurement takes (from 1.5 s after SPACE down to 0.3 s before the
# shot's end).
kill "$GAME_PID" 2>/dev/null; wait "$GAME_PID" 2>/dev/null
to_first_banner
tap space
sleep 0.55
xdotool keydown space
(sleep 1.6; xdotool keyup space) &
releaser=$!
sleep 1.5
window_ms=$((sorted[0] - 1800))
ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }
before=$(ticks)
sleep "$(echo "$window_ms / 1000" | bc -l)"
after=$(ticks)
wait "$releaser"
flight_cpu=$(echo "($after - $before) * 100 / $(getconf CLK_TCK) / ($window_ms / 1000)" | bc -l)
echo "  shot: median ${sorted[1]} ms (${walls[*]}) from SPACE down to the next banner or result (screen read every ~30 ms)"
printf '  flight and explosion, unwatched: %.1f %% of a core over %.1f s after the bar is full\n' "$flight_cpu" "$(echo "$window_ms / 1000" | bc -l)"
