#!/usr/bin/env bash
# The page's on-screen keys in headless Chromium (the system's, /usr/bin/chromium
# unless CHROMIUM says otherwise), driven by puppeteer-core's touchscreen:
#   touch_keys.sh SITE_DIR BUILD_DIR
# The site is served on 127.0.0.1 at a free port by web/serve.py; pictures
# of a failure are left in BUILD_DIR/web-test/.
set -uo pipefail
SITE=$(realpath -m "$1")
BUILD=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/e2e/support/xvfb_session.bash"
source "$HERE/site_session.bash"
source "$HERE/browser_build.bash"
require_page_test "$SITE"/{index.html,page-touch-keys.js,volmark.js,volmark.wasm,volmark.data}
require_probe "$BUILD"

install_puppeteer "$BUILD"
serve_site "$SITE"
run_page_test touch_keys.js "the on-screen keys test"
