"""syncterm_font.py ALLFONTS_C OUT: SyncTERM's own 8x16 CP437 font ("Codepage 437 English",
the one it draws an 80x25 screen in), 256 glyphs of 16 bytes, out of its source's allfonts.c.
The journeys draw the program's pages in it, so that a comparison with the caller's screen
shows the cells, not the differences between two VGA fonts."""
import re
import sys

source, out = sys.argv[1:3]
text = open(source, encoding='latin-1').read()
# The fonts themselves follow the table of names of the build without them (NO_FONTS).
table = text.index('conio_fontdata[257] = {', text.index('#else'))
name = text.index('"Codepage 437 English"', table)
entry = text.rindex('{"', table, name)
fields, current = [], bytearray()
for token in re.finditer(r'"((?:[^"\\]|\\.)*)"|(,)', text[entry + 1:name]):
    if token.group(2):
        fields.append(bytes(current))
        current = bytearray()
        continue
    for escape in re.finditer(r'\\x([0-9a-fA-F]{2})|\\(.)|(.)', token.group(1), re.S):
        if escape.group(1):
            current.append(int(escape.group(1), 16))
        elif escape.group(2):
            current += {'n': b'\n', 't': b'\t', '0': b'\0'}.get(escape.group(2), escape.group(2).encode('latin-1'))
        else:
            current += escape.group(3).encode('latin-1')
if not fields or len(fields[0]) != 4096:
    sys.exit('syncterm_font.py: no 8x16 font of 4096 bytes for "Codepage 437 English" in %s' % source)
open(out, 'wb').write(fields[0])
