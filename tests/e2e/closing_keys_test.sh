# Keys typed while the closing screen shows are left in the terminal for the shell, as the PC's
# keyboard buffer kept them for the next program; the mouse stops reporting then (its reports
# would be left too), and Ctrl-C still breaks off.
set -u
source "$(dirname "$0")/lib.sh" "$1"

# The program, then what the terminal's input holds after it, read without waiting for a line.
start_keeping_what_is_left() {
  e2e_tmux kill-session -t e2e >/dev/null 2>&1
  rm -f "$E2E_DIR/exit" "$E2E_DIR/left"
  cat >"$E2E_DIR/run.sh" <<RUN
trap '' INT  # a Ctrl-C that the tty sends as SIGINT reaches its whole process group
cd "$E2E_DIR"
"$E2E_PROGRAM"
code=\$?
stty -icanon -echo min 0 time 5
dd bs=256 count=1 2>/dev/null > "$E2E_DIR/left"
stty sane
echo \$code > "$E2E_DIR/exit.tmp" && mv "$E2E_DIR/exit.tmp" "$E2E_DIR/exit"
exec sleep 3600
RUN
  e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 sh '$E2E_DIR/run.sh'"
}
mouse_flags() { e2e_tmux display -p -t e2e '#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}#{mouse_sgr_flag}'; }
mouse_off() { [ "$(mouse_flags)" = 0000 ]; }

start_keeping_what_is_left
e2e_wait_menu
[ "$(mouse_flags)" != 0000 ] || e2e_fail "mouse reporting is not on at the menu: $(mouse_flags)"
e2e_keys Escape
e2e_poll "mouse reporting still on during the closing screen" mouse_off
e2e_keys -l "ls -l"
e2e_expect_exit 0
[ "$(cat "$E2E_DIR/left")" = "ls -l" ] || e2e_fail "the shell was left '$(cat "$E2E_DIR/left")', expected 'ls -l'"
echo "keys left for the shell: ok"

start_keeping_what_is_left
e2e_wait_menu
e2e_keys Escape
e2e_poll "mouse reporting still on during the closing screen" mouse_off
e2e_keys C-c
e2e_expect_exit 255
e2e_screen_has "^C" || e2e_fail "no ^C after Ctrl-C"
echo "Ctrl-C during the closing screen: ok"
echo "PASS"
