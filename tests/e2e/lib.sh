# Shared helpers of the end-to-end journeys: the built program in an 80x25 pane of a private
# tmux server, its screen polled with a time limit. Source with the program's path as $1.

E2E_PROGRAM=$(realpath "$1")
E2E_SOCKET="dravapp-e2e-$$-$RANDOM"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}  # seconds any one wait may take
export LC_ALL=C.UTF-8

source "$(dirname "${BASH_SOURCE[0]}")/../support/need_tool.sh"
need_tool tmux

E2E_DIR=$(mktemp -d)

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# A journey in a real terminal window: its Xvfb display and the terminal, ended with the journey
# (the terminal first).
E2E_X_PIDS=()

e2e_cleanup() {
  local i
  for ((i = ${#E2E_X_PIDS[@]} - 1; i >= 0; i--)); do kill "${E2E_X_PIDS[i]}" 2>/dev/null; done
  [ ${#E2E_X_PIDS[@]} -eq 0 ] || wait 2>/dev/null
  # What ran in a terminal that is gone may live on (script(1) keeps its child's pty open
  # after its own terminal hung up): whatever names the journey's folder goes with it.
  [ ${#E2E_X_PIDS[@]} -eq 0 ] || pkill -f -- "$E2E_DIR/" 2>/dev/null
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
  e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 $* sh '$E2E_DIR/run.sh'"
}

# A fresh pane (80x25 unless E2E_WIDTH and E2E_HEIGHT say otherwise) running COMMAND. The server
# stays when its session is killed, so that the next start does not race it as it exits
# ("server exited unexpectedly"); e2e_cleanup ends it.
e2e_pane() {
  e2e_tmux new-session -d -x "${E2E_WIDTH:-80}" -y "${E2E_HEIGHT:-25}" -s e2e "$1"
  e2e_tmux set -s exit-empty off
}

# A display of its own, in DISPLAY: Xvfb picks a free number and writes it to fd 3. A terminal
# started on it joins E2E_X_PIDS. Without -noreset the server resets whenever its last client
# leaves, and a terminal connecting meanwhile (while a poll's xdotool has just left) is dropped.
e2e_display() {
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$E2E_DIR/display" 2>"$E2E_DIR/xvfb.log" &
  E2E_X_PIDS+=($!)
  e2e_poll "Xvfb did not start" grep -q '[0-9]' "$E2E_DIR/display"
  export DISPLAY=":$(tr -dc 0-9 <"$E2E_DIR/display")"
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

# How cells look, read from the pane with its attributes: "fg=N bg=N" (the terminal's colour
# numbers, "d" for its own colour) followed by any of bold, dim, blink and reverse; "none" where
# there is nothing to see. `e2e_look at ROW COLUMN` (from 1) or `e2e_look of TEXT` (the first
# character of TEXT where the screen first shows it).
e2e_look() {
  e2e_tmux capture-pane -p -e -t e2e | perl -CSA -e '
    my ($how, @what) = @ARGV;
    my %plain = (fg => "d", bg => "d", bold => 0, dim => 0, blink => 0, reverse => 0);
    my %s = %plain;
    my (@text, @looks);
    while (my $line = <STDIN>) {
      chomp $line;
      my ($chars, @row) = ("");
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;:]*)m//) {
          my @p = split /[;:]/, ($1 eq "" ? "0" : $1);
          while (@p) {
            my $n = shift @p;
            if ($n == 0) { %s = %plain }
            elsif ($n == 1) { $s{bold} = 1 } elsif ($n == 2) { $s{dim} = 1 } elsif ($n == 22) { $s{bold} = $s{dim} = 0 }
            elsif ($n == 5) { $s{blink} = 1 } elsif ($n == 25) { $s{blink} = 0 }
            elsif ($n == 7) { $s{reverse} = 1 } elsif ($n == 27) { $s{reverse} = 0 }
            elsif ($n >= 30 && $n <= 37) { $s{fg} = $n - 30 } elsif ($n == 39) { $s{fg} = "d" }
            elsif ($n >= 40 && $n <= 47) { $s{bg} = $n - 40 } elsif ($n == 49) { $s{bg} = "d" }
            elsif ($n >= 90 && $n <= 97) { $s{fg} = $n - 82 } elsif ($n >= 100 && $n <= 107) { $s{bg} = $n - 92 }
            elsif ($n == 38 || $n == 48) {
              my $kind = shift @p;
              my $v = $kind == 5 ? shift @p : sprintf("#%02x%02x%02x", splice(@p, 0, 3));
              $s{$n == 38 ? "fg" : "bg"} = $v;
            }
          }
          next;
        }
        next if $line =~ s/^\e[^A-Za-z]*[A-Za-z]//;
        $line =~ s/^(.)//s;
        $chars .= $1;
        push @row, join(" ", "fg=$s{fg}", "bg=$s{bg}", grep { $s{$_} } qw(bold dim blink reverse));
      }
      push @text, $chars;
      push @looks, [@row];
    }
    my ($r, $c) = (-1, -1);
    if ($how eq "at") {
      ($r, $c) = ($what[0] - 1, $what[1] - 1);
    } else {
      for my $i (0 .. $#text) {
        my $at = index($text[$i], $what[0]);
        if ($at >= 0) { ($r, $c) = ($i, $at); last }
      }
    }
    my $look = $r >= 0 && $c >= 0 && $r < @looks ? $looks[$r][$c] : undef;
    print defined $look ? "$look\n" : "none\n";' "$@"
}

# The xterm palette entries the program shows the PC colours in on a 256-colour terminal.
declare -A E2E_VGA=([Black]=16 [Blue]=19 [Green]=34 [Cyan]=37 [Red]=124 [Magenta]=127 [Brown]=130
  [LightGrey]=248 [DarkGrey]=240 [LightBlue]=63 [LightGreen]=83 [LightCyan]=87 [LightRed]=203
  [LightMagenta]=207 [Yellow]=227 [White]=231)

# PC colour $1 on PC colour $2 on a 256-colour terminal, as e2e_look tells it.
e2e_vga() { echo "fg=${E2E_VGA[$1]} bg=${E2E_VGA[$2]}"; }

# Check how cells look: `e2e_expect_look LOOK at ROW COLUMN` or `e2e_expect_look LOOK of TEXT`.
e2e_expect_look() {
  local want=$1 got
  shift
  got=$(e2e_look "$@")
  [ "$got" = "$want" ] || e2e_fail "the cell $* looks '$got', expected '$want'"
}

# Type each answer into the field being edited and accept it with Enter.
e2e_answer_all() {
  local a
  for a in "$@"; do
    e2e_keys -l -- "$a"
    e2e_keys Enter
  done
}
