# While the window is too small the PC stands still: keys typed then do not reach the program
# (the menu neither moves nor opens a form), and a reveal stopped half-way goes on from where it
# stopped once the window is large enough again.
set -u
source "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_wait_menu

# An 80x24 window, as most terminals open (or tmux in an 80x25 one): Right and Enter are dropped.
e2e_tmux resize-window -t e2e -x 80 -y 24
e2e_wait_text "this one is 80x24"
e2e_keys Right Enter
sleep 0.5
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_row 25 ".: apply for dravlens tovask as an ansi artist :."
e2e_row_has 14 "░ansi artist░" || e2e_fail "keys typed while the window was small moved the menu"
sleep 0.5
e2e_row_has 11 "D R A V L E N ' S   T O V A S K   A P P L I C A T I O N" ||
  e2e_fail "keys typed while the window was small opened a form"

# The form's reveal (1.25 s) stopped by a small window for longer than it takes: once the window
# is large again the picture is still coming in, and only then stands whole.
e2e_keys Enter
e2e_tmux resize-window -t e2e -x 80 -y 24
e2e_wait_text "this one is 80x24"
sleep 2
e2e_tmux resize-window -t e2e -x 80 -y 25
page_is_back() { ! e2e_screen_has "needs a terminal"; }
e2e_poll "the page did not come back" page_is_back
e2e_row_has 1 "APPLICATION FORM" && e2e_fail "the reveal went on while the window was small"
e2e_wait_row 1 "DRAVLEN'S TOVASK ANSI ARTIST APPLICATION FORM"
e2e_wait_row 3 "HANDLE                : ····"

e2e_keys C-c
e2e_expect_exit 255
e2e_expect_terminal_restored
echo "PASS"
