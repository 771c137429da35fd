#!/usr/bin/env bash
# An XBin as icy_draw saves one, with the IBM VGA font embedded, comes in; the same with one
# shade of that font changed is refused. The font is the one ansilove draws (the IBM VGA's,
# which differs from the program's console-data font in the forms of some letters), read back
# from its picture of all 256 glyphs.  Usage: crunch_vga_font_test.sh DRAVAPP_CRUNCH
set -u
crunch=$1
source "$(dirname "$0")/../support/checks.sh"
need_tool ansilove
need_tool pngtopnm
need_tool python3
work=$CHECK_DIR

# Every glyph once, white on black, in rows 1-4; then the same cells with the font in an XBin.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
cells = bytearray()
for i in range(80 * 25):
    row, column = divmod(i, 80)
    cells += bytes([row * 64 + column, 0x0F]) if row < 4 and column < 64 else b" \x07"
open(f"{work}/glyphs.bin", "wb").write(cells)
PY
ansilove -q -t bin -c 80 -b 8 -o "$work/glyphs.png" "$work/glyphs.bin" >/dev/null
pngtopnm "$work/glyphs.png" > "$work/glyphs.ppm"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
data = open(f"{work}/glyphs.ppm", "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
width = int(size.split()[0])
font = bytearray()
for glyph in range(256):
    row, column = divmod(glyph, 64)
    for line in range(16):
        bits = 0
        for x in range(8):
            if pixels[((row * 16 + line) * width + column * 8 + x) * 3] > 128:
                bits |= 0x80 >> x
        font.append(bits)
cells = open(f"{work}/glyphs.bin", "rb").read()
header = b"XBIN\x1a" + bytes([80, 0, 25, 0, 16, 0x02])
open(f"{work}/ibm.xb", "wb").write(header + font + cells)
font[0xB1 * 16 + 5] ^= 0x01  # the medium shade one dot off
open(f"{work}/other.xb", "wb").write(header + font + cells)
PY

if ! "$crunch" import "$work/ibm.art" "$work/ibm.xb" 2> "$work/error"; then
  fail "the IBM VGA font was refused: $(cat "$work/error")"
fi
[ -s "$work/error" ] && fail "the import said: $(cat "$work/error")"
"$crunch" bin "$work/back.bin" "$work/ibm.art" || fail "the imported source does not build"
# Every cell as it was, past the NUL of the first, which comes in as a space.
cmp -s -i 2 <(head -c 4000 "$work/back.bin") "$work/glyphs.bin" || fail "the cells did not come through"

if "$crunch" import "$work/other.art" "$work/other.xb" 2> "$work/error"; then
  fail "a font with a shade of its own was taken"
fi
grep -q "row 3, column 50: the glyph B1h" "$work/error" || fail "message was: $(cat "$work/error")"
[ -e "$work/other.art" ] && fail "a refused import wrote a source"
finish
