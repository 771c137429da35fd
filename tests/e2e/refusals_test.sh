# Where the program cannot run it says why on stderr, in one line, exits with 1 and leaves the
# terminal as it found it: nothing written to it, its modes unchanged. Where no locale is
# chosen at all it runs, in UTF-8; an unknown terminal of the xterm family runs as xterm.
set -u
source "$(dirname "$0")/lib.sh" "$1"

# A locale with another character set, made for this test alone (LOCPATH).
locales="$E2E_DIR/locales"
mkdir -p "$locales"
latin1=""
if localedef -i en_US -f ISO-8859-1 "$locales/en_US.ISO-8859-1" >/dev/null 2>&1; then
  latin1="LOCPATH=$locales LANG=en_US.ISO-8859-1"
elif [ "${CI:-}" = true ]; then
  echo "FAIL: localedef cannot make a test locale (the locales package is missing)" >&2
  exit 1
fi

# Runs the program in a fresh pane with `env` settings and stdin/stdout redirections, its
# stderr to a file, and keeps the tty's modes from before and after.
refused_run() {
  local settings=$1 redirect=$2
  e2e_tmux kill-session -t e2e >/dev/null 2>&1
  rm -f "$E2E_DIR/exit" "$E2E_DIR/stderr" "$E2E_DIR/stdout"
  cat >"$E2E_DIR/run.sh" <<RUN
stty -a > "$E2E_DIR/stty.before"
env $settings "$E2E_PROGRAM" 2>"$E2E_DIR/stderr" $redirect
code=\$?
stty -a > "$E2E_DIR/stty.after"
echo \$code > "$E2E_DIR/exit.tmp" && mv "$E2E_DIR/exit.tmp" "$E2E_DIR/exit"
exec sleep 3600
RUN
  e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 sh '$E2E_DIR/run.sh'"
  e2e_poll "the program did not end ($settings $redirect)" test -s "$E2E_DIR/exit"
}

expect_refusal() {
  local settings=$1 redirect=$2 message=$3
  refused_run "$settings" "$redirect"
  local code
  code=$(cat "$E2E_DIR/exit")
  [ "$code" = 1 ] || e2e_fail "exit code $code with '$settings $redirect', expected 1"
  [ "$(wc -l <"$E2E_DIR/stderr")" = 1 ] || e2e_fail "stderr is not one line: $(cat "$E2E_DIR/stderr")"
  grep -qF -- "dravapp: $message" "$E2E_DIR/stderr" ||
    e2e_fail "with '$settings $redirect' stderr says: $(cat "$E2E_DIR/stderr"), expected: $message"
  [ -z "$(e2e_screen | tr -d ' \n')" ] || e2e_fail "the program wrote to the terminal ($settings $redirect)"
  [ ! -s "$E2E_DIR/stdout" ] || e2e_fail "the program wrote to stdout ($settings $redirect)"
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" || e2e_fail "the tty's modes changed ($settings $redirect)"
  local modes
  modes=$(e2e_tmux display -p -t e2e 'alternate=#{alternate_on} mouse=#{mouse_any_flag} cursor=#{cursor_flag}')
  [ "$modes" = "alternate=0 mouse=0 cursor=1" ] || e2e_fail "terminal left in: $modes ($settings $redirect)"
  echo "refused: $settings $redirect"
}

expect_refusal "" "</dev/null" "stdin and stdout must be a terminal"
expect_refusal "" ">$E2E_DIR/stdout" "stdin and stdout must be a terminal"
expect_refusal "-u TERM" "" "TERM is not set"
expect_refusal "TERM=nosuchterminal" "" "the terminal type 'nosuchterminal' (TERM) is unknown"
expect_refusal "TERM=dumb" "" "the terminal type 'dumb' (TERM) cannot move the cursor"
expect_refusal "LC_ALL= LANG=xx_XX.UTF-8" "" "the locale xx_XX.UTF-8 (LANG) is not installed on this machine"
expect_refusal "LC_ALL=xx_XX.UTF-8" "" "the locale xx_XX.UTF-8 (LC_ALL) is not installed on this machine; install it (on Debian: dpkg-reconfigure locales) or set LC_ALL=C.UTF-8"
if [ -n "$latin1" ]; then
  expect_refusal "LC_ALL= $latin1" "" \
    "the locale en_US.ISO-8859-1 (LANG) has the character set ISO-8859-1, not UTF-8; set LANG to a UTF-8 locale"
fi

# A terminal of the xterm family this machine has no entry for runs as xterm-256color, and says
# so once at the end. The names are made up, so that no terminfo package can know them.
for term in xterm-dravapp-made-up foot-dravapp-made-up; do
  ! infocmp "$term" >/dev/null 2>&1 || e2e_fail "terminfo knows '$term', which was to be unknown"
  e2e_start "TERM=$term"
  e2e_wait_menu
  e2e_keys C-c
  e2e_expect_exit 255
  e2e_expect_terminal_restored
  e2e_screen_has "dravapp: TERM '$term' is unknown here; it ran as xterm-256color" ||
    e2e_fail "no word at the end that $term ran as xterm-256color"
  echo "stands in: $term"
done

# No locale, C, POSIX: the glyphs still come in UTF-8.
for settings in "LC_ALL= LC_CTYPE= LANG=" "LC_ALL=C" "LC_ALL= LANG=POSIX"; do
  e2e_start "$settings"
  e2e_wait_menu
  e2e_row_has 13 "▀▀▀▀▀▀▀▀" || e2e_fail "no UTF-8 glyphs with $settings"
  e2e_keys C-c
  e2e_expect_exit 255
  e2e_expect_terminal_restored
  echo "runs: $settings"
done
echo "PASS"
