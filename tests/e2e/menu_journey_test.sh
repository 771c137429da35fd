# The first journey through the real terminal: title, menu, Right and Left, Escape, the
# closing screen left on the terminal after exit with code 0; the colours of each screen.
set -u
source "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_wait_menu
for label in "ansi artist" " ascii artist " " rip artist " " vga artist " " apply other"; do  # capture-pane trims trailing blanks
  e2e_row_has 14 "$label" || e2e_fail "menu row lacks '$label'"
done
e2e_row_has 14 "░ansi artist░" || e2e_fail "first item not highlighted"
e2e_expect_look "$(e2e_vga White Blue)" of "D R A V L E N ' S   T O V A S K   A P P L I C A T I O N"
e2e_expect_look "$(e2e_vga White Cyan)" at 14 5
e2e_expect_look "$(e2e_vga DarkGrey Black)" at 14 21
e2e_expect_look "$(e2e_vga DarkGrey Black)" of ".: apply for"
e2e_expect_look "$(e2e_vga White Black)" of "apply for dravlens"

e2e_keys Right
e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
e2e_row_has 14 "░ascii artist░" || e2e_fail "Right did not move the highlight"
e2e_expect_look "$(e2e_vga White Cyan)" at 14 20
e2e_expect_look "$(e2e_vga DarkGrey Black)" at 14 6
e2e_keys Left
e2e_wait_row 25 ".: apply for dravlens tovask as an ansi artist :."
e2e_row_has 14 "░ansi artist░" || e2e_fail "Left did not move the highlight back"

e2e_keys Escape
e2e_wait_row 1 "Gimme more of that DT shit baby..."
e2e_expect_look "$(e2e_vga LightCyan Black)" of "B R I N G I N G   Y O U"
e2e_expect_exit 0
e2e_expect_look "$(e2e_vga LightCyan Black)" of "B R I N G I N G   Y O U"  # the last screen keeps its colours
for text in "D R A V L E N ' S" "B R I N G I N G   Y O U" "N I N E  -  S E V E N"; do
  e2e_screen_has "$text" || e2e_fail "closing screen gone after exit: '$text'"
done
e2e_expect_terminal_restored
echo "PASS"
