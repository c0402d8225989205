#!/usr/bin/env bash
# The site in a real browser: headless Chromium (the system's, /usr/bin/chromium
# unless CHROMIUM says otherwise) driven by puppeteer-core with real key
# events, against the desktop program's own F12 picture of the main menu.
#   browser.sh SITE_DIR STAGE_DIR BUILD_DIR
# puppeteer-core comes at the version pinned in tests/web/package-lock.json,
# installed by `npm ci` into BUILD_DIR/web-test/ (it downloads no browser).
# The site is served on 127.0.0.1 at a free port by web/serve.py. Pictures of
# a failure are left in BUILD_DIR/web-test/.
set -uo pipefail
SITE=$(realpath -m "$1")
STAGE="$2"
BUILD=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$HERE/site_session.bash"
source "$HERE/browser_build.bash"
require_page_test "$SITE"/{index.html,volmark.js,volmark.wasm,volmark.data}
require_tools
require_probe "$BUILD"

install_puppeteer "$BUILD"

# The desktop program's F12 picture of the main menu, from the shipped data.
private_stage "$STAGE" 10000
start_xvfb
start_game "$GAME_DIR"
wait_for_window
wait_for_screen 5 menu "$GAME_DIR/data/normal.pal" 0 80 319 92 "plain:10:85:247:New game" ||
  fail "the desktop program's main menu did not show: $VERDICT"
f12_screenshot
cp "$SCREENSHOT" "$WORK_DIR/desktop-menu.png"

serve_site "$SITE"
run_page_test browser_test.js "the browser test" --desktop-menu "$WORK_DIR/desktop-menu.png"
