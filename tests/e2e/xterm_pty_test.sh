# What only the bytes to an xterm show, with the program on a pty whose "terminal" is this
# test: a terminal that draws ambiguous-width characters two cells wide (CJK set-ups) is found
# at start and told what to change, one that draws them narrow runs; xterm's metaSendsEscape is
# turned on and its own setting put back at the end; the cursor is left in the terminal's own
# shape (DECSCUSR 0), not a block.
set -u
source "$(dirname "$0")/lib.sh" "$1"
need_tool python3

python3 - "$E2E_PROGRAM" <<'PY'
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
        ready, _, _ = select.select([leader], [], [], 0.01)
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
    while True:  # what it wrote before it ended and was not read yet
        try:
            chunk = os.read(leader, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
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

save, on, restore = out.find(b"\x1b[?1036s"), out.find(b"\x1b[?1036h"), out.rfind(b"\x1b[?1036r")
if not (0 <= save < on < restore):
    sys.exit("FAIL: metaSendsEscape not saved, set and put back in that order")
shapes = [out.rfind(b"\x1b[%d q" % n) for n in range(7)]
if shapes[0] < 0 or max(shapes) != shapes[0]:
    sys.exit("FAIL: the cursor's last shape is not the terminal's own (DECSCUSR 0)")
print("xterm modes: given back")
print("PASS")
PY
