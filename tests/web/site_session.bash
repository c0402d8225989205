# Shared by the browser test (tests/web/browser.sh) and the browser
# measurement (tools/measure_web.sh); source it after
# tests/e2e/support/xvfb_session.bash, whose fail and cleanup it uses.

WEB_TESTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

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
