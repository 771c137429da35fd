# The pictures in docs/ still show what the program shows: docs/make-pictures is run afresh
# and every picture compared, pixel by pixel, with the one committed; the title's animation
# frame by frame and time by time (its bytes, which the tool writes the same for the same
# frames), a 720x400 GIF of the reveal's 25 steps, the hold and the menu.
# Usage: pictures_test.sh SCREENSHOTS_PROGRAM DOCS_DIR
set -u
program=$1
docs=$2
source "$(dirname "$0")/../support/checks.sh"

need_tool ansilove
need_tool pngtopnm
need_tool giftopnm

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
gif=title_reveal.gif
if [ ! -f "$docs/$gif" ]; then
  fail "docs/$gif is missing; $redo"
else
  screen=$(head -c 10 "$fresh/$gif" | od -An -tu1 | tr -s ' ')
  [ "$screen" = " 71 73 70 56 57 97 208 2 144 1" ] || fail "$gif is not a 720x400 GIF89a: $screen"
  { giftopnm -image=26 "$fresh/$gif" && ! giftopnm -image=27 "$fresh/$gif"; } >/dev/null 2>&1 ||
    fail "$gif does not hold 26 frames that giftopnm reads"
  cmp -s "$fresh/$gif" "$docs/$gif" || fail "docs/$gif no longer shows what the program shows; $redo"
fi
for picture in "$docs"/*.png "$docs"/*.gif; do
  [ -f "$fresh/$(basename "$picture")" ] || fail "docs/$(basename "$picture") is made no more; remove it"
done

finish
