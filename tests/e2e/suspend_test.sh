# Suspend and resume: SIGTSTP stops the program with the terminal given back (normal screen,
# no mouse reporting, cursor shown, line editing and echo), and `fg` in the shell brings the
# screen back exactly as it was, colours and all, and the program goes on. (Ctrl-Z is a key of
# the PC's, as on DOS; the suspend comes from outside, e.g. kill -TSTP.)
set -u
source "$(dirname "$0")/lib.sh" "$1"

# The program as a job of a shell with job control, as from an interactive shell: a stopped
# job comes back when the test leaves the file "fg". Each fg stands alone in the script, since
# bash gives up the loop or list a job stops in.
e2e_tmux kill-session -t e2e >/dev/null 2>&1
rounds=2
{
  echo "set -m"
  echo "cd '$E2E_DIR'"
  echo "sh -c 'echo \$\$ > pid.tmp && mv pid.tmp pid && exec \"\$0\"' '$E2E_PROGRAM'"
  for ((k = 0; k < rounds; ++k)); do
    echo 'code=$?'
    echo '[ $code = 148 ] && stty -a > stty.stopped && echo > stopped'
    echo 'until [ -e fg ]; do sleep 0.05; done; rm -f fg stopped'
    echo 'fg >/dev/null'
  done
  echo 'code=$?'
  echo 'stty -a > stty'
  echo 'echo $code > exit.tmp && mv exit.tmp exit'
  echo 'exec sleep 3600'
} >"$E2E_DIR/run.sh"
e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 bash '$E2E_DIR/run.sh'"

# Every cell's glyph and the colours and attributes that show: a blank's foreground and its
# bold or blink do not, and the program need not draw a blank with the same ones each time.
screen_with_colours() {
  e2e_tmux capture-pane -p -e -t e2e | perl -CS -0777 -ne '
    my ($fg, $bg, $at) = ("d", "d", "");
    my $out = "";
    for my $t (/\e\[[0-9;:]*m|./gs) {
      if ($t =~ /^\e\[([0-9;:]*)m$/) {
        my @p = split /[;:]/, $1; @p = (0) unless @p;
        while (@p) {
          my $c = shift @p;
          if ($c == 0) { ($fg, $bg, $at) = ("d", "d", ""); }
          elsif ($c == 38 || $c == 48) { my $k = shift @p; my $v = $k == 5 ? shift @p : join(",", splice(@p, 0, 3)); if ($c == 38) { $fg = $v } else { $bg = $v } }
          elsif ($c == 39) { $fg = "d" } elsif ($c == 49) { $bg = "d" }
          elsif (($c >= 30 && $c <= 37) || ($c >= 90 && $c <= 97)) { $fg = $c }
          elsif (($c >= 40 && $c <= 47) || ($c >= 100 && $c <= 107)) { $bg = $c }
          elsif ($c == 22) { $at =~ s/[12],//g } elsif ($c == 25) { $at =~ s/5,//g } elsif ($c == 27) { $at =~ s/7,//g }
          elsif ($at !~ /\b$c,/) { $at = join("", sort(split(/(?<=,)/, $at . "$c,"))) }
        }
      } elsif ($t eq " " && $at !~ /\b7,/) { $out .= "[ $bg]"; }
      elsif ($t eq "\n") { $out .= "\n"; }
      else { $out .= "[$t $fg $bg $at]"; }
    }
    print $out;'
}
modes() {
  e2e_tmux display -p -t e2e \
    'alternate=#{alternate_on} mouse=#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}#{mouse_sgr_flag} cursor=#{cursor_flag}'
}
same_screen() { [ "$(screen_with_colours)" = "$before" ] && [ "$(modes)" = "$before_modes" ]; }

pid=$(e2e_pid)
e2e_wait_menu
e2e_keys Right
e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
before=$(screen_with_colours)
before_modes=$(modes)

for ((round = 1; round <= rounds; ++round)); do
  kill -TSTP "$pid" || e2e_fail "could not send SIGTSTP"
  e2e_poll "the program did not stop" test -e "$E2E_DIR/stopped"
  [ "$(modes)" = "alternate=0 mouse=0000 cursor=1" ] || e2e_fail "terminal not given back while stopped: $(modes)"
  grep -qw -- "-icanon" "$E2E_DIR/stty.stopped" && e2e_fail "no line editing while stopped"
  grep -qw -- "-echo" "$E2E_DIR/stty.stopped" && e2e_fail "no echo while stopped"
  touch "$E2E_DIR/fg"
  e2e_poll "the screen did not come back as it was (round $round)" same_screen
  echo "round $round: ok"
done

e2e_keys Left
e2e_wait_row 25 ".: apply for dravlens tovask as an ansi artist :."
e2e_keys Escape
e2e_expect_exit 0
e2e_expect_terminal_restored
echo "PASS"
