# Sourced by the tests of the browser build (tests/web/*.sh):
#   need_browser_build FILE...
# Each FILE of the browser build must be there. Run by hand (ctest) before
# `make web`, a test has nothing to check: it says what is missing and ends
# with status 77, which CTest reports as skipped (SKIP_RETURN_CODE in
# web_tests.cmake). `make test` builds the browser build first and sets
# VOLMARK_WEB_REQUIRED: there a missing file is a fault of the build (the
# tests looking in another folder than the one built), and the test fails.
need_browser_build() {
  local file missing=()
  for file in "$@"; do
    [[ -f "$file" ]] || missing+=("$file")
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ -n "${VOLMARK_WEB_REQUIRED:-}" ]]; then
    echo "FAIL: the browser build is not where the tests look: no ${missing[*]}" >&2
    exit 1
  fi
  echo "skipped: no ${missing[*]}: build the browser build first (make web)" >&2
  exit 77
}
