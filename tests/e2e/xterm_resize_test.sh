# Started in an 80x24 xterm that allows window operations (on a private Xvfb display): the
# window grows to 80x25 and the title comes up with no "needs 80x25" message; after the program
# ends the window is 80x24 again, as a shell in it sees it.
#   bash tests/e2e/xterm_resize_test.sh build/dravapp
# needs Debian's xterm, xvfb, xdotool and x11-utils.
set -u
source "$(dirname "$0")/lib.sh" "$1"

for tool in Xvfb xterm xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
      echo "FAIL: $tool is not installed" >&2
      exit 1
    fi
    echo "SKIP: $tool is not installed (apt-get install xterm xvfb xdotool x11-utils)" >&2
    exit 77
  fi
done

# What the program sent so far (xterm's log), its escape sequences taken out; its end is what
# a failure shows.
sent() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$E2E_DIR/log" 2>/dev/null; }
e2e_screen() {
  sent | tail -c 3000
  [ -s "$E2E_DIR/xterm.log" ] && { echo "--- xterm said:"; tail -20 "$E2E_DIR/xterm.log"; }
}

window_size() { xwininfo -id "$WINDOW" | sed -n 's/^ *-geometry \([0-9]*x[0-9]*\).*/\1/p'; }
window_is() { [ "$(window_size)" = "$1" ]; }

e2e_display

cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
"$E2E_PROGRAM"
echo \$? > "$E2E_DIR/exit.tmp"
stty -a > "$E2E_DIR/stty"
mv "$E2E_DIR/exit.tmp" "$E2E_DIR/exit"
# The window is resized after the program has asked: the size is read once the test says so.
while [ ! -e "$E2E_DIR/look" ]; do sleep 0.05; done
stty size > "$E2E_DIR/size_after"
exec sleep 3600
RUN
env LC_ALL=C.UTF-8 TERM=xterm-256color xterm -geometry 80x24 -xrm 'XTerm*allowWindowOps: true' \
  -l -lf "$E2E_DIR/log" -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/xterm.log" &
E2E_X_PIDS+=($!)

find_window() { WINDOW=$(xdotool search --class xterm 2>/dev/null | head -1) && [ -n "$WINDOW" ]; }
# xterm's first window on a busy machine may take a while.
E2E_TIMEOUT=60 e2e_poll "the xterm window never appeared" find_window

# The menu reads keys once its status line is up.
e2e_poll "the title and its menu never came up" eval 'sent | grep -qF "as an ansi artist :."'
sent | grep -qF "needs a terminal" && e2e_fail "the 'needs 80x25' message showed although the window grew"
window_is 80x25 || e2e_fail "the window is $(window_size) while the program runs, not 80x25"

# Escape at the menu ends the program, after the closing picture.
xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
xdotool key Escape
e2e_poll "the program did not end" test -s "$E2E_DIR/exit"
[ "$(cat "$E2E_DIR/exit")" = 0 ] || e2e_fail "exit code $(cat "$E2E_DIR/exit"), expected 0"
e2e_poll "the window is not 80x24 again after the program" window_is 80x24
touch "$E2E_DIR/look"
e2e_poll "the shell in the window did not say its size" test -s "$E2E_DIR/size_after"
[ "$(cat "$E2E_DIR/size_after")" = "24 80" ] || e2e_fail "the shell sees $(cat "$E2E_DIR/size_after") after the program, not 24 80"
grep -qw -- "-icanon" "$E2E_DIR/stty" && e2e_fail "terminal left without line editing"
grep -qw -- "-echo" "$E2E_DIR/stty" && e2e_fail "terminal left without echo"
echo "PASS"
