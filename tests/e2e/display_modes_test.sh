# Every kind of terminal shows the pictures and runs the menu in the colours it has: 8 colours
# (bold for the bright ones), the Linux console, a terminal without colours and NO_COLOR
# (monochrome, with bold, dim and reverse for the art). One case per run, or all of them.
# cases: xterm screen linux vt220 no_color
set -u
source "$(dirname "$0")/lib.sh" "$1"

# Each case: its settings, then how the highlighted item, a plain item and the title row look.
declare -A settings=([xterm]="TERM=xterm" [screen]="TERM=screen" [linux]="TERM=linux" [vt220]="TERM=vt220"
  [no_color]="NO_COLOR=1")
eight_colours=("fg=7 bg=6 bold" "fg=0 bg=0 bold" "fg=7 bg=4 bold")
declare -A highlight=([xterm]=${eight_colours[0]} [screen]=${eight_colours[0]} [linux]=${eight_colours[0]}
  [vt220]="fg=d bg=d bold reverse" [no_color]="fg=d bg=d bold reverse")
declare -A item=([xterm]=${eight_colours[1]} [screen]=${eight_colours[1]} [linux]=${eight_colours[1]}
  [vt220]="fg=d bg=d" [no_color]="fg=d bg=d dim")
declare -A title=([xterm]=${eight_colours[2]} [screen]=${eight_colours[2]} [linux]=${eight_colours[2]}
  [vt220]="fg=d bg=d bold reverse" [no_color]="fg=d bg=d bold reverse")

cases=("${@:2}")
[ ${#cases[@]} -gt 0 ] || cases=(xterm screen linux vt220 no_color)
for case in "${cases[@]}"; do
  [ -n "${settings[$case]:-}" ] || e2e_fail "no case '$case'"
  e2e_start "${settings[$case]}"
  e2e_wait_menu
  e2e_expect_look "${highlight[$case]}" at 14 5
  e2e_expect_look "${item[$case]}" at 14 21
  e2e_expect_look "${title[$case]}" of "D R A V L E N ' S   T O V A S K   A P P L I C A T I O N"
  e2e_keys Right
  e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
  e2e_expect_look "${highlight[$case]}" at 14 20
  e2e_keys Escape
  e2e_wait_row 1 "Gimme more of that DT shit baby..."
  e2e_expect_exit 0
  e2e_expect_terminal_restored
  echo "$case: ok"
done
echo "PASS"
