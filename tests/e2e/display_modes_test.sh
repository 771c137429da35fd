# Every kind of terminal shows the pictures and runs the menu: 8 colours, the Linux console,
# a terminal without colours, and NO_COLOR (monochrome, with bold and reverse for the art).
set -u
source "$(dirname "$0")/lib.sh" "$1"

for settings in "TERM=xterm" "TERM=screen" "TERM=linux" "TERM=vt220" "NO_COLOR=1"; do
  e2e_start "$settings"
  e2e_wait_menu
  e2e_keys Right
  e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
  e2e_keys Escape
  e2e_wait_row 1 "Gimme more of that DT shit baby..."
  e2e_expect_exit 0
  e2e_expect_terminal_restored
  echo "$settings: ok"
done
echo "PASS"
