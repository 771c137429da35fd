# need_tool TOOL: a tool a check cannot do without; missing, it fails under CI and skips (77)
# elsewhere. Sourced by the scripted checks and the end-to-end journeys.
need_tool() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1 is not installed" >&2
    exit 1
  fi
  echo "SKIP: $1 is not installed" >&2
  exit 77
}
