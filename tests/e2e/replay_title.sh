#!/usr/bin/env bash
# A window that plays a replay says so in its title, with the replay's name.
#   replay_title.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools

private_stage "$STAGE" 1000
start_xvfb
start_game "$GAME_DIR" --window --play "$SOURCE_DIR/tests/replays/setup_typed_names.vmr"
title='^Volmark - replay of setup_typed_names\.vmr$'
window=$(timeout 10 xdotool search --sync --name "$title" | head -n1)
[[ -n "$window" ]] || fail "no window titled \"Volmark - replay of setup_typed_names.vmr\" appeared"
close_window "$window"
game_ended 5 || fail "the replay still plays 5 s after its window was asked to close"
echo "PASS: the replay's window is titled \"Volmark - replay of setup_typed_names.vmr\""
