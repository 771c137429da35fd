# Shared helpers of the end-to-end journeys: the built program in an 80x25 pane of a private
# tmux server, its screen polled with a time limit. Source with the program's path as $1.

E2E_PROGRAM=$(realpath "$1")
E2E_SOCKET="dravapp-e2e-$$-$RANDOM"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}  # seconds any one wait may take
export LC_ALL=C.UTF-8

if ! command -v tmux >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: tmux is not installed" >&2
    exit 1
  fi
  echo "SKIP: tmux is not installed" >&2
  exit 77
fi

E2E_DIR=$(mktemp -d)

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

e2e_screen() { e2e_tmux capture-pane -p -t e2e; }

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- the screen:" >&2
  e2e_screen >&2
  exit 1
}

# Start the program in a fresh pane (80x25 unless E2E_WIDTH and E2E_HEIGHT say otherwise), with `env` settings as arguments (TERM=...)
# and the program's own arguments, words without blanks, in E2E_ARGS. Its
# pid lands in $E2E_DIR/pid; after it ends, its exit code in $E2E_DIR/exit and the terminal's
# modes in $E2E_DIR/stty, and the pane stays open so that what it left on screen can be read.
e2e_start() {
  e2e_tmux kill-session -t e2e >/dev/null 2>&1
  rm -f "$E2E_DIR/pid" "$E2E_DIR/exit" "$E2E_DIR/stty"
  cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
ulimit -c 0
sh -c 'echo \$\$ > "$E2E_DIR/pid.tmp" && mv "$E2E_DIR/pid.tmp" "$E2E_DIR/pid" && exec "\$0" "\$@"' "$E2E_PROGRAM" ${E2E_ARGS:-}
code=\$?
stty -a > "$E2E_DIR/stty"
echo \$code > "$E2E_DIR/exit.tmp" && mv "$E2E_DIR/exit.tmp" "$E2E_DIR/exit"
exec sleep 3600
RUN
  e2e_tmux new-session -d -x "${E2E_WIDTH:-80}" -y "${E2E_HEIGHT:-25}" -s e2e \
    "env TERM=tmux-256color LC_ALL=C.UTF-8 $* sh '$E2E_DIR/run.sh'"
}

# Poll until `condition` (a command) succeeds, or fail naming `what`.
e2e_poll() {
  local what=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    ((SECONDS < deadline)) || e2e_fail "$what"
    sleep 0.05
  done
}

e2e_row_has() { e2e_screen | sed -n "$1p" | grep -qF -- "$2"; }
e2e_screen_has() { e2e_screen | grep -qF -- "$1"; }

# Wait until row `row` shows `text`.
e2e_wait_row() { e2e_poll "row $1 never showed '$2'" e2e_row_has "$1" "$2"; }
# Wait until the screen shows `text` anywhere.
e2e_wait_text() { e2e_poll "the screen never showed '$1'" e2e_screen_has "$1"; }

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }

e2e_pid() {
  e2e_poll "the program never started" test -s "$E2E_DIR/pid"
  cat "$E2E_DIR/pid"
}

# Wait for the program to end and check its exit code.
e2e_expect_exit() {
  e2e_poll "the program did not end" test -s "$E2E_DIR/exit"
  local code
  code=$(cat "$E2E_DIR/exit")
  [ "$code" = "$1" ] || e2e_fail "exit code $code, expected $1"
}

# The terminal given back: normal screen, no mouse reporting, cursor shown, cooked and echoing.
e2e_expect_terminal_restored() {
  local modes
  modes=$(e2e_tmux display -p -t e2e \
    'alternate=#{alternate_on} mouse=#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}#{mouse_sgr_flag} cursor=#{cursor_flag}')
  [ "$modes" = "alternate=0 mouse=0000 cursor=1" ] || e2e_fail "terminal left in: $modes"
  grep -qw -- "-icanon" "$E2E_DIR/stty" && e2e_fail "terminal left without line editing"
  grep -qw -- "-echo" "$E2E_DIR/stty" && e2e_fail "terminal left without echo"
  return 0
}

# The menu is up and reading keys once its status text is on row 25.
e2e_wait_menu() {
  e2e_wait_row 11 "D R A V L E N ' S   T O V A S K   A P P L I C A T I O N   G E N E R A T O R"
  e2e_wait_row 25 ".: apply for dravlens tovask as an ansi artist :."
}
