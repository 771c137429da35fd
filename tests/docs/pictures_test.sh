# The pictures in docs/ still show what the program shows: docs/make-pictures is run afresh
# and every picture compared, pixel by pixel, with the one committed.
# Usage: pictures_test.sh SCREENSHOTS_PROGRAM DOCS_DIR
set -u
program=$1
docs=$2
source "$(dirname "$0")/../support/checks.sh"

need_tool ansilove
need_tool pngtopnm

fresh=$CHECK_DIR
DRAVAPP_SCREENSHOTS=$program bash "$docs/make-pictures" "$fresh" >/dev/null || { echo "FAIL: docs/make-pictures failed" >&2; exit 1; }

redo="run docs/make-pictures and commit the pictures"
for picture in "$fresh"/*.png; do
  name=$(basename "$picture")
  pixels=$(pngtopnm "$picture" 2>/dev/null | head -c 15 | tr '\n' ' ')
  [ "$pixels" = "P6 720 400 255 " ] || fail "$name is not 720x400: $pixels"
  if [ ! -f "$docs/$name" ]; then
    fail "docs/$name is missing; $redo"
  elif ! cmp -s <(pngtopnm "$picture" 2>/dev/null) <(pngtopnm "$docs/$name" 2>/dev/null); then
    fail "docs/$name no longer shows what the program shows; $redo"
  fi
done
for picture in "$docs"/*.png; do
  [ -f "$fresh/$(basename "$picture")" ] || fail "docs/$(basename "$picture") is made no more; remove it"
done

finish
