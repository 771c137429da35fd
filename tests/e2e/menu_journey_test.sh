# The first journey through the real terminal: title, menu, Right and Left, Escape, the
# closing screen left on the terminal after exit with code 0.
set -u
source "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_wait_menu
for label in "ansi artist" " ascii artist " " rip artist " " vga artist " " apply other"; do  # capture-pane trims trailing blanks
  e2e_row_has 14 "$label" || e2e_fail "menu row lacks '$label'"
done
e2e_row_has 14 "░ansi artist░" || e2e_fail "first item not highlighted"

e2e_keys Right
e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
e2e_row_has 14 "░ascii artist░" || e2e_fail "Right did not move the highlight"
e2e_keys Left
e2e_wait_row 25 ".: apply for dravlens tovask as an ansi artist :."
e2e_row_has 14 "░ansi artist░" || e2e_fail "Left did not move the highlight back"

e2e_keys Escape
e2e_wait_row 1 "Gimme more of that DT shit baby..."
e2e_expect_exit 0
for text in "D R A V L E N ' S" "B R I N G I N G   Y O U" "N I N E  -  S E V E N"; do
  e2e_screen_has "$text" || e2e_fail "closing screen gone after exit: '$text'"
done
e2e_expect_terminal_restored
echo "PASS"
