# Shared by the page tests (tests/web/*.sh) and the browser measurement
# (tools/measure_web.sh); source it after tests/e2e/support/xvfb_session.bash,
# whose fail and cleanup it uses, and tests/web/browser_build.bash.

WEB_TESTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# require_page_test FILE...: what a test of the page needs before it starts:
# the site's FILEs built, node, npm and python3, and the browser, which is
# /usr/bin/chromium unless CHROMIUM says otherwise (sets CHROMIUM).
require_page_test() {
  need_browser_build "$@"
  command -v node >/dev/null && command -v npm >/dev/null && command -v python3 >/dev/null ||
    fail "node, npm and python3 are needed; scripts/install-deps web installs them"
  CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
  [[ -x "$CHROMIUM" ]] || fail "no browser at $CHROMIUM; scripts/install-deps web installs chromium"
}

# run_page_test SCRIPT.js WHAT [ARGUMENT...]: the page test SCRIPT.js of
# this folder against the site at URL, with the browser, the screens' probe
# and palettes, the work folder and the folder for a failure's pictures;
# fails saying WHAT failed.
run_page_test() {
  local script="$1" what="$2"
  shift 2
  NODE_PATH="$MODULES/node_modules" node "$WEB_TESTS/$script" --url "$URL" --browser "$CHROMIUM" \
    --probe "$PROBE" --palettes "$WEB_TESTS/../../data" --work "$WORK_DIR" --keep "$MODULES" "$@" ||
    fail "$what failed (pictures in $MODULES)"
}

# install_puppeteer BUILD_DIR: puppeteer-core at the version that
# tests/web/package-lock.json pins, installed by `npm ci` into
# BUILD_DIR/web-test/ (it downloads no browser), and again only when the
# lock file changes; sets MODULES. The browser tests running side by side
# share the folder: one installs while the others wait for it.
install_puppeteer() {
  MODULES="$1/web-test"
  mkdir -p "$MODULES"
  exec {install_lock}>"$MODULES/.install-lock"
  flock "$install_lock" || fail "could not lock $MODULES for the install"
  if ! cmp -s "$WEB_TESTS/package-lock.json" "$MODULES/package-lock.json" || [[ ! -d "$MODULES/node_modules" ]]; then
    cp "$WEB_TESTS/package.json" "$WEB_TESTS/package-lock.json" "$MODULES/"
    (cd "$MODULES" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) ||
      fail "npm ci could not install puppeteer-core into $MODULES"
  fi
  exec {install_lock}>&-
}

# serve_site SITE_DIR: the site served as a static host would, by
# web/serve.py on 127.0.0.1 at a free port, until the script exits (the exit
# trap stops the server, then cleans up as before); sets URL.
serve_site() {
  python3 "$WEB_TESTS/../../web/serve.py" "$1" --port 0 >"$WORK_DIR/serve.out" 2>&1 &
  SERVER_PID=$!
  trap 'kill "$SERVER_PID" 2>/dev/null; cleanup' EXIT
  local i
  for i in $(seq 100); do
    grep -q "http://127.0.0.1:" "$WORK_DIR/serve.out" && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.05
  done
  URL=$(grep -o 'http://127.0.0.1:[0-9]*/' "$WORK_DIR/serve.out" | head -n1)
  [[ -n "$URL" ]] || fail "the server did not start: $(cat "$WORK_DIR/serve.out")"
}
