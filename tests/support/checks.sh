# Shared helpers of the scripted checks: collect failures, need a tool, end with the verdict.
# Source it; it makes a temporary folder $CHECK_DIR, removed on exit.

CHECK_FAILURES=0
CHECK_DIR=$(mktemp -d)
trap 'rm -rf "$CHECK_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  CHECK_FAILURES=$((CHECK_FAILURES + 1))
}

# A tool the check cannot do without: missing, it fails under CI and skips (77) elsewhere.
need_tool() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1 is not installed" >&2
    exit 1
  fi
  echo "SKIP: $1 is not installed" >&2
  exit 77
}

finish() {
  [ "$CHECK_FAILURES" = 0 ] || exit 1
  echo "PASS"
}
