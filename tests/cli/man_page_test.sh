# The manual page: no warnings from mandoc's and groff's checks, and it names what --help
# names (each option and variable) and the program's own version.
# Usage: man_page_test.sh MAN_PAGE PROGRAM
set -u
page=$1
program=$2
source "$(dirname "$0")/../support/checks.sh"

checked=0
if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -T lint -W all "$page" 2>&1)
  [ -z "$lint" ] || fail "mandoc -T lint:"$'\n'"$lint"
  checked=1
fi
if command -v groff >/dev/null 2>&1; then
  lint=$(groff -ww -man -z "$page" 2>&1)
  [ -z "$lint" ] || fail "groff -ww -man -z:"$'\n'"$lint"
  checked=1
fi
[ "$checked" = 1 ] || need_tool mandoc

help=$("$program" --help </dev/null)
for word in $(grep -oE -- '--?[A-Za-z][A-Za-z-]*' <<<"$(sed -n '/^Options:/,/^$/p' <<<"$help")" | sort -u) \
  $(sed -n '/^Environment:/,/^$/p' <<<"$help" | grep -oE '\b[A-Z][A-Z_]+\b' | sort -u); do
  man_word=${word//-/\\\\-}
  grep -q -- "$man_word" "$page" || fail "the manual page does not name $word"
done

version=$("$program" --version </dev/null)
grep -q "^\.TH DRAVAPP 1 [0-9-]* \"$version\"" "$page" || fail "the manual page's title line lacks \"$version\""

finish
