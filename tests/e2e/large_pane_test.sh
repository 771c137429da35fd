# In a pane larger than the page (100x40) a whole application, then the terminal as the shell
# gets it back: the scroll region the whole pane again, the modes off, the cursor shown, and
# lines the shell writes then scroll the whole pane.
set -u
source "$(dirname "$0")/lib.sh" "$1"

# The program, then its terminal's state and sixty numbered lines from the shell.
e2e_tmux kill-session -t e2e >/dev/null 2>&1
cat >"$E2E_DIR/run.sh" <<RUN
cd "$E2E_DIR"
"$E2E_PROGRAM"
code=\$?
stty -a > "$E2E_DIR/stty"
seq 1 60
echo \$code > "$E2E_DIR/exit.tmp" && mv "$E2E_DIR/exit.tmp" "$E2E_DIR/exit"
exec sleep 3600
RUN
E2E_WIDTH=100 E2E_HEIGHT=40 e2e_pane "env TERM=tmux-256color LC_ALL=C.UTF-8 sh '$E2E_DIR/run.sh'"
e2e_wait_menu
e2e_row_has 40 "" || e2e_fail "the pane is not 40 rows high"

e2e_keys Right Enter
e2e_wait_row 3 "···················"
e2e_answer_all "Wide Pane" "Nils" "7 years" "none" "none" "TheDraw" "Somebody" "a" "b" "c" "d" "e" "f" \
  "nils@example.org"
e2e_wait_text "a key"
e2e_keys Space
e2e_wait_row 25 ".: apply for dravlens tovask as an ascii artist :."
e2e_keys Escape
e2e_expect_exit 0

state=$(e2e_tmux display -p -t e2e 'region=#{scroll_region_upper}-#{scroll_region_lower} alternate=#{alternate_on}
mouse=#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_utf8_flag}
keypad=#{keypad_flag}#{keypad_cursor_flag} insert=#{insert_flag} origin=#{origin_flag} wrap=#{wrap_flag}
cursor=#{cursor_flag}' | tr '\n' ' ')
[ "$state" = "region=0-39 alternate=0 mouse=00000 keypad=00 insert=0 origin=0 wrap=1 cursor=1 " ] ||
  e2e_fail "the terminal was left in: $state"
grep -qw -- "-icanon" "$E2E_DIR/stty" && e2e_fail "terminal left without line editing"
grep -qw -- "-echo" "$E2E_DIR/stty" && e2e_fail "terminal left without echo"
# The shell's lines scroll the whole pane: the last on the bottom row, the cursor under it.
e2e_row_has 39 "60" || e2e_fail "the shell's last line is not on row 39"
e2e_row_has 1 "22" || e2e_fail "the shell's lines did not scroll the whole pane"
[ "$(e2e_tmux display -p -t e2e '#{cursor_y}')" = 39 ] || e2e_fail "the cursor is not on the bottom row"
ls "$E2E_DIR"/*.APP >/dev/null 2>&1 || e2e_fail "no application file: $(ls "$E2E_DIR")"
echo "PASS"
