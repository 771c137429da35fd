# --folder: the application goes to the folder named, not to the one the program started in.
set -u
source "$(dirname "$0")/lib.sh" "$1"
expected=$(dirname "$(realpath "$0")")/expected

mkdir "$E2E_DIR/inbox"
E2E_ARGS="--folder inbox" e2e_start
e2e_wait_menu
e2e_keys Right Right Right Right Enter
e2e_wait_row 9 "PLEASE SUPPLY US WITH SOME INFO"
e2e_wait_row 3 "···················"
e2e_answer_all "Cyber Den" "Kim" "-" "-" "sysop@example.org" \
  "Cyber Den BBS" "+1 555 0100" "28800 baud" "open nightly" "ansi and ascii areas" "thanks"
e2e_wait_text "a key"
e2e_keys Enter
e2e_wait_row 25 '.: apply for dravlens tovask as "other" :.'
e2e_keys Escape
e2e_expect_exit 0
cmp "$E2E_DIR/inbox/Cyber De.APP" "$expected/other.APP" || e2e_fail "the application is not in the folder named"
[ -z "$(find "$E2E_DIR" -maxdepth 1 -name '*.APP')" ] || e2e_fail "an application went to the starting folder"
e2e_expect_terminal_restored
echo "PASS"
