#!/usr/bin/env bash
# A soak session saved as a replay plays back on the real program frame for
# frame, as the replay of a failing session must:
#   replay_check.sh SOAK PROGRAM DATA_DIR SEED
set -euo pipefail
soak=$(realpath "$1")
program=$(realpath "$2")
data=$(realpath "$3")
seed="$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$soak" --seed "$seed" --record "$work/session.vmr")
bash "$(dirname "$0")/../replays/verify.sh" "$program" "$data" "$work/session.vmr"
