# The built program's command line with no terminal at all: stdin from /dev/null, stdout and
# stderr into files. Usage: command_line_test.sh PROGRAM VERSION
set -u
program=$1
version=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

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
  "--folder $dir/none|1||dravapp: the folder '$dir/none' does not exist"
  "--folder $dir/file|1||dravapp: the folder '$dir/file' is not a folder"
  "--folder $dir/file/x|1||dravapp: the folder '$dir/file/x' cannot be reached: Not a directory"
  "--folder $dir/inbox|1||dravapp: stdin and stdout must be a terminal"
)
touch "$dir/file"
mkdir "$dir/inbox"
for case in "${cases[@]}"; do
  IFS='|' read -r arguments code out err <<<"$case"
  # shellcheck disable=SC2086  # the arguments split on blanks
  "$program" $arguments </dev/null >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" = "$code" ] || fail "'$arguments': exit code $got, expected $code"
  if [ -n "$out" ]; then
    [[ "$(cat "$dir/out")" == "$out"* ]] || fail "'$arguments': stdout is '$(head -c 200 "$dir/out")'"
  else
    [ ! -s "$dir/out" ] || fail "'$arguments': stdout is not empty"
  fi
  if [ -n "$err" ]; then
    [[ "$(cat "$dir/err")" == "$err"* ]] || fail "'$arguments': stderr is '$(head -c 200 "$dir/err")'"
  else
    [ ! -s "$dir/err" ] || fail "'$arguments': stderr is '$(head -c 200 "$dir/err")'"
  fi
done

# A folder the program may not write in is refused before the terminal is looked at; root may
# write anywhere, so this is seen only by other users.
if [ "$(id -u)" != 0 ]; then
  mkdir "$dir/closed" && chmod 555 "$dir/closed"
  "$program" --folder "$dir/closed" </dev/null >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" = 1 ] || fail "a closed folder: exit code $got, expected 1"
  grep -q "cannot be written: Permission denied" "$dir/err" || fail "a closed folder: stderr is '$(cat "$dir/err")'"
fi

# The version is one line.
[ "$("$program" --version | wc -l)" = 1 ] || fail "--version is not one line"

# A stdout that cannot take the text is an error, not a success.
if [ -w /dev/full ]; then
  for arguments in --help --version; do
    "$program" $arguments </dev/null >/dev/full 2>"$dir/err"
    got=$?
    [ "$got" = 1 ] || fail "'$arguments' >/dev/full: exit code $got, expected 1"
    grep -q "cannot write to standard output" "$dir/err" || fail "'$arguments' >/dev/full: stderr is '$(cat "$dir/err")'"
  done
fi

[ "$failures" = 0 ] || exit 1
echo "PASS"
