# What only a real terminal shows, each in its own window on a private Xvfb display:
#   xterm_cjk   xterm -cjk_width draws the pictures' blocks two cells wide: the program stops at
#               once with the message saying what to change, exit code 1;
#   st_keys     st sends Insert and Delete as ESC [ 4 h and ESC [ P until the keypad is put in
#               transmit mode: with it they edit the handle;
#   mlterm_alt  mlterm sends "ä" for Alt+D unless asked for metaSendsEscape: asked, Alt+D empties
#               the handle.
# The program runs under script(1), whose log is what the program sent; the handle's file tells
# what the keys did.
#   bash tests/e2e/real_terminals_test.sh build/dravapp CASE
# needs Debian's xvfb, xdotool, and xterm, stterm or mlterm.
# cases: xterm_cjk st_keys mlterm_alt
set -u
source "$(dirname "$0")/lib.sh" "$1"
CASE=$2

case $CASE in
  xterm_cjk) TERMINAL=xterm ;;
  st_keys) TERMINAL=st ;;
  mlterm_alt) TERMINAL=mlterm ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
for tool in Xvfb xdotool script "$TERMINAL"; do need_tool "$tool"; done

XVFB_PID=
TERMINAL_PID=
cleanup() {
  [ -n "$TERMINAL_PID" ] && kill "$TERMINAL_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  e2e_cleanup
}
trap cleanup EXIT

# What the program sent so far, its escape sequences taken out; its end is what a failure shows.
sent() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$E2E_DIR/log" 2>/dev/null; }
e2e_screen() { sent | tail -c 3000; }
sent_has() { sent | grep -qF -- "$1"; }
wait_sent() { e2e_poll "the program never showed '$1'" sent_has "$1"; }

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$E2E_DIR/display" 2>"$E2E_DIR/xvfb.log" &
XVFB_PID=$!
e2e_poll "Xvfb did not start" grep -q '[0-9]' "$E2E_DIR/display"
export DISPLAY=":$(tr -dc 0-9 <"$E2E_DIR/display")"

# The probe for the ambiguous width needs the terminal's answer at once: there the program runs
# on the terminal itself, not under script, whose tty is not raw yet when the program starts.
if [ "$CASE" = xterm_cjk ]; then
  run="'$E2E_PROGRAM' 2>'$E2E_DIR/stderr'"
else
  run="script -q -f -e -c \"'$E2E_PROGRAM' 2>'$E2E_DIR/stderr'\" '$E2E_DIR/log'"
fi
cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
echo "\$TERM" > term
$run
echo \$? > exit.tmp && mv exit.tmp exit
exec sleep 3600
RUN
case $CASE in
  xterm_cjk) xterm -cjk_width -geometry 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  st_keys) st -g 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  mlterm_alt) mlterm -g 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
esac
TERMINAL_PID=$!

if [ "$CASE" = xterm_cjk ]; then
  e2e_expect_exit 1
  grep -qF "two cells wide; set it to draw them narrow (xterm: without -cjk_width" "$E2E_DIR/stderr" ||
    e2e_fail "no message saying what to change: $(cat "$E2E_DIR/stderr")"
  echo "PASS"
  exit 0
fi

# The display is the terminal's alone: its window is the one with a name.
find_window() {
  WINDOW=$(xdotool search --pid "$TERMINAL_PID" 2>/dev/null | tail -1)
  [ -n "$WINDOW" ] || WINDOW=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -1)
  [ -n "$WINDOW" ]
}
e2e_poll "the $TERMINAL window never appeared" find_window
keys() {
  xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
  xdotool key --delay 40 "$@"
}
type_text() {
  xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
  xdotool type --delay 40 "$1"
}

wait_sent ".: apply for dravlens tovask as an ansi artist :."
keys Return
wait_sent "HANDLE"
case $CASE in
  st_keys)
    # Three deletes and an insert: typed over, without them, the handle would be "Xbcdef".
    type_text "abcdef"
    keys Home Delete Delete Delete Insert
    type_text "X"
    handle="Xdef"
    ;;
  mlterm_alt)
    type_text "abc"
    keys alt+d
    type_text "Zed"
    handle="Zed"
    ;;
esac
keys Return
for _ in $(seq 13); do keys Escape; done
wait_sent "a key"
keys space
e2e_poll "the menu did not come back" eval '[ "$(sent | grep -cF ".: apply for dravlens tovask as an ansi artist :.")" -ge 2 ]'
keys Escape
e2e_expect_exit 0
[ -f "$E2E_DIR/$handle.APP" ] ||
  e2e_fail "no file $handle.APP, the keys did otherwise in $(cat "$E2E_DIR/term"): $(ls "$E2E_DIR")"
echo "PASS"
