#!/usr/bin/env bash
# Every power of the bar in the browser: the site in headless Chromium (the
# system's, /usr/bin/chromium unless CHROMIUM says otherwise), SPACE released
# at eight places across one power step (tests/web/power_steps.js).
#   power_steps.sh SITE_DIR BUILD_DIR
# puppeteer-core as for browser.sh; the screens are told by the display
# tests' probe from BUILD_DIR. Pictures of a failure are left in
# BUILD_DIR/web-test/.
set -uo pipefail
SITE=$(realpath -m "$1")
BUILD=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$HERE/site_session.bash"
source "$HERE/browser_build.bash"
require_page_test "$SITE"/{index.html,volmark.js,volmark.wasm,volmark.data}
require_probe "$BUILD"

install_puppeteer "$BUILD"
serve_site "$SITE"
run_page_test power_steps.js "the power steps test"
