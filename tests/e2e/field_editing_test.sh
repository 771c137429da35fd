# Editing keys and the mouse through the real terminal, in the first fields of the ansi form.
set -u
source "$(dirname "$0")/lib.sh" "$1"

field_row() { e2e_screen | sed -n "$1p"; }
expect_field() {  # row, the text the field must show, then its pad of middle dots
  e2e_poll "row $1 never showed '$2'" e2e_row_has "$1" ": $2·"
}
# SGR mouse reports as the terminal sends them: (button code, column, row, M press / m release)
# for each report, all in one write.
mouse() {
  local bytes=""
  while [ $# -ge 4 ]; do
    bytes+=$(printf '\e[<%s;%s;%s%s' "$1" "$2" "$3" "$4")
    shift 4
  done
  e2e_keys -H $(printf '%s' "$bytes" | od -An -tx1)
}

e2e_start
e2e_wait_menu
mouse 0 40 13 M 0 40 13 m  # the menu ignores the mouse, and the form must not see this click later
e2e_keys Enter
e2e_wait_row 3 "HANDLE"
e2e_wait_row 3 "····················"

# Handle: overwrite, Home, Delete, End, Backspace, then Insert mode.
e2e_keys -l "abcdef"
expect_field 3 "abcdef"
e2e_keys Home DC
expect_field 3 "bcdef"
e2e_keys End BSpace
expect_field 3 "bcde"
e2e_keys Home IC
e2e_keys -l "X"
expect_field 3 "Xbcde"
e2e_keys IC
e2e_keys -l "Y"
expect_field 3 "XYcde"
e2e_expect_look "$(e2e_vga White Black)" at 3 27
e2e_expect_look "$(e2e_vga White Black)" at 3 78
e2e_keys Enter

# First name: Alt+D empties the field.
e2e_wait_row 4 "····················"
e2e_keys -l "zzz"
expect_field 4 "zzz"
e2e_keys M-d
e2e_poll "Alt+D did not empty the field" e2e_row_has 4 ": ····"
e2e_keys -l "ok"
expect_field 4 "ok"
e2e_keys Enter

# Years drawing: a left click accepts the field like Enter, even one whose press and release
# come in one piece; a right click leaves the next field like Escape.
e2e_wait_row 5 "····················"
e2e_keys -l "4"
expect_field 5 "4"
mouse 0 40 13 M 0 40 13 m
e2e_wait_row 6 "····················"
e2e_keys -l "gone"
expect_field 6 "gone"
mouse 2 40 13 M
mouse 2 40 13 m
e2e_wait_row 7 "····················"
e2e_row_has 6 "gone" && e2e_fail "a right click kept the typed text"

for _ in $(seq 10); do e2e_keys Escape; done
e2e_wait_text "a key"
e2e_keys Escape
e2e_wait_menu
e2e_keys Escape
e2e_expect_exit 0
grep -q $'^ - handle: XYcde\r$' "$E2E_DIR/XYcde.APP" || e2e_fail "handle not saved as edited"
grep -q $'^ - first name: ok\r$' "$E2E_DIR/XYcde.APP" || e2e_fail "first name not saved"
grep -q $'^ - years drawing: 4\r$' "$E2E_DIR/XYcde.APP" || e2e_fail "the click did not accept the field"
grep -q $'^ - past groups: \r$' "$E2E_DIR/XYcde.APP" || e2e_fail "the right click did not leave the field"
e2e_expect_terminal_restored
echo "PASS"
