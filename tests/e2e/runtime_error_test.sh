# A file that cannot be written ends the program with the run-time error report: exit code 5,
# the report under the form it stopped on (still in its colours), the terminal given back, and
# the read-only HANDLE.APP exactly as it was.
set -u
source "$(dirname "$0")/lib.sh" "$1"

file="$E2E_DIR/Lord Nik.APP"
printf 'an earlier application\r\n\x1a' >"$file"
chmod 444 "$file"
cp -p "$file" "$E2E_DIR/.before"

e2e_start
e2e_wait_menu
e2e_keys Enter
e2e_wait_row 1 "DRAVLEN'S TOVASK ANSI ARTIST APPLICATION FORM"
e2e_wait_row 3 "···················"
e2e_keys -l "Lord Nikke"
for _ in $(seq 14); do e2e_keys Enter; done

e2e_expect_exit 5
report_row=$(e2e_screen | grep -nxF "Runtime error 5 at 0000:0547." | cut -d: -f1)
[ -n "$report_row" ] || e2e_fail "no run-time error report on its own line"
form_row=$(e2e_screen | grep -nF "E-MAIL ADDRESS" | cut -d: -f1)
[ -n "$form_row" ] || e2e_fail "the form is gone from the screen"
((report_row > form_row)) || e2e_fail "the report (row $report_row) is not under the form (row $form_row)"
e2e_screen_has "Lord Nikke" || e2e_fail "the handle typed is gone from the screen"
e2e_expect_look "$(e2e_vga Green Black)" of "HANDLE"
e2e_expect_look "fg=d bg=d" of "Runtime error"
e2e_expect_terminal_restored

cmp "$file" "$E2E_DIR/.before" || e2e_fail "HANDLE.APP changed"
[ "$(stat -c %a "$file")" = 444 ] || e2e_fail "HANDLE.APP's modes changed"
[ "$(cd "$E2E_DIR" && ls -- *.APP)" = "Lord Nik.APP" ] || e2e_fail "files made: $(ls "$E2E_DIR")"
echo "PASS"
