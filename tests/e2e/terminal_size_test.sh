# A terminal smaller than 80x25 shows what size is needed until it is resized; then the
# program carries on where it is, and a larger terminal shows the page at the top left.
set -u
source "$(dirname "$0")/lib.sh" "$1"

E2E_WIDTH=70 E2E_HEIGHT=22 e2e_start
e2e_wait_text "80x25"
e2e_screen_has "70x22" || e2e_fail "the message does not name the terminal's size"
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_menu

e2e_tmux resize-window -t e2e -x 100 -y 30
e2e_keys Right
e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
e2e_row_has 11 "D R A V L E N ' S   T O V A S K" || e2e_fail "page not at the top left after enlarging"
[ -z "$(e2e_screen | sed -n '26,30p' | tr -d ' ')" ] || e2e_fail "rows below the page are not blank"

e2e_tmux resize-window -t e2e -x 60 -y 25
e2e_wait_text "this one is 60x25"
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_row 14 "░ascii artist░"
e2e_keys Escape
e2e_expect_exit 0
e2e_expect_terminal_restored
echo "PASS"
