# Started in an 80x24 xterm that allows window operations (on a private Xvfb display): the
# window grows to 80x25 and the title comes up with no "needs 80x25" message; after the program
# ends the window is 80x24 again, as a shell in it sees it.
#   bash tests/e2e/xterm_resize_test.sh build/dravapp
# needs Debian's xterm, xvfb, xdotool and x11-utils.
set -u
PROGRAM=$(realpath "$1")
TIMEOUT=${E2E_TIMEOUT:-20}  # seconds any one wait may take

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

DIR=$(mktemp -d)
XVFB_PID=
XTERM_PID=
cleanup() {
  [ -n "$XTERM_PID" ] && kill "$XTERM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT

# What the program sent so far (xterm's log), its escape sequences taken out.
shown() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$DIR/log" 2>/dev/null; }

fail() {
  echo "FAIL: $*" >&2
  echo "--- what the program sent, as text:" >&2
  shown | tail -c 3000 >&2
  exit 1
}

poll() {
  local what=$1
  shift
  local deadline=$((SECONDS + TIMEOUT))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what"
    sleep 0.05
  done
}

window_size() { xwininfo -id "$WINDOW" | sed -n 's/^ *-geometry \([0-9]*x[0-9]*\).*/\1/p'; }
window_is() { [ "$(window_size)" = "$1" ]; }

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$DIR/display" 2>"$DIR/xvfb.log" &
XVFB_PID=$!
poll "Xvfb did not start" grep -q '[0-9]' "$DIR/display"
export DISPLAY=":$(tr -dc 0-9 <"$DIR/display")"

cat >"$DIR/run.sh" <<RUN
cd "$DIR"
"$PROGRAM"
echo \$? > "$DIR/exit.tmp"
stty -a > "$DIR/stty"
mv "$DIR/exit.tmp" "$DIR/exit"
# The window is resized after the program has asked: the size is read once the test says so.
while [ ! -e "$DIR/look" ]; do sleep 0.05; done
stty size > "$DIR/size_after"
exec sleep 3600
RUN
env LC_ALL=C.UTF-8 TERM=xterm-256color xterm -geometry 80x24 -xrm 'XTerm*allowWindowOps: true' \
  -l -lf "$DIR/log" -e sh "$DIR/run.sh" 2>"$DIR/xterm.log" &
XTERM_PID=$!

find_window() { WINDOW=$(xdotool search --class xterm 2>/dev/null | head -1) && [ -n "$WINDOW" ]; }
poll "the xterm window never appeared" find_window

# The menu reads keys once its status line is up.
poll "the title and its menu never came up" eval 'shown | grep -qF "as an ansi artist :."'
shown | grep -qF "needs a terminal" && fail "the 'needs 80x25' message showed although the window grew"
window_is 80x25 || fail "the window is $(window_size) while the program runs, not 80x25"

# Escape at the menu ends the program, after the closing picture.
xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1
xdotool key Escape
poll "the program did not end" test -s "$DIR/exit"
[ "$(cat "$DIR/exit")" = 0 ] || fail "exit code $(cat "$DIR/exit"), expected 0"
poll "the window is not 80x24 again after the program" window_is 80x24
touch "$DIR/look"
poll "the shell in the window did not say its size" test -s "$DIR/size_after"
[ "$(cat "$DIR/size_after")" = "24 80" ] || fail "the shell sees $(cat "$DIR/size_after") after the program, not 24 80"
grep -qw -- "-icanon" "$DIR/stty" && fail "terminal left without line editing"
grep -qw -- "-echo" "$DIR/stty" && fail "terminal left without echo"
echo "PASS"
