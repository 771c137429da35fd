# Shared helpers of the scripted checks: collect failures, need a tool, end with the verdict.
# Source it; it makes a temporary folder $CHECK_DIR, removed on exit.

CHECK_FAILURES=0
CHECK_DIR=$(mktemp -d)
trap 'rm -rf "$CHECK_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  CHECK_FAILURES=$((CHECK_FAILURES + 1))
}

source "$(dirname "${BASH_SOURCE[0]}")/need_tool.sh"

finish() {
  [ "$CHECK_FAILURES" = 0 ] || exit 1
  echo "PASS"
}
