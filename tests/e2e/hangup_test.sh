# The terminal going away under the program (its pane closed, as when an ssh connection drops):
# the program ends at once wherever it is, leaves no process behind, and an application is in
# its file whole or not at all.
set -u
source "$(dirname "$0")/lib.sh" "$1"
expected=$(dirname "$(realpath "$0")")/expected
hang_up_limit=3  # seconds the program may take to go once its terminal is gone

# Ended, or a zombie its parent has yet to collect: either way nothing of it runs.
ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -z "$state" ] || [ "$state" = Z ]
}

# Close the terminal and wait for the program to go.
hang_up() {
  local pid=$1 deadline=$((SECONDS + hang_up_limit))
  e2e_tmux kill-session -t e2e
  until ended "$pid"; do
    if ((SECONDS >= deadline)); then
      kill -KILL "$pid" 2>/dev/null
      echo "FAIL: the program was still running ${hang_up_limit}s after its terminal went ($2)" >&2
      exit 1
    fi
    sleep 0.05
  done
}

expect_no_application() {
  local files
  files=$(find "$E2E_DIR" -name '*.APP')
  [ -z "$files" ] || { echo "FAIL: $1 left $files" >&2; exit 1; }
}

# A vga artist's form up to its handle field, as in the application journey.
open_vga_form() {
  e2e_start
  pid=$(e2e_pid)
  e2e_wait_menu
  e2e_keys Right Right Right
  e2e_wait_row 25 ".: apply for dravlens tovask as a vga artist :."
  e2e_keys Enter
}

open_vga_form
sleep 0.3  # the form's picture is being revealed
hang_up "$pid" "during the reveal"
expect_no_application "a hang-up during the reveal"
echo "during the reveal: ok"

open_vga_form
e2e_wait_row 3 "···················"
e2e_answer_all "Lord Nikké" "Nils" "7 years"
e2e_keys -l -- "ACiD"  # half way through a field
sleep 0.2
hang_up "$pid" "in a field"
expect_no_application "a hang-up in a field"
echo "in a field: ok"

open_vga_form
e2e_wait_row 3 "···················"
e2e_answer_all "Lord Nikké" "Nils" "7 years" "ACiD, iCE" "none" "PabloDraw" "Somebody" \
  "a" "b" "c" "d" "e" "f" "nils@example.org"
e2e_wait_text "a key"
hang_up "$pid" "at the key prompt"
cmp "$E2E_DIR/Lord Nik.APP" "$expected/vga_artist.APP" || { echo "FAIL: the saved application differs" >&2; exit 1; }
echo "at the key prompt after saving: ok"
echo "PASS"
