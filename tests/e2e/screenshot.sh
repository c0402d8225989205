#!/usr/bin/env bash
# F12 under a real X server: the game in the main menu saves a 320x200 PNG
# in its working directory and says so on standard output, naming the file
# by its absolute path; the file holds
# the menu's line "New game" in exactly the colours of normal.pal (its text
# ramp from entry 247 on entry 0), widened from 6 to 8 bits; a second F12 never replaces the first
# file; and the game plays on (Down still moves the menu's highlight).
#   screenshot.sh STAGE_DIR BUILD_DIR
source "$(dirname "$0")/support/prologue.bash" "$@"
require_tools python3
require_probe "$BUILD"

private_stage "$STAGE" 1000
NORMAL="$GAME_DIR/data/normal.pal"

start_xvfb
start_game "$GAME_DIR"
wait_for_window
wait_for_screen 5 menu "$NORMAL" 0 80 319 92 "plain:10:85:247:New game" ||
  fail "the main menu did not show: $VERDICT"

# The game says where the file is as an absolute path: its working folder as
# the system names it, links resolved.
WHERE="$(cd "$GAME_DIR" && pwd -P)"
tap F12
wait_for_text "$GAME_OUT" "Screenshot saved to $WHERE/volmark-" 5
tap F12
for i in $(seq 100); do
  [[ $(grep -c "^Screenshot saved to " "$GAME_OUT") -ge 2 ]] && break
  sleep 0.05
done
mapfile -t saved < <(grep -F "Screenshot saved to $WHERE/" "$GAME_OUT" |
  sed -n 's|^Screenshot saved to .*/\(volmark-[0-9]\{8\}-[0-9]\{6\}\(-[0-9]*\)\{0,1\}\.png\)$|\1|p')
[[ ${#saved[@]} -eq 2 ]] || fail "two F12 presses did not report two files by their absolute path in $WHERE: $(cat "$GAME_OUT")"
[[ "${saved[0]}" != "${saved[1]}" ]] || fail "the second screenshot took the first one's name"

python3 - "$GAME_DIR/${saved[0]}" "$NORMAL" <<'PY' || fail "the screenshot is not the menu's picture"
import struct, sys, zlib

def decode(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a, b, c = (line[x - 3] if x >= 3 else 0), previous[x], (previous[x - 3] if x >= 3 else 0)
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, 3)])
        previous = line
    return width, height, rows

width, height, rows = decode(sys.argv[1])
assert (width, height) == (320, 200), f"{width}x{height}"
palette = open(sys.argv[2], "rb").read()
widen = lambda c: ((c & 63) << 2) | ((c & 63) >> 4)
colour = lambda i: tuple(widen(palette[4 * i + k]) for k in range(3))
# Text row r of the menu's line is drawn in its base colour + r, here 247 + r.
paper, inked = colour(0), 0
for r in range(8):
    ink = colour(247 + r)
    seen = {rows[85 + r][x] for x in range(10, 80)}
    assert seen <= {ink, paper}, f"row {85 + r} of New game holds {seen}, not {ink} on {paper}"
    inked += ink in seen
assert inked >= 5, "New game is not in the picture"
PY

tap Down
wait_for_screen 5 moved "$NORMAL" 0 80 319 92 "plain:10:85:240:New game" ||
  fail "after F12 the menu no longer answers Down: $VERDICT"
echo "screenshot: ok"
