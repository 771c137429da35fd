# What `cmake --install` puts in place: the program, its manual page (uncompressed), the
# README and the licence, and nothing of the tests, benchmarks or tools; the Debian package's own files come
# only with its component. Usage: install_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
source "$(dirname "$0")/../support/checks.sh"

# A component's installed files against the list expected.
expect_files() {
  local what=$1 prefix=$2
  shift 2
  local expected got
  expected=$(printf '%s\n' "$@" | sort)
  got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
  [ "$got" = "$expected" ] || fail "$what installs:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"
}

cmake --install "$build" --prefix "$CHECK_DIR/plain" >/dev/null || fail "cmake --install failed"
expect_files "a plain install" "$CHECK_DIR/plain" \
  bin/dravapp share/man/man1/dravapp.1 share/doc/dravapp/README.md share/doc/dravapp/LICENSE
[ "$("$CHECK_DIR/plain/bin/dravapp" --version </dev/null)" = "dravapp $version" ] || fail "the installed program's --version"
# Uncompressed: a distribution's packaging compresses manual pages itself.
grep -q '^\.TH DRAVAPP 1 ' "$CHECK_DIR/plain/share/man/man1/dravapp.1" || fail "the installed manual page is not dravapp(1)"
find "$CHECK_DIR/plain" -type d ! -perm 755 | grep . && fail "folders not rwxr-xr-x"

cmake --install "$build" --component debian --prefix "$CHECK_DIR/debian" >/dev/null || fail "cmake --install --component debian failed"
expect_files "the Debian component" "$CHECK_DIR/debian" share/doc/dravapp/copyright share/doc/dravapp/changelog.gz
# The package's version is the project's: the changelog's latest entry must say so.
latest=$(zcat "$CHECK_DIR/debian/share/doc/dravapp/changelog.gz" | head -1)
[[ "$latest" == "dravapp ($version) "* ]] || fail "the changelog's latest entry is '$latest', not version $version"

finish
