# The built program's command line with no terminal at all: stdin from /dev/null, stdout and
# stderr into files. Usage: command_line_test.sh PROGRAM VERSION
set -u
program=$1
version=$2
source "$(dirname "$0")/../support/checks.sh"

# arguments | exit code | what stdout starts with ('' for empty) | what stderr starts with
cases=(
  "--help|0|Usage: dravapp [OPTION]|"
  "-h|0|Usage: dravapp [OPTION]|"
  "--version|0|dravapp $version|"
  "-V|0|dravapp $version|"
  "--bogus|2||dravapp: unknown option '--bogus'"
  "extra|2||dravapp: unexpected argument 'extra'"
  "--help=1|2||dravapp: option '--help' takes no value"
  "|1||dravapp: stdin and stdout must be a terminal"
  "--folder|2||dravapp: option '--folder' needs a value"
  "--folder $CHECK_DIR/none|1||dravapp: the folder '$CHECK_DIR/none' does not exist"
  "--folder $CHECK_DIR/file|1||dravapp: the folder '$CHECK_DIR/file' is not a folder"
  "--folder $CHECK_DIR/file/x|1||dravapp: the folder '$CHECK_DIR/file/x' cannot be reached: Not a directory"
  "--folder $CHECK_DIR/inbox|1||dravapp: stdin and stdout must be a terminal"
  "--list $CHECK_DIR/inbox|0|FILE  HANDLE  KIND  WRITTEN  APPS  SIZE|"
  "--list --json $CHECK_DIR/inbox|0|{\"folder\": \"$CHECK_DIR/inbox\", \"files\": []}|"
  "--list $CHECK_DIR/none|1||dravapp: the folder '$CHECK_DIR/none' cannot be listed: No such file or directory"
  "--json|2||dravapp: option '--json' goes with '--list'"
  "--idle-timeout 0|2||dravapp: option '--idle-timeout' needs a whole number of minutes from 1 to 10080, not '0'"
  "--idle-timeout 10 --folder $CHECK_DIR/inbox|1||dravapp: stdin and stdout must be a terminal"
)
touch "$CHECK_DIR/file"
mkdir "$CHECK_DIR/inbox"
for case in "${cases[@]}"; do
  IFS='|' read -r arguments code out err <<<"$case"
  # shellcheck disable=SC2086  # the arguments split on blanks
  "$program" $arguments </dev/null >"$CHECK_DIR/out" 2>"$CHECK_DIR/err"
  got=$?
  [ "$got" = "$code" ] || fail "'$arguments': exit code $got, expected $code"
  if [ -n "$out" ]; then
    [[ "$(cat "$CHECK_DIR/out")" == "$out"* ]] || fail "'$arguments': stdout is '$(head -c 200 "$CHECK_DIR/out")'"
  else
    [ ! -s "$CHECK_DIR/out" ] || fail "'$arguments': stdout is not empty"
  fi
  if [ -n "$err" ]; then
    [[ "$(cat "$CHECK_DIR/err")" == "$err"* ]] || fail "'$arguments': stderr is '$(head -c 200 "$CHECK_DIR/err")'"
  else
    [ ! -s "$CHECK_DIR/err" ] || fail "'$arguments': stderr is '$(head -c 200 "$CHECK_DIR/err")'"
  fi
done

# A folder the program may not write in is refused before the terminal is looked at; root may
# write anywhere, so this is seen only by other users.
if [ "$(id -u)" != 0 ]; then
  mkdir "$CHECK_DIR/closed" && chmod 555 "$CHECK_DIR/closed"
  "$program" --folder "$CHECK_DIR/closed" </dev/null >"$CHECK_DIR/out" 2>"$CHECK_DIR/err"
  got=$?
  [ "$got" = 1 ] || fail "a closed folder: exit code $got, expected 1"
  grep -q "cannot be written: Permission denied" "$CHECK_DIR/err" || fail "a closed folder: stderr is '$(cat "$CHECK_DIR/err")'"
fi

# A folder whose file system has no room for one more application is refused before the
# terminal is looked at, so that nobody types a form that cannot be saved: a tmpfs of one page,
# and one with no file left, each in a mount namespace of its own (as root, or as a user where
# user namespaces are allowed).
mkdir "$CHECK_DIR/full"
for options in size=4k nr_inodes=1; do
  for unshare in "unshare --mount" "unshare --map-root-user --mount"; do
    # shellcheck disable=SC2016,SC2086  # expanded by the inner shell; the options split on blanks
    $unshare sh -c 'mount -t tmpfs -o "$1" dravapp-full "$2" && exec "$3" --folder "$2"' sh "$options" "$CHECK_DIR/full" "$program" \
      </dev/null >"$CHECK_DIR/out" 2>"$CHECK_DIR/err"
    got=$?
    grep -q "mount\|unshare" "$CHECK_DIR/err" && continue  # no namespace or no mount here
    [ "$got" = 1 ] || fail "a full folder ($options): exit code $got, expected 1"
    grep -q "^dravapp: the folder '$CHECK_DIR/full' has no room for another application: " "$CHECK_DIR/err" ||
      fail "a full folder ($options): stderr is '$(cat "$CHECK_DIR/err")'"
    continue 2
  done
  [ "${CI:-}" != true ] || fail "a full folder ($options): no mount namespace to make one in"
  echo "note: a full folder ($options) was not tried: no mount namespace here" >&2
done

# The version is one line.
[ "$("$program" --version | wc -l)" = 1 ] || fail "--version is not one line"

# A stdout that cannot take the text is an error, not a success.
if [ -w /dev/full ]; then
  for arguments in --help --version "--list $CHECK_DIR/inbox"; do
    # shellcheck disable=SC2086  # the arguments split on blanks
    "$program" $arguments </dev/null >/dev/full 2>"$CHECK_DIR/err"
    got=$?
    [ "$got" = 1 ] || fail "'$arguments' >/dev/full: exit code $got, expected 1"
    grep -q "cannot write to standard output" "$CHECK_DIR/err" || fail "'$arguments' >/dev/full: stderr is '$(cat "$CHECK_DIR/err")'"
  done
fi

finish
