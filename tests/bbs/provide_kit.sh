#!/usr/bin/env bash
# The bulletin-board kit built and set up once into the build tree, for the journeys with the
# real parts: SyncTERM (the kit's build-syncterm), SyncTERM's own VGA font out of its source,
# and ENiGMA½ with its npm packages (the kit's setup-enigma, about two minutes), each kept
# until the kit changes. The kit's folder may be read-only: nothing is written there.
# Where the kit is absent the journeys say so and skip; this says so and succeeds (under CI,
# CI=true, it fails).  Usage: provide_kit.sh KIT_DIR CACHE_DIR
set -euo pipefail
kit=$1
cache=$2
if [ ! -x "$kit/build-syncterm" ] || [ ! -x "$kit/setup-enigma" ]; then
  if [ "${CI:-}" = true ]; then echo "FAIL: the bulletin-board kit is not at $kit" >&2; exit 1; fi
  echo "no bulletin-board kit at $kit: the journeys with SyncTERM and ENiGMA will skip"
  exit 0
fi
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
# One at a time: the build trees of .ci/run share one cache.
exec 9>"$cache/.lock"
flock 9
started=$SECONDS

# What a part was made from: the kit's script and tarball, by size and time.
stamp() { stat -c '%s %Y' "$kit/$1" "$kit/$2"; }

if [ "$(cat "$cache/syncterm/.made-from" 2>/dev/null)" != "$(stamp build-syncterm syncterm-src.tar.xz)" ]; then
  rm -rf "$cache/syncterm"
  "$kit/build-syncterm" "$cache/syncterm"
  tar xJf "$kit/syncterm-src.tar.xz" -O syncterm-src/src/conio/allfonts.c > "$cache/syncterm/allfonts.c"
  python3 "$(dirname "$0")/syncterm_font.py" "$cache/syncterm/allfonts.c" "$cache/syncterm/cp437-8x16.font"
  rm "$cache/syncterm/allfonts.c"
  stamp build-syncterm syncterm-src.tar.xz > "$cache/syncterm/.made-from"
fi

if [ "$(cat "$cache/enigma/.ready" 2>/dev/null)" != "$(stamp setup-enigma enigma-src.tar.xz)" ]; then
  rm -rf "$cache/enigma"
  # The door is the kit's stand-in here; each journey's copy sets its own.
  ENIGMA_TELNET_PORT=8888 "$kit/setup-enigma" "$cache/enigma" "$kit/test-door"
  stamp setup-enigma enigma-src.tar.xz > "$cache/enigma/.ready"
fi
echo "the bulletin-board kit is ready in $cache ($((SECONDS - started)) s)"
