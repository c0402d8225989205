#!/usr/bin/env bash
# The Debian package as `make package` builds it, packed afresh from the
# build folder into a folder of its own, judged by lintian: no error and no
# warning, except the tags that a maintainer without an address causes, which
# only the project's owner can remove (make package MAINTAINER='Name
# <address>'). Without a maintainer given, the control file and the
# changelog name the Volmark authors.
#   lintian.sh BUILD_DIR
set -uo pipefail
BUILD="$1"
WORK_DIR="$(mktemp -d)"
trap 'rm -rf "$WORK_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps test installs it)"

# Tags that come from "the Volmark authors" standing without an address: in
# the control file's Maintainer field, and in the changelog's trailer line.
ALLOWED_WITHOUT_ADDRESS=(malformed-contact syntax-error-in-debian-changelog)

cpack -G DEB -B "$WORK_DIR" --config "$BUILD/CPackConfig.cmake" >"$WORK_DIR/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$WORK_DIR/cpack.log")"
packages=("$WORK_DIR"/*.deb)
[[ ${#packages[@]} -eq 1 && -f "${packages[0]}" ]] || fail "cpack made no single package: ${packages[*]}"
package="${packages[0]}"

maintainer=$(sed -n 's/^VOLMARK_PACKAGE_MAINTAINER:STRING=//p' "$BUILD/CMakeCache.txt")
control_maintainer=$(dpkg-deb -f "$package" Maintainer)
if [[ -z "$maintainer" ]]; then
  [[ "$control_maintainer" == "the Volmark authors" ]] ||
    fail "with no maintainer given the control file names '$control_maintainer'"
  allowed=("${ALLOWED_WITHOUT_ADDRESS[@]}")
else
  [[ "$control_maintainer" == "$maintainer" ]] ||
    fail "the control file names '$control_maintainer', not the maintainer given, '$maintainer'"
  allowed=()
fi
dpkg-deb -x "$package" "$WORK_DIR/root" || fail "dpkg-deb cannot unpack the package"
trailer=$(gzip -dc "$WORK_DIR/root/usr/share/doc/volmark/changelog.gz" | grep '^ -- ')
[[ "$trailer" == " -- ${control_maintainer}  "* ]] ||
  fail "the changelog is signed '$trailer', not by '$control_maintainer'"

lintian --no-cfg --fail-on none "$package" >"$WORK_DIR/lintian.log" 2>"$WORK_DIR/lintian.err" ||
  fail "lintian could not judge the package: $(cat "$WORK_DIR/lintian.err")"
unexpected=()
while read -r line; do
  [[ "$line" =~ ^[EW]:\ [^:]+:\ ([^ ]+) ]] || continue
  tag="${BASH_REMATCH[1]}"
  found=0
  for name in "${allowed[@]}"; do
    [[ "$tag" == "$name" ]] && found=1
  done
  ((found)) || unexpected+=("$line")
done <"$WORK_DIR/lintian.log"
if ((${#unexpected[@]})); then
  printf '%s\n' "${unexpected[@]}" >&2
  fail "lintian reports ${#unexpected[@]} error(s) or warning(s) the package can remove"
fi
echo "lintian: no error or warning beyond ${allowed[*]:-none}"
