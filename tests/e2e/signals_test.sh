# Signals from outside while the program runs: each gives the terminal back. SIGINT is
# Ctrl-Break; the others end the program by the same signal (exit status 128 + its number).
set -u
source "$(dirname "$0")/lib.sh" "$1"

signals=(INT TERM HUP QUIT SEGV BUS FPE ILL ABRT)
for signal in "${signals[@]}"; do
  e2e_start
  pid=$(e2e_pid)
  e2e_wait_row 11 "D R A V L E N ' S"  # during the title's hold
  kill -s "$signal" "$pid" || e2e_fail "could not send SIG$signal"
  if [ "$signal" = INT ]; then
    e2e_expect_exit 255
    e2e_screen_has "^C" || e2e_fail "no ^C after SIGINT"
  else
    e2e_expect_exit $((128 + $(kill -l "$signal")))
  fi
  e2e_expect_terminal_restored
  echo "SIG$signal: ok"
done
echo "PASS"
