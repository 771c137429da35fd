# What only a real terminal shows, each in its own window on a private Xvfb display:
#   xterm_cjk   xterm -cjk_width draws the pictures' blocks two cells wide: the program stops at
#               once with the message saying what to change, exit code 1;
#   eterm_utf8  Eterm does not decode UTF-8 (each byte of the block is a glyph of its own): the
#               program stops with the message saying so and what to do, exit code 1;
#   st_keys     st sends Insert and Delete as ESC [ 4 h and ESC [ P until the keypad is put in
#               transmit mode: with it they edit the handle;
#   mlterm_alt  mlterm sends "ä" for Alt+D unless asked for metaSendsEscape: asked, Alt+D empties
#               the handle;
#   xterm_give_back, mlterm_give_back, st_give_back, urxvt_give_back, alacritty_give_back
#               a theme's 16 colours and a steady underline cursor, set before the program,
#               answer the same after it (st, rxvt-unicode and Alacritty do not say their cursor
#               style; rxvt-unicode ends its palette answers with a lone Escape; Alacritty tells
#               a colour as it is when it answers, after what came with the question; run by
#               hand, it is too slow on a busy machine for the suite).
# The program runs under script(1), whose log is what the program sent; the handle's file tells
# what the keys did.
#   bash tests/e2e/real_terminals_test.sh build/dravapp CASE
# needs Debian's xvfb, xdotool, python3, and xterm, stterm, mlterm, rxvt-unicode, eterm or alacritty.
# cases: xterm_cjk eterm_utf8 st_keys mlterm_alt xterm_give_back mlterm_give_back st_give_back urxvt_give_back
set -u
source "$(dirname "$0")/lib.sh" "$1"
CASE=$2

case $CASE in
  xterm_*) TERMINAL=xterm ;;
  st_*) TERMINAL=st ;;
  mlterm_*) TERMINAL=mlterm ;;
  urxvt_*) TERMINAL=urxvt ;;
  alacritty_*) TERMINAL=alacritty ;;
  eterm_*) TERMINAL=Eterm ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
for tool in Xvfb xdotool script python3 "$TERMINAL"; do need_tool "$tool"; done


# What the program sent so far, its escape sequences taken out; its end is what a failure shows.
sent() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$E2E_DIR/log" 2>/dev/null; }
e2e_screen() {
  sent | tail -c 3000
  [ -s "$E2E_DIR/terminal.log" ] && { echo "--- the terminal said:"; tail -20 "$E2E_DIR/terminal.log"; }
}
sent_has() { sent | grep -qF -- "$1"; }
wait_sent() { e2e_poll "the program never showed '$1'" sent_has "$1"; }

e2e_display

# The probe for the ambiguous width needs the terminal's answer at once: there the program runs
# on the terminal itself, not under script, whose tty is not raw yet when the program starts.
if [ "$CASE" = xterm_cjk ] || [ "$CASE" = eterm_utf8 ]; then
  run="'$E2E_PROGRAM' 2>'$E2E_DIR/stderr'"
else
  run="script -q -f -e -c \"'$E2E_PROGRAM' 2>'$E2E_DIR/stderr'\" '$E2E_DIR/log'"
fi
# The terminal's palette and cursor style as it answers them, to a file; with "set" first a
# theme's 16 colours and a steady underline cursor, as a user's start-up script would set them.
cat >"$E2E_DIR/state.py" <<'PY'
import os, re, select, sys, termios, time, tty
mode, out = sys.argv[1], sys.argv[2]
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
try:
    if mode == "set":
        theme = "".join("\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\" % (i, 17 * i, 200 - 9 * i, (50 + 13 * i) % 256)
                        for i in range(16))
        os.write(1, (theme + "\x1b[4 q").encode())
    # Device attributes last: every terminal answers them, after the rest.
    os.write(1, ("".join("\x1b]4;%d;?\x1b\\" % i for i in range(16)) + "\x1bP$q q\x1b\\\x1b[c").encode())
    data, deadline = b"", time.time() + 10
    while time.time() < deadline and not re.search(rb"\x1b\[\?[0-9;]*c", data):
        if select.select([fd], [], [], 0.1)[0]:
            data += os.read(fd, 4096)
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, saved)
colours = sorted(set(re.findall(rb"\x1b\]4;(\d+);(rgb:[0-9a-fA-F/]+)", data)), key=lambda c: int(c[0]))
cursor = re.findall(rb"\x1bP1\$r(\d*) q", data)
with open(out + ".tmp", "w") as f:
    for index, value in colours:
        f.write("colour %s %s\n" % (index.decode(), value.decode()))
    f.write("cursor %s\n" % (cursor[0].decode() if cursor else "unanswered"))
os.rename(out + ".tmp", out)
PY
before= after=
if [[ $CASE == *_give_back ]]; then
  # The tty raw before script starts the program, so that the terminal's first answers are not
  # held by the line discipline meanwhile.
  before="python3 state.py set before; stty raw -echo"
  after="stty sane; python3 state.py query after"
fi
cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
echo "\$TERM" > term
$before
$run
echo \$? > exit.tmp
$after
mv exit.tmp exit
exec sleep 3600
RUN
case $CASE in
  xterm_cjk) xterm -cjk_width -geometry 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  # Eterm's own fonts are not on a bare Xvfb: every one of them is the server's "fixed".
  eterm_*)
    font=-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1
    Eterm -F "$font" --font1 "$font" --font2 "$font" --font3 "$font" --font4 "$font" --bold-font "$font" -M "$font" \
      --default-font-index 0 -g 80x25 -e sh "$E2E_DIR/run.sh" >"$E2E_DIR/terminal.log" 2>&1 & ;;
  xterm_*) xterm -geometry 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  st_*) st -g 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  mlterm_*) mlterm -g 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  urxvt_*) urxvt -geometry 80x25 -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
  # Alacritty draws with OpenGL: Mesa's software renderer on Xvfb.
  alacritty_*) LIBGL_ALWAYS_SOFTWARE=1 alacritty -o window.dimensions.columns=80 -o window.dimensions.lines=25 \
    -e sh "$E2E_DIR/run.sh" 2>"$E2E_DIR/terminal.log" & ;;
esac
TERMINAL_PID=$!
E2E_X_PIDS+=("$TERMINAL_PID")

if [ "$CASE" = xterm_cjk ]; then
  e2e_expect_exit 1
  grep -qF "two cells wide; set it to draw them narrow (xterm: without -cjk_width" "$E2E_DIR/stderr" ||
    e2e_fail "no message saying what to change: $(cat "$E2E_DIR/stderr")"
  echo "PASS"
  exit 0
fi
if [ "$CASE" = eterm_utf8 ]; then
  e2e_expect_exit 1
  for said in "does not decode UTF-8" "luit" "dravapp --door DROPFILE"; do
    grep -qF -- "$said" "$E2E_DIR/stderr" || e2e_fail "the message does not say '$said': $(cat "$E2E_DIR/stderr")"
  done
  echo "PASS"
  exit 0
fi

# The display is the terminal's alone: its window is the one with a name.
find_window() {
  kill -0 "$TERMINAL_PID" 2>/dev/null || e2e_fail "$TERMINAL ended before its window appeared"
  WINDOW=$(xdotool search --pid "$TERMINAL_PID" 2>/dev/null | tail -1)
  [ -n "$WINDOW" ] || WINDOW=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -1)
  [ -n "$WINDOW" ]
}
# A terminal's first window on a busy machine (its fonts read for the first time) may take a while.
E2E_TIMEOUT=60 e2e_poll "the $TERMINAL window never appeared" find_window
keys() {
  xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
  xdotool key --delay 40 "$@"
}
type_text() {
  xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
  xdotool type --delay 40 "$1"
}

wait_sent ".: apply for dravlens tovask as an ansi artist :."
if [[ $CASE == *_give_back ]]; then
  keys Escape
  e2e_expect_exit 0
  grep -q "^colour 15 " "$E2E_DIR/before" || e2e_fail "$TERMINAL did not tell its palette: $(cat "$E2E_DIR/before")"
  diff "$E2E_DIR/before" "$E2E_DIR/after" >"$E2E_DIR/diff" ||
    e2e_fail "the palette or the cursor style differ after the program:"$'\n'"$(cat "$E2E_DIR/diff")"
  echo "PASS"
  exit 0
fi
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
