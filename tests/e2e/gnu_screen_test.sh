# Inside GNU screen, which holds back an Escape for as long as mouse reporting is on: the
# program leaves the mouse off there, so Escape acts alone, at the menu and in a field. (Even so
# screen keeps an Escape for its maptimeout, 300 ms, to see whether a sequence follows.)
set -u
source "$(dirname "$0")/lib.sh" "$1"

need_tool screen

session="dravapp-e2e-$$"
e2e_tmux kill-session -t e2e >/dev/null 2>&1
cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
screen -c /dev/null -S "$session" sh -c '"$E2E_PROGRAM"; echo \$? > exit.tmp; mv exit.tmp exit'
exec sleep 3600
RUN
e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 sh '$E2E_DIR/run.sh'"
trap 'screen -S "$session" -X quit >/dev/null 2>&1; e2e_cleanup' EXIT

e2e_wait_menu
e2e_keys Enter
e2e_wait_row 3 "HANDLE                : ····"
e2e_keys -l "ab"
e2e_wait_row 3 ": ab··"
e2e_keys Escape  # alone: the handle is left as it was (empty) and the next field opens
e2e_wait_row 4 "FIRST NAME (OPTIONAL) : ····"
e2e_keys -l "d"  # typed into the next field
e2e_wait_row 4 ": d··"
e2e_row_has 3 ": ····" || e2e_fail "the handle field did not take the Escape"

e2e_keys C-c
e2e_poll "the program did not end" test -s "$E2E_DIR/exit"
[ "$(cat "$E2E_DIR/exit")" = 255 ] || e2e_fail "exit code $(cat "$E2E_DIR/exit"), expected 255"

# At the menu one Escape leaves.
cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
rm -f exit
screen -c /dev/null -S "$session" sh -c '"$E2E_PROGRAM"; echo \$? > exit.tmp; mv exit.tmp exit; sleep 3600'
RUN
e2e_tmux kill-session -t e2e >/dev/null 2>&1
e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 sh '$E2E_DIR/run.sh'"
e2e_wait_menu
e2e_keys Escape
e2e_wait_row 1 "Gimme more of that DT shit baby..."
e2e_poll "the program did not end" test -s "$E2E_DIR/exit"
[ "$(cat "$E2E_DIR/exit")" = 0 ] || e2e_fail "exit code $(cat "$E2E_DIR/exit"), expected 0"
echo "PASS"
