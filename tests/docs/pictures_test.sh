# The pictures in docs/ still show what the program shows: docs/make-pictures is run afresh
# and every picture compared, pixel by pixel, with the one committed.
# Usage: pictures_test.sh SCREENSHOTS_PROGRAM DOCS_DIR
set -u
program=$1
docs=$2
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in ansilove pngtopnm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
      echo "FAIL: $tool is not installed" >&2
      exit 1
    fi
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done

fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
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

[ "$failures" = 0 ] || exit 1
echo "PASS"
