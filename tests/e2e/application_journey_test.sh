# Two whole applications through the real terminal, an artist's and an other applicant's: every
# field typed, the key prompt spinning, the title and the menu back, and the files byte for byte;
# the colours of the forms, their fields and the prompt.
set -u
source "$(dirname "$0")/lib.sh" "$1"
expected=$(dirname "$(realpath "$0")")/expected

# The prompt spins: over a turn row 25 shows more than one of its four frames, in light cyan
# and in cyan.
expect_spinning_prompt() {
  e2e_wait_text "a key"
  local seen="" looks="" deadline=$((SECONDS + E2E_TIMEOUT))
  local light dark
  light=$(e2e_vga LightCyan Black)
  dark=$(e2e_vga Cyan Black)
  while ((SECONDS < deadline)); do
    for bar in "press ─ a key" "press / a key" "press │ a key" "press \\ a key"; do
      e2e_row_has 25 "$bar" && [[ $seen != *"[$bar]"* ]] && seen+="[$bar]"
    done
    local look
    look=$(e2e_look of "press")
    [ "$look" = "$light" ] || [ "$look" = "$dark" ] || e2e_fail "the key prompt looks '$look'"
    [[ $looks != *"[$look]"* ]] && looks+="[$look]"
    [ "$(grep -o '\[' <<<"$seen" | wc -l)" -ge 3 ] && [ "$looks" != "[$look]" ] && return 0
    sleep 0.05
  done
  e2e_fail "the key prompt did not spin (saw: $seen, looking $looks)"
}

e2e_start
e2e_wait_menu

# A vga artist, with a handle of eleven characters and an accented letter.
e2e_keys Right Right Right
e2e_wait_row 25 ".: apply for dravlens tovask as a vga artist :."
e2e_keys Enter
e2e_wait_row 1 "DRAVLEN'S TOVASK ANSI ARTIST APPLICATION FORM"
e2e_wait_row 3 "···················"
e2e_expect_look "$(e2e_vga White Black)" of "DRAVLEN'S TOVASK ANSI ARTIST APPLICATION FORM"
e2e_expect_look "$(e2e_vga Green Black)" of "HANDLE"
e2e_expect_look "$(e2e_vga White Black)" at 3 27
e2e_answer_all "Lord Nikké" "Nils" "7 years" "ACiD, iCE" "none" "PabloDraw" "Somebody" \
  "a" "b" "c" "d" "e" "f" "nils@example.org"
expect_spinning_prompt
e2e_keys Space
e2e_wait_row 25 ".: apply for dravlens tovask as a vga artist :."
e2e_row_has 14 "░vga artist░" || e2e_fail "the menu did not come back on the vga artist"

# An other applicant: a distribution board with six lines of comment.
e2e_keys Right Enter
e2e_wait_row 9 "PLEASE SUPPLY US WITH SOME INFO"
e2e_wait_row 3 "···················"
e2e_expect_look "$(e2e_vga White Black)" of "PLEASE SUPPLY US WITH SOME INFO"
e2e_expect_look "$(e2e_vga White Black)" at 3 27
e2e_answer_all "Cyber Den" "Kim" "-" "-" "sysop@example.org" \
  "Cyber Den BBS" "+1 555 0100" "28800 baud" "open nightly" "ansi and ascii areas" "thanks"
expect_spinning_prompt
e2e_keys Enter
e2e_wait_row 25 '.: apply for dravlens tovask as "other" :.'

e2e_keys Escape
e2e_expect_exit 0
# To renew the expected files after a deliberate change: E2E_SAVE_DIR=folder, then read them.
[ -n "${E2E_SAVE_DIR:-}" ] && cp "$E2E_DIR"/*.APP "$E2E_SAVE_DIR"/
cmp "$E2E_DIR/Lord Nik.APP" "$expected/vga_artist.APP" || e2e_fail "the vga artist's file differs"
cmp "$E2E_DIR/Cyber De.APP" "$expected/other.APP" || e2e_fail "the other applicant's file differs"
e2e_expect_terminal_restored
echo "PASS"
