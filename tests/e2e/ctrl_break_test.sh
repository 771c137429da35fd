# Ctrl-C in the terminal is Ctrl-Break: "^C" under the last screen, in its colours, and exit
# code 255; at the menu and in a field of the ascii artist's form.
set -u
source "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_wait_menu
e2e_keys C-c
e2e_expect_exit 255
e2e_screen_has "^C" || e2e_fail "no ^C after the break"
e2e_screen_has ".: apply for dravlens tovask as an ansi artist :." || e2e_fail "last screen gone after the break"
e2e_expect_look "$(e2e_vga White Black)" of "apply for dravlens"
e2e_expect_terminal_restored

e2e_start
e2e_wait_menu
e2e_keys Right Enter
e2e_wait_row 1 "DRAVLEN'S TOVASK ASCII ARTIST APPLICATION FORM"
e2e_wait_row 3 "···················"
e2e_expect_look "$(e2e_vga White Black)" of "DRAVLEN'S TOVASK ASCII ARTIST APPLICATION FORM"
e2e_expect_look "$(e2e_vga White Black)" at 3 28
e2e_keys -l "half typed"
e2e_wait_row 3 "half typed"
e2e_keys C-c
e2e_expect_exit 255
e2e_screen_has "^C" || e2e_fail "no ^C after the break in the field"
e2e_expect_look "$(e2e_vga White Black)" of "half typed"
e2e_expect_terminal_restored
echo "PASS"
