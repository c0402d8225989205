#!/usr/bin/env bash
# The game as a player gets it: installed into a temporary root, its desktop
# entry, AppStream metadata and manual page checked by the usual tools, its
# icons in every size, and the launcher started twice under Xvfb with a home
# of its own: the first start makes the game folder from the installed data,
# the second, after an upgrade changed the installed files, refreshes the
# pictures but keeps the player's settings. Every path holds a space, as a
# player's may.
#   install.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools desktop-file-validate appstreamcli groff cmp od
require_probe "$BUILD"

APP_ID=org.volmark.Volmark
ROOT="$WORK_DIR/install root"
PREFIX="$ROOT/usr"
SHIPPED="$PREFIX/share/volmark/data"
LAUNCHER="$PREFIX/bin/volmark"
export HOME="$WORK_DIR/player home"
mkdir -p "$HOME"
unset XDG_DATA_HOME
GAME_FOLDER="$HOME/.local/share/volmark"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[[ -n "$VERSION" ]] || fail "no project version in $BUILD/CMakeCache.txt"

DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >"$WORK_DIR/install.log" ||
  fail "cmake --install failed: $(cat "$WORK_DIR/install.log")"

# --- What is installed, and the checkers' verdicts.
[[ -x "$LAUNCHER" ]] || fail "no launcher at usr/bin/volmark"
[[ -x "$PREFIX/libexec/volmark/volmark" ]] || fail "no program at usr/libexec/volmark/volmark"
for name in options.cfg delay.cfg normal.pal bright.pal 1.gfx 2.gfx 3.gfx 4.gfx GRASS.PUT ROCK.PUT SAND.PUT; do
  [[ -f "$SHIPPED/$name" ]] || fail "the installed data lacks $name"
done
for name in README.md copyright; do
  [[ -f "$PREFIX/share/doc/volmark/$name" ]] || fail "no $name in share/doc/volmark"
done
cmp -s "$PREFIX/share/doc/volmark/README.md" "$SOURCE_DIR/README.md" ||
  fail "the installed README is not the checkout's"
desktop="$PREFIX/share/applications/$APP_ID.desktop"
metainfo="$PREFIX/share/metainfo/$APP_ID.metainfo.xml"
manual="$PREFIX/share/man/man6/volmark.6"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$metainfo" >"$WORK_DIR/appstream.log" ||
  fail "appstreamcli rejects the metadata: $(cat "$WORK_DIR/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch the installed desktop entry"
grep -q '^Icon='"$APP_ID"'$' "$desktop" || fail "the desktop entry names another icon"
grep -qx 'Exec=volmark --from-menu' "$desktop" ||
  fail "the desktop entry does not tell the game that it was started from the menu (--from-menu)"
grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "the metadata has no release $VERSION"
grep -q "^\.TH VOLMARK 6 .*\"Volmark $VERSION\"" "$manual" || fail "the manual page is not of version $VERSION"
man_warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$manual" 2>&1)
[[ -z "$man_warnings" ]] || fail "groff warns about the manual page: $man_warnings"

# Each icon a PNG of its size in RGB: the signature, then the IHDR chunk's
# width, height, bit depth 8 and colour type 2.
for size in 16 32 48 64 128 256; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
  header=$(od -An -tx1 -N26 "$icon" | tr -d ' \n')
  expected=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x0802' "$size" "$size")
  [[ "$header" == "$expected" ]] || fail "the ${size}x${size} icon is not a ${size}x${size} RGB PNG: $header"
done
echo "installed: program, data, launcher, desktop entry, metadata, manual page and icons pass their checks"

# --- Without a home the launcher cannot make the game folder: it says so.
status=0
env -u HOME -u XDG_DATA_HOME "$LAUNCHER" >/dev/null 2>"$WORK_DIR/nohome.err" || status=$?
[[ $status -eq 1 ]] || fail "the launcher without HOME ended with status $status, not 1"
grep -q "XDG_DATA_HOME nor HOME" "$WORK_DIR/nohome.err" || fail "no word of the missing HOME: $(cat "$WORK_DIR/nohome.err")"

# --- The launcher hands every argument over untouched after -C and the game
# folder, stays where it was started, and ends with the program's status:
# seen in a copy of the installed tree whose program is a script that
# reports what it got.
STUB_ROOT="$WORK_DIR/stub root"
cp -a "$ROOT" "$STUB_ROOT"
cat >"$STUB_ROOT/usr/libexec/volmark/volmark" <<'STUB'
#!/bin/sh
pwd
for argument in "$@"; do printf '[%s]\n' "$argument"; done
exit 3
STUB
status=0
(cd "$WORK_DIR" && env HOME="$WORK_DIR/stub home" XDG_DATA_HOME= "$STUB_ROOT/usr/bin/volmark" \
  '--scale=sharp' 'two  words' '' '*' >"$WORK_DIR/stub.out") || status=$?
[[ $status -eq 3 ]] || fail "the launcher ended with status $status, not the program's 3"
printf '%s\n' "$WORK_DIR" '[-C]' "[$WORK_DIR/stub home/.local/share/volmark]" \
  '[--scale=sharp]' '[two  words]' '[]' '[*]' >"$WORK_DIR/stub.expected"
cmp -s "$WORK_DIR/stub.expected" "$WORK_DIR/stub.out" ||
  fail "the program did not get -C, the game folder and the arguments: $(diff "$WORK_DIR/stub.expected" "$WORK_DIR/stub.out")"

# launch LAUNCHER [ARGUMENT...]: starts it from the work folder, not the game
# folder, so that only the launcher can bring the game to its data.
launch() {
  GAME_OUT="$WORK_DIR/game.out"
  GAME_ERR="$WORK_DIR/game.err"
  : >"$GAME_OUT"  # emptied before the start, as start_game does
  : >"$GAME_ERR"
  (cd "$WORK_DIR" && exec "$@" >"$GAME_OUT" 2>"$GAME_ERR" </dev/null) &
  GAME_PID=$!
}

# menu_shows ITEM: the main menu's items, ITEM highlighted, in the colours of
# the player's normal.pal.
menu_shows() {
  local items=() i=1 item colour
  for item in "New game" "Options" "Change palette" "Exit"; do
    colour=240
    ((i == $1)) && colour=247
    items+=("plain:10:$((75 + 10 * i)):$colour:$item")
    i=$((i + 1))
  done
  shot menu
  "$PROBE" picture "$WORK_DIR/menu.xwd" "$GAME_FOLDER/data/normal.pal" 0 80 319 125 "${items[@]}" >/dev/null
}

wait_for_menu() {
  local end=$((SECONDS + 5))
  until menu_shows "$1"; do
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its menu showed item $1"
    ((SECONDS < end)) || fail "the main menu with item $1 highlighted did not show"
    sleep 0.1
  done
}

# exit_through_credits: Up from New game wraps to Exit, SPACE chooses it, and
# a key press ends the credits with status 0.
exit_through_credits() {
  wait_for_menu 1
  tap Up
  wait_for_menu 4
  tap space
  wait_for_text "$GAME_OUT" "Contact:" 5
  press_until_end x
  [[ "$GAME_STATUS" -eq 0 ]] || fail "the game ended with status $GAME_STATUS, not 0"
}

# same_as_shipped NAME...: the player's copy equals the installed file.
same_as_shipped() {
  local name
  for name in "$@"; do
    cmp -s "$SHIPPED/$name" "$GAME_FOLDER/data/$name" || fail "the game folder's $name differs from the installed one"
  done
}

start_xvfb

# --- First start: HOME/.local/share/volmark is made from the installed data.
[[ -e "$GAME_FOLDER" ]] && fail "the game folder is there before the first start"
launch "$LAUNCHER"
wait_for_window
for file in "$SHIPPED"/*; do
  same_as_shipped "$(basename "$file")"
done
exit_through_credits
echo "first start: game folder made from the installed data, menu, credits, status 0"

# --- An upgrade: a changed picture, a new tile set and new default settings.
# The player has changed both settings and added a tile set of their own.
last=$(($(stat -c %s "$SHIPPED/3.gfx") - 1))
byte=$(od -An -tu1 -j "$last" -N1 "$SHIPPED/3.gfx" | tr -d ' ')
printf '%b' "\\0$(printf '%03o' $(((byte + 1) % 256)))" |
  dd of="$SHIPPED/3.gfx" bs=1 seek="$last" conv=notrunc status=none
cmp -s "$SHIPPED/3.gfx" "$GAME_FOLDER/data/3.gfx" && fail "the test did not change the installed 3.gfx"
cp "$SHIPPED/GRASS.PUT" "$SHIPPED/MOSS.PUT"
printf ' 1 , 5 , 6 ,SAND.PUT, 7 , 8 \r\n' >"$SHIPPED/options.cfg"
printf ' 20000 \r\n' >"$SHIPPED/delay.cfg"
printf ' 0 , 1 , 2 ,ROCK.PUT, 3 , 4 \r\n' >"$WORK_DIR/options.player"
printf ' 9000 \r\n' >"$WORK_DIR/delay.player"
cp "$WORK_DIR/options.player" "$GAME_FOLDER/data/options.cfg"
cp "$WORK_DIR/delay.player" "$GAME_FOLDER/data/delay.cfg"
cp "$SHIPPED/ROCK.PUT" "$GAME_FOLDER/data/MINE.PUT"

# --- Second start, through a link from another bin folder and with
# XDG_DATA_HOME naming the same data home.
mkdir -p "$WORK_DIR/other bin"
ln -s "$LAUNCHER" "$WORK_DIR/other bin/volmark"
export XDG_DATA_HOME="$HOME/.local/share"
launch "$WORK_DIR/other bin/volmark"
wait_for_window
same_as_shipped 3.gfx MOSS.PUT normal.pal
cmp -s "$WORK_DIR/options.player" "$GAME_FOLDER/data/options.cfg" || fail "the player's options.cfg was replaced"
cmp -s "$WORK_DIR/delay.player" "$GAME_FOLDER/data/delay.cfg" || fail "the player's delay.cfg was replaced"
[[ -f "$GAME_FOLDER/data/MINE.PUT" ]] || fail "the player's own tile set is gone"
exit_through_credits
echo "PASS: second start refreshed the pictures, added the new tile set, kept the player's settings and files"

# --- From a terminal in another folder, with an abbreviated option: the
# launcher gives the game its folder by -C, so the recording is made where
# the player typed the command, not in the game folder; played back from
# there it matches; and a second recording under its name is refused.
launch "$LAUNCHER" --rec=x.vmr
wait_for_window
exit_through_credits
[[ "$(head -c 8 "$WORK_DIR/x.vmr" 2>/dev/null)" == VMREPLAY ]] || fail "--rec=x.vmr made no replay in the folder it was typed in"
[[ ! -e "$GAME_FOLDER/x.vmr" ]] || fail "--rec=x.vmr wrote into the game folder"
status=0
(cd "$WORK_DIR" && "$LAUNCHER" --pl x.vmr --verify >"$WORK_DIR/verify.out" 2>&1) || status=$?
[[ $status -eq 0 ]] && grep -Eq '^replay: [0-9]+ frames match$' "$WORK_DIR/verify.out" ||
  fail "--pl x.vmr --verify from the same folder: status $status, $(cat "$WORK_DIR/verify.out")"
before=$(od -An -tx1 "$WORK_DIR/x.vmr")
status=0
(cd "$WORK_DIR" && "$LAUNCHER" --record x.vmr >/dev/null 2>"$WORK_DIR/again.err") || status=$?
[[ $status -eq 2 ]] && grep -qF "volmark: '$WORK_DIR/x.vmr' exists already; --record never writes over a file" "$WORK_DIR/again.err" ||
  fail "a second --record x.vmr: status $status, $(head -1 "$WORK_DIR/again.err")"
[[ "$(od -An -tx1 "$WORK_DIR/x.vmr")" == "$before" ]] || fail "a refused --record changed the recording"
echo "PASS: --rec=x.vmr through the launcher records where it was typed, plays back from there, is never overwritten"
