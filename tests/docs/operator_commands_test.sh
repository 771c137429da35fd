# The operator's commands of the README's Hosting section, run as written (the folders moved
# into a scratch one) on an inbox of hostile names and bytes: a hidden handle, one like an
# option and a glob, and CP437 letters that are C1 controls to an 8-bit terminal. Every
# application is listed and collected, and what is read reaches the terminal as text.
# Usage: operator_commands_test.sh SOURCE_DIR DRAVAPP
set -u
source_dir=$1
program=$2
source "$(dirname "$0")/../support/checks.sh"

srv="$CHECK_DIR/srv"
hosting=$(sed -n '/^## Hosting/,/^## /p' "$source_dir/README.md")
command_of() {  # the README's line that starts with $1, pointed at the scratch folders
  local line
  line=$(grep -m1 -- "^$1" <<<"$hosting") || { fail "the Hosting section has no '$1' command"; return 1; }
  line=${line//\/srv\/dravapp/$srv}
  printf '%s\n' "${line//dravapp --/$program --}"
}

mkdir -p "$srv/inbox" "$srv/collected"
names=(plain.APP .hidden.APP '-rf *.APP' '-n.APP' 'Lord Nik.APP')
for name in "${names[@]}"; do
  # "¥" (9Dh) is OSC and "£" (9Ch) ST to an 8-bit terminal; "Ç" (80h) is a C1 control too.
  printf ' - handle: %s\r\n - first name: \x80\x9d0;owned\x9c\r\n' "$name" >"$srv/inbox/$name"
done

listing=$(sh -c "$(command_of 'ls -lA')")
for name in "${names[@]}"; do
  grep -qF -- "$name" <<<"$listing" || fail "ls -lA does not show '$name'"
done

read_command=$(command_of 'iconv -f CP437') && {
  # What iconv hands the pager, which shows it as it is (or any control left as ^X): text for
  # a UTF-8 terminal, with no C0 control but the line ends and no C1 control, raw or encoded.
  read_command=${read_command%%|*}
  sh -c "${read_command//Lord Nik.APP/-rf *.APP}" >"$CHECK_DIR/shown" || fail "reading an application failed"
  python3 - "$CHECK_DIR/shown" <<'CHECK' || fail "reading an application sends the terminal controls"
import sys
text = open(sys.argv[1], "rb").read().decode("utf-8")  # raw CP437 bytes are not UTF-8
controls = [c for c in text.replace("\r\n", "") if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F]
sys.exit(1 if controls or not text else 0)
CHECK
}

collect=$(command_of 'dravapp --collect') && sh -c "$collect" >"$CHECK_DIR/collected" || fail "collecting failed"
[ "$(wc -l <"$CHECK_DIR/collected")" -eq ${#names[@]} ] || fail "collecting said: $(cat "$CHECK_DIR/collected")"
for name in "${names[@]}"; do
  [ -f "$srv/collected/$name" ] || fail "'$name' was not collected"
done
left=$(ls -A "$srv/inbox")
[ -z "$left" ] || fail "left in the inbox: $left"

finish
