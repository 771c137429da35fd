#!/usr/bin/env bash
# The crunch tool as an artist uses it: each picture out to .bin, .xb and .ans and imported
# back over its source leaves the source byte for byte as it was; a refused file leaves it
# alone and says why.  Usage: crunch_round_trip_test.sh DRAVAPP_CRUNCH ART_DIR
set -euo pipefail
crunch=$1
art_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for source in "$art_dir"/*.art; do
  name=$(basename "$source" .art)
  for format in bin xb ans; do
    "$crunch" "$format" "$work/$name.$format" "$source"
    cp "$source" "$work/$name.art"
    "$crunch" import "$work/$name.art" "$work/$name.$format"
    cmp "$source" "$work/$name.art" || { echo "FAIL: $name through .$format changed the source"; exit 1; }
  done
done

# A .BIN of 160 columns with no record, which reads as 50 rows of 80 with glyphs past row 25, is
# refused, naming the file; the source stays as it was.
head -c 8000 /dev/zero | tr '\0' '\7' > "$work/wide.bin"
cp "$art_dir/title_screen.art" "$work/title.art"
if "$crunch" import "$work/title.art" "$work/wide.bin" 2> "$work/error"; then
  echo "FAIL: a 160-column .BIN was imported"; exit 1
fi
grep -q "wide.bin: 8000 bytes of cells" "$work/error" || { echo "FAIL: message was: $(cat "$work/error")"; exit 1; }
cmp "$art_dir/title_screen.art" "$work/title.art"

# With no source there yet, the import starts one, which builds into the same picture.
"$crunch" import "$work/new.art" "$work/title_screen.xb"
"$crunch" sizes "$work/new.art" > /dev/null
grep -q "^# sauce-title: " "$work/new.art"
echo "ok"
