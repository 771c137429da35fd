# A terminal that draws ambiguous-width characters two cells wide (CJK set-ups) is found at
# start and told what to change; one that draws them narrow runs. The program runs on a pty
# whose "terminal" is this test, answering the cursor report as each kind of terminal would.
set -u
program=$(realpath "$1")
if ! command -v python3 >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: python3 is not installed" >&2
    exit 1
  fi
  echo "SKIP: python3 is not installed" >&2
  exit 77
fi

exec python3 - "$program" <<'PY'
import os, pty, select, subprocess, sys, time

program = sys.argv[1]

def run(column):
    """Starts the program on a pty, answers its cursor report with `column`, and returns its
    exit code, its stderr and what it wrote to the terminal."""
    leader, follower = pty.openpty()
    os.set_blocking(leader, False)
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    proc = subprocess.Popen([program], stdin=follower, stdout=follower, stderr=subprocess.PIPE,
                            env=env, start_new_session=True)
    os.close(follower)
    out, answered, statuses, deadline = b"", False, 0, time.time() + 15
    broke_at = None
    while time.time() < deadline and proc.poll() is None:
        ready, _, _ = select.select([leader], [], [], 0.05)
        if ready:
            try:
                out += os.read(leader, 65536)
            except OSError:
                break
        if not answered and b"\x1b[6n" in out:
            os.write(leader, b"\x1b[2;%dR" % column)
            answered = True
            broke_at = time.time() + 1
        while out.count(b"\x1b[5n") > statuses:  # the renderer's pacing asks if all arrived
            os.write(leader, b"\x1b[0n")
            statuses += 1
        if broke_at and time.time() > broke_at:
            os.write(leader, b"\x03")  # Ctrl-C ends a program that runs
            broke_at = None
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        sys.exit("FAIL: the program did not end (column %d)" % column)
    os.close(leader)
    return proc.returncode, proc.stderr.read().decode(), out, answered

code, err, out, answered = run(3)
if not answered:
    sys.exit("FAIL: the program never asked where the cursor was")
if code != 1 or "two cells wide; set it to draw them narrow" not in err:
    sys.exit("FAIL: a wide terminal gave exit code %d and stderr %r" % (code, err))
if out.count(b"\x1b[?1049h") != out.count(b"\x1b[?1049l"):
    sys.exit("FAIL: the alternate screen was not given back")
print("wide: refused")

code, err, out, answered = run(2)
if code != 255 or err:
    sys.exit("FAIL: a narrow terminal gave exit code %d and stderr %r" % (code, err))
print("narrow: runs")
print("PASS")
PY
