# The README's package lists for other systems name what scripts/packages installs, no more
# and no less: the program's (build) and its tests' (test).
# Usage: readme_packages_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

group() { sed -n "s/^$1:\(.*\)/\1/p" "$source_dir/scripts/packages" | tr ' ' '\n' | sed '/^$/d' | sort; }
# The words of the code block after the line that ends with TEXT.
block_after() {
  awk -v lead="$1" 'found && /^```/ { if (inside) exit; inside = 1; next }
                    inside { print } index($0, lead) { found = 1 }' "$source_dir/README.md" |
    tr ' ' '\n' | sed '/^$/d; /^\\$/d' | sort
}

for pair in "build:the program needs" "test:and its tests besides"; do
  name=${pair%%:*}
  lead=${pair#*:}
  listed=$(block_after "$lead")
  [ -n "$listed" ] || fail "README has no package list after \"$lead\""
  [ "$listed" = "$(group "$name")" ] ||
    fail "README's list after \"$lead\" and scripts/packages' $name group differ:"$'\n'"$(diff <(echo "$listed") <(group "$name"))"
done
echo "README's package lists match scripts/packages"
