# The start of every end-to-end script, which CTest runs as
# `SCRIPT STAGE_DIR BUILD_DIR` (tests/CMakeLists.txt):
#   source "$(dirname "$0")/support/prologue.bash" "$@"
# Sets STAGE (the staged game, never changed by a test), BUILD (the build
# folder, with the tools) and SOURCE_DIR (the checkout), and brings the
# shared session helpers of xvfb_session.bash: WORK_DIR, removed with
# everything started there on every exit, fail, the X server and the game,
# and without_display.
set -uo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $(basename "$0") STAGE_DIR BUILD_DIR" >&2
  exit 2
fi
STAGE="$1"
BUILD="$2"
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.bash"
