# Ctrl-C in the terminal is Ctrl-Break: "^C" under the last screen and exit code 255.
set -u
source "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_wait_menu
e2e_keys C-c
e2e_expect_exit 255
e2e_screen_has "^C" || e2e_fail "no ^C after the break"
e2e_screen_has ".: apply for dravlens tovask as an ansi artist :." || e2e_fail "last screen gone after the break"
e2e_expect_terminal_restored
echo "PASS"
