#!/usr/bin/env python3
"""Many applicants at once over ssh, as the group hosts the program.

Starts OpenSSH's sshd on 127.0.0.1 (a free port, its own host key and configuration in a
temporary folder: the shipped contrib/ssh drop-in and login shell with their paths pointed
there) and has N applicants log in at once as `apply`, each on a pty of its own, and fill in a
whole form, typing one key at a time and waiting for its echo. A tenth of them (at least two)
apply under one handle; a quarter hang up in the middle of a form, half by closing their
terminal and half by their ssh dying. Afterwards every completed application must be in the
inbox byte for byte as the program writes it when run directly on a pty for the same keys
(the shared file: those records, each whole, one after the other), nothing of the hung-up
applicants, nothing else, and no program process left.

sshd runs as root in a mount namespace of its own, where a private /etc/passwd, /etc/group and
/etc/shadow (with the test's `apply` user, its password empty as the README sets it, and sshd's
privilege separation user), a copy of /etc/pam.d with the sshd package's PAM file (so that the
anonymous login goes through Debian's PAM stack as on a real server), and an empty /run and
/var/log (for its login records) are mounted over the machine's: the machine's own files,
/etc/ssh and any sshd of its own are left alone. The whole test runs in a network namespace of
its own, with only its loopback: the shipped per-address firewall rule (contrib/ssh/dravapp.nft)
is loaded there while the applicants apply, each from an address of its own on 127.0.1.0/24,
and one address past the rule's limit is refused while they get in. Every wait is bounded, and
so is the whole run (--time-limit).

Usage: load_test.py --program DRAVAPP --contrib contrib/ssh [--sshd SSHD ...]
                    [--applicants N] [--json FILE]
Exit status: 0 passed, 1 failed, 77 skipped (not root, no sshd; outside CI only).
"""

import argparse
import ctypes
import email
import email.policy
import fcntl
import json
import os
import pty
import pwd
import grp
import re
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 25
WAIT_S = 40.0  # the longest any one expected screen or echo may take
IDLE_TIMEOUT_MIN = 1  # the program's --idle-timeout in the test's drop-in and login shell
IN_CI = os.environ.get("CI") == "true"

# The program's own fixed texts the driver waits for, compared with the blanks taken out (the
# terminal may be sent a cursor move in place of a blank).
MENU_STATUS = [b"applyfordravlenstovaskasanansiartist", b"applyfordravlenstovaskasanasciiartist",
               b"applyfordravlenstovaskasaripartist", b"applyfordravlenstovaskasavgaartist",
               b'applyfordravlenstovaskas"other"']
KEY_PROMPT = b"akey"
FIELD_FILL = "\u00b7".encode()  # the middle dots of the field being edited
FIELDS = [14, 14, 14, 14, 11]   # fields of each kind's form, in menu order
RIGHT, ENTER, ESCAPE, SPACE = b"\x1b[C", b"\r", b"\x1b", b" "
KIND_NAMES = ["ansi", "ascii", "rip", "vga", "other"]
NO_ROOM = b"hasnoroomforanotherapplication"
TITLE_GLYPHS = "\u2580".encode()  # the title's half blocks: the program has started (sshd's own texts are ASCII)

ESCAPE_SEQUENCE = re.compile(
    rb"\x1b(?:\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(?:\x07|\x1b\\)|[()*+][ -~]|[ -/]*[0-~])")
SEPARATOR = b"\r\n\r\n"


def now():
    return time.monotonic()


def die_with_parent(signal_number=signal.SIGKILL):
    """Linux's PR_SET_PDEATHSIG: should the test itself be killed (a ctest timeout), what it
    started goes with it instead of running on."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, int(signal_number), 0, 0, 0)


class Failure(Exception):
    pass


def skip_or_fail(reason):
    if IN_CI:
        print("FAIL: " + reason, file=sys.stderr)
        sys.exit(1)
    print("SKIP: " + reason, file=sys.stderr)
    sys.exit(77)


class Terminal:
    """A program on the child side of a pty of 80x25; what it shows, escape sequences removed."""

    def __init__(self, argv, env, cwd):
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.text = bytearray()
        self.held = b""
        self.ended = False
        self.status = None

    def feed(self, data):
        chunk = self.held + data
        cut = chunk.rfind(b"\x1b")
        if cut != -1 and not ESCAPE_SEQUENCE.match(chunk, cut) and len(chunk) - cut < 64:
            self.held, chunk = chunk[cut:], chunk[:cut]
        else:
            self.held = b""
        self.text += ESCAPE_SEQUENCE.sub(b"", chunk)

    def read_once(self, timeout_s):
        if self.ended:
            return
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout_s))
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if data:
            self.feed(data)
        else:
            self.ended = True

    def mark(self):
        return len(self.text)

    def shows(self, since, needle, despaced=False):
        seen = bytes(self.text[since:])
        return needle in (seen.replace(b" ", b"") if despaced else seen)

    def wait_for(self, since, needle, what, despaced=False, timeout_s=WAIT_S):
        deadline = now() + timeout_s
        while not self.shows(since, needle, despaced):
            if self.ended or now() >= deadline:
                why = "the session ended while waiting for " + what if self.ended else \
                    "no %s within %.0f s" % (what, timeout_s)
                raise Failure("%s; the terminal's last text: %r" % (why, bytes(self.text[-200:])))
            self.read_once(deadline - now())

    def send(self, keys):
        os.write(self.fd, keys)

    def wait_end(self, timeout_s=WAIT_S):
        deadline = now() + timeout_s
        while not self.ended and now() < deadline:
            self.read_once(deadline - now())
        if not self.ended:
            raise Failure("the session did not end")
        self.reap(deadline)

    def reap(self, deadline):
        while now() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                break
            time.sleep(0.02)
        else:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status = os.waitpid(self.pid, 0)
            raise Failure("the session's process did not end")
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def hang_up(self, how):
        """Close the terminal (its ssh gets SIGHUP) or kill ssh outright: the connection drops."""
        if how == "close":
            os.close(self.fd)
            self.fd = -1
        else:
            os.kill(self.pid, signal.SIGKILL)
        self.ended = True
        self.reap(now() + WAIT_S)


class Applicant:
    def __init__(self, index, kind, handle, hang_up):
        self.index, self.kind, self.handle = index, kind, handle
        fields = FIELDS[kind]
        self.answers = [handle] + ["Ren\u00e9" if j == 1 else "a%df%d" % (index, j) for j in range(1, fields)]
        self.hang_up = hang_up  # None, or (field, characters typed in it, how)
        self.latencies_ms = []
        self.completed = None  # True, False when it hung up, None when it failed
        self.exit_status = None

    @property
    def file_name(self):
        return self.handle[:8] + ".APP"

    def run(self, terminal):
        """The whole session: menu, form, key prompt, menu, leave. False when it hung up."""
        terminal.wait_for(0, MENU_STATUS[0], "menu", despaced=True)
        since = terminal.mark()
        terminal.send(RIGHT * self.kind + ENTER)
        for field, answer in enumerate(self.answers):
            terminal.wait_for(since, FIELD_FILL, "field %d" % (field + 1))
            for typed, character in enumerate(answer):
                if self.hang_up and self.hang_up[:2] == (field, typed):
                    terminal.hang_up(self.hang_up[2])
                    return False
                key = character.encode()
                since = terminal.mark()
                sent = now()
                terminal.send(key)
                terminal.wait_for(since, key, "echo of %r in field %d" % (character, field + 1))
                self.latencies_ms.append((now() - sent) * 1000.0)
            since = terminal.mark()
            terminal.send(ENTER)
        terminal.wait_for(since, KEY_PROMPT, "key prompt", despaced=True)
        since = terminal.mark()
        terminal.send(SPACE)
        terminal.wait_for(since, MENU_STATUS[self.kind], "menu after the application", despaced=True)
        terminal.send(ESCAPE)
        terminal.wait_end()
        self.exit_status = terminal.status
        return True


class IdleApplicant(Applicant):
    """Logs in and then walks away: at the menu, or part way into the handle. The program is to
    close by itself at its idle timeout, with its line, and write nothing."""

    def __init__(self, index, in_field):
        super().__init__(index, 0, "idle%03d" % index, None)
        self.in_field = in_field

    def run(self, terminal):
        terminal.wait_for(0, MENU_STATUS[0], "menu", despaced=True)
        if self.in_field:
            since = terminal.mark()
            terminal.send(ENTER)
            terminal.wait_for(since, FIELD_FILL, "the handle field")
            terminal.send(b"idl")
        left = terminal.mark()
        terminal.wait_for(left, b"closedafter%dminute" % IDLE_TIMEOUT_MIN, "the idle timeout's line",
                          despaced=True, timeout_s=IDLE_TIMEOUT_MIN * 60 + WAIT_S)
        terminal.wait_end()
        self.exit_status = terminal.status
        return False  # nothing of it may reach the inbox


class FloodApplicant(Applicant):
    """One of a scripted flood: applies as fast as the program lets it. What came of it: "saved",
    "full" (the disk filled during its form: run-time error 101) or "refused" (at start)."""

    def __init__(self, index):
        super().__init__(index, 0, "fl%03d" % index, None)
        self.answers = [self.handle] + ["f"] * (FIELDS[0] - 1)

    def run(self, terminal):
        deadline = now() + WAIT_S
        while not terminal.shows(0, MENU_STATUS[0], True):
            if terminal.shows(0, NO_ROOM, True):
                terminal.wait_end()
                self.exit_status = terminal.status
                return "refused"
            if terminal.ended or now() >= deadline:
                raise Failure("neither the menu nor the refusal; the terminal's last text: %r" % bytes(terminal.text[-200:]))
            terminal.read_once(deadline - now())
        since = terminal.mark()
        terminal.send(ENTER)
        for answer in self.answers:
            terminal.wait_for(since, FIELD_FILL, "a field")
            since = terminal.mark()
            terminal.send(answer.encode() + ENTER)
        deadline = now() + WAIT_S
        while not terminal.shows(since, KEY_PROMPT, True):
            if terminal.shows(since, b"Runtimeerror101", True):
                terminal.wait_end()
                return "full"
            if terminal.ended or now() >= deadline:
                raise Failure("no key prompt after the form; the terminal's last text: %r" % bytes(terminal.text[-200:]))
            terminal.read_once(deadline - now())
        terminal.hang_up("kill")  # saved: a flood does not wait for the title to come back
        return "saved"


def hold_sessions(server, env, count, limit=None, source=None):
    """One address (`source`, else 127.0.0.1) holding sessions: `count` logins, in waves, each
    left where the program shows its title. Returns the terminals of those let in and how many
    were refused (their connection closed before the program started). The last before the
    limit (maxlogins, unless another is given) and those past it come one at a time, so that
    logins at the same moment cannot both count the same free place."""
    limit = server.maxlogins if limit is None else limit
    held, refused = [], 0
    started = 0
    while started < count:
        wave = max(1, min(20, limit - 1 - len(held), count - started))
        terminals = [Terminal(server.ssh_command(source), env, server.client) for _ in range(wave)]
        started += wave
        for terminal in terminals:
            deadline = now() + WAIT_S
            while not terminal.ended and not terminal.shows(0, TITLE_GLYPHS) and now() < deadline:
                terminal.read_once(min(0.5, deadline - now()))
            if terminal.ended:
                terminal.reap(now() + WAIT_S)
                refused += 1
            elif terminal.shows(0, TITLE_GLYPHS):
                held.append(terminal)
            else:
                raise Failure("a held session neither showed the program nor ended")
    return held, refused


def let_go(terminals):
    for terminal in terminals:
        if not terminal.ended:
            terminal.hang_up("kill")


def make_applicants(count):
    sharing = max(2, count // 10)
    applicants = []
    for i in range(count):
        handle = "shared" if i < sharing else "appl%03d" % i
        hang_up = None
        if i % 4 == 3:
            fields = FIELDS[i % 5]
            hang_up = (1 + i % (fields - 2), 1 + i % 2, "close" if (i // 4) % 2 == 0 else "kill")
        applicants.append(Applicant(i, i % 5, handle, hang_up))
    return applicants


def drive(applicant, start_terminal, time_limit_s):
    """One applicant's session, in a process of its own; what came of it, for its parent."""
    def out_of_time(*_):
        raise Failure("out of time (%.0f s)" % time_limit_s)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(max(1, int(time_limit_s)))
    terminal = None
    result = {"completed": None, "error": None}
    try:
        terminal = start_terminal(applicant)
        result["completed"] = applicant.run(terminal)
    except Exception as error:  # noqa: BLE001 (every failure is reported)
        result["error"] = str(error)
        if terminal is not None and terminal.fd >= 0:
            try:
                os.kill(terminal.pid, signal.SIGKILL)
                terminal.reap(now() + 5)
            except (OSError, Failure):
                pass
    signal.alarm(0)
    result.update(latencies_ms=applicant.latencies_ms, exit_status=applicant.exit_status)
    return result


def run_all(applicants, start_terminal, time_limit_s):
    """Every applicant's session at once, each driven by a process of its own, so that no
    driver waits for another's turn; the failures, as text."""
    children = {}
    for applicant in applicants:
        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:
            die_with_parent()
            os.close(read_end)
            code = 1
            try:
                with os.fdopen(write_end, "w") as out:
                    json.dump(drive(applicant, start_terminal, time_limit_s), out)
                code = 0
            finally:
                os._exit(code)
        os.close(write_end)
        children[read_end] = (pid, applicant, [])

    failures = []
    waiting = set(children)
    deadline = now() + time_limit_s + 15
    while waiting and now() < deadline:
        ready, _, _ = select.select(list(waiting), [], [], max(0.0, deadline - now()))
        for fd in ready:
            data = os.read(fd, 65536)
            if data:
                children[fd][2].append(data)
            else:
                waiting.discard(fd)
    for fd, (pid, applicant, chunks) in children.items():
        if fd in waiting:
            os.kill(pid, signal.SIGKILL)
        os.close(fd)
        os.waitpid(pid, 0)
        label = "applicant %d (%s, %s)" % (applicant.index, KIND_NAMES[applicant.kind], applicant.handle)
        if fd in waiting or not chunks:
            failures.append(label + ": its session gave no result")
            continue
        result = json.loads(b"".join(chunks))
        applicant.completed = result["completed"]
        applicant.latencies_ms = result["latencies_ms"]
        applicant.exit_status = result["exit_status"]
        if result["error"]:
            failures.append(label + ": " + result["error"])
    return failures


def running(executables):
    """The live processes (not zombies) running one of these executables: {pid: executable}."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % name)
            if exe not in executables:
                continue
            with open("/proc/%s/stat" % name) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
        except OSError:
            continue
        found[int(name)] = exe
    return found


class ProcessWatch:
    """CPU and peak memory of every process running one of these executables, sampled from /proc
    ten times a second by a process of its own."""

    def __init__(self, executables):
        self.executables = set(executables)
        self.seen = {}  # pid -> {"exe", "cpu_ms", "peak_kb", "environ"}

    def sample(self, seen):
        for pid, exe in running(self.executables).items():
            try:
                with open("/proc/%d/schedstat" % pid) as f:
                    cpu_ms = int(f.read().split()[0]) / 1e6  # time on a CPU, in nanoseconds
                peak_kb = 0
                with open("/proc/%d/status" % pid) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peak_kb = int(line.split()[1])
                entry = seen.setdefault(str(pid), {"exe": exe, "cpu_ms": 0.0, "peak_kb": 0, "environ": None})
                entry["cpu_ms"] = max(entry["cpu_ms"], cpu_ms)
                entry["peak_kb"] = max(entry["peak_kb"], peak_kb)
                if entry["environ"] is None:
                    with open("/proc/%d/environ" % pid, "rb") as f:
                        entry["environ"] = [v.decode(errors="replace") for v in f.read().split(b"\0") if v]
            except OSError:
                continue

    def __enter__(self):
        control_read, self.control = os.pipe()
        self.results, results_write = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            die_with_parent()
            os.close(self.control)
            os.close(self.results)
            seen = {}
            try:
                while not select.select([control_read], [], [], 0.1)[0]:
                    self.sample(seen)
                self.sample(seen)
                with os.fdopen(results_write, "w") as out:
                    json.dump(seen, out)
            finally:
                os._exit(0)
        os.close(control_read)
        os.close(results_write)
        return self

    def __exit__(self, *exc):
        os.close(self.control)
        chunks = []
        while True:
            data = os.read(self.results, 65536)
            if not data:
                break
            chunks.append(data)
        os.close(self.results)
        os.waitpid(self.pid, 0)
        self.seen = {int(pid): entry for pid, entry in json.loads(b"".join(chunks) or b"{}").items()}


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def free_id(taken, start=61000):
    for candidate in range(start, 65000):
        if candidate not in taken:
            return candidate
    raise Failure("no free user id")


class Server:
    """sshd on 127.0.0.1, in its own mount namespace, with the shipped drop-in and login shell."""

    def __init__(self, root, sshd, program, contrib):
        self.root = root
        self.bin = os.path.join(root, "bin")
        self.etc = os.path.join(root, "etc")
        self.home = os.path.join(root, "srv")
        self.inbox = os.path.join(self.home, "inbox")
        self.client = os.path.join(root, "client")
        for folder in (self.bin, self.etc, self.home, self.client):
            os.makedirs(folder)
        # Copies, so that every process of this test is known by its executable's path.
        self.program = os.path.join(self.bin, "dravapp")
        self.sshd = os.path.join(self.bin, "sshd")
        shutil.copy(program, self.program)
        shutil.copy(sshd, self.sshd)
        shell = os.path.join(self.bin, "dravapp-shell")
        self.place(os.path.join(contrib, "dravapp-shell"), shell, 0o755)
        self.place(os.path.join(contrib, "dravapp.conf"), os.path.join(self.etc, "dravapp.conf"), 0o644)
        # The applicants' pam_limits as shipped, in a limits.d of the namespace's own.
        limits = os.path.join(contrib, "dravapp-limits.conf")
        os.makedirs(os.path.join(self.etc, "limits.d"))
        shutil.copy(limits, os.path.join(self.etc, "limits.d", "dravapp.conf"))
        self.maxlogins = next(int(f[3]) for f in (line.split() for line in open(limits))
                              if len(f) == 4 and f[0] == "apply" and f[2] == "maxlogins")

        users = pwd.getpwall()
        uid = free_id({u.pw_uid for u in users} | {g.gr_gid for g in grp.getgrall()})
        self.uid = uid
        passwd = [line for line in open("/etc/passwd").read().splitlines() if not line.startswith("apply:")]
        group = [line for line in open("/etc/group").read().splitlines() if not line.startswith("apply:")]
        # The applicants' account as the README sets it up: no password, the program's shell.
        # With PAM (Debian's stack for sshd, as the package ships it), the empty password is in
        # a shadow file of the namespace's own, which holds nothing but the test's accounts.
        self.pam = self.find_pam(sshd)
        passwd.append("apply:%s:%d:%d:applicants:%s:%s" % ("x" if self.pam else "", uid, uid, self.home, shell))
        group.append("apply:x:%d:" % uid)
        shadow = ["apply::20000:0:99999:7:::"]
        # The machine's own people: an operator who logs in with a key while applicants come.
        self.operator_uid = free_id({u.pw_uid for u in users} | {g.gr_gid for g in grp.getgrall()} | {uid}, uid + 2)
        operator_home = os.path.join(root, "operator")
        os.makedirs(os.path.join(operator_home, ".ssh"))
        self.operator_key = os.path.join(self.client, "operator_key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "dravapp-operator", "-f", self.operator_key],
                       check=True, stdin=subprocess.DEVNULL)
        shutil.copy(self.operator_key + ".pub", os.path.join(operator_home, ".ssh", "authorized_keys"))
        for path, mode in ((operator_home, 0o755), (os.path.join(operator_home, ".ssh"), 0o700),
                           (os.path.join(operator_home, ".ssh", "authorized_keys"), 0o600)):
            os.chown(path, self.operator_uid, self.operator_uid)
            os.chmod(path, mode)
        passwd.append("dravop:x:%d:%d:operator:%s:/bin/sh" % (self.operator_uid, self.operator_uid, operator_home))
        group.append("dravop:x:%d:" % self.operator_uid)
        shadow.append("dravop:*:20000:0:99999:7:::")
        if not any(line.startswith("sshd:") for line in passwd):
            privsep = free_id({u.pw_uid for u in users} | {uid}, uid + 1)
            passwd.append("sshd:x:%d:65534::/run/sshd:/usr/sbin/nologin" % privsep)
            shadow.append("sshd:*:20000:0:99999:7:::")
        self.write(os.path.join(self.etc, "passwd"), "\n".join(passwd) + "\n", 0o644)
        self.write(os.path.join(self.etc, "group"), "\n".join(group) + "\n", 0o644)
        self.write(os.path.join(self.etc, "shadow"), "\n".join(shadow) + "\n", 0o640)
        self.write(os.path.join(self.etc, "empty"), "", 0o644)
        if self.pam:
            shutil.copytree("/etc/pam.d", os.path.join(self.etc, "pam.d"), symlinks=True)
            shutil.copy(self.pam, os.path.join(self.etc, "pam.d", "sshd"))
        os.makedirs(self.inbox)
        os.chown(self.inbox, uid, uid)
        os.chmod(self.inbox, 0o2770)

        host_key = os.path.join(self.etc, "host_key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "dravapp-test", "-f", host_key],
                       check=True, stdin=subprocess.DEVNULL)
        self.host_key_pub = open(host_key + ".pub").read().split()[:2]
        self.log = os.path.join(root, "sshd.log")
        self.host_key = host_key
        self.process = None
        self.port = None
        self.listener = None
        self.mounted = False

    @staticmethod
    def find_pam(sshd):
        """sshd's PAM file from its package (beside an unpacked sshd, or the installed one),
        where the machine has PAM's own stack to include; None: no PAM."""
        unpacked = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(sshd)))),
                                "etc", "pam.d", "sshd")
        if not os.path.exists("/etc/pam.d/common-auth"):
            return None
        return next((p for p in (unpacked, "/etc/pam.d/sshd") if os.path.exists(p)), None)

    def place(self, source, target, mode):
        text = open(source).read()
        text = text.replace("/usr/local/bin/dravapp", self.program).replace("/srv/dravapp/inbox", self.inbox)
        # The one change to what is shipped: an idle timeout of a minute, not ten, so that the
        # idle sessions end within the test.
        text = re.sub(r"--idle-timeout \d+", "--idle-timeout %d" % IDLE_TIMEOUT_MIN, text)
        self.write(target, text, mode)

    def mount_inbox(self, options):
        """A small file system of its own for the inbox, as the README has the operator make."""
        subprocess.run(["mount", "-t", "tmpfs", "-o", "%s,uid=%d,gid=%d,mode=2770" % (options, self.uid, self.uid),
                        "dravapp-test-inbox", self.inbox], check=True, capture_output=True)
        self.mounted = True

    @staticmethod
    def write(path, text, mode):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)

    def config(self, port):
        lines = [
            "Port %d" % port, "ListenAddress 127.0.0.1", "AddressFamily inet",
            "HostKey " + self.host_key, "PidFile none", "UsePAM " + ("yes" if self.pam else "no"), "StrictModes yes",
            "PrintMotd no", "PrintLastLog no", "Banner none", "UseDNS no", "LogLevel VERBOSE",
            "Subsystem sftp internal-sftp", "AcceptEnv LANG LC_*",  # as Debian's sshd_config has it
        ]
        lines.append("Include " + os.path.join(self.etc, "dravapp.conf"))
        # After it, so that they hold over the drop-in's (for these two the last one given
        # holds): its start-up limits are for the internet, and here every applicant comes from
        # one address at the same moment.
        lines += ["MaxStartups 400", "PerSourceMaxStartups none"]
        path = os.path.join(self.etc, "sshd_config")
        self.write(path, "\n".join(lines) + "\n", 0o644)
        return path

    def namespace_command(self, *sshd_arguments):
        # sshd also keeps login records (utmp in /run, wtmp and lastlog in /var/log): those go
        # to the namespace's own empty folders, not the machine's. PAM's pam_env would give the
        # sessions the machine's default locale: here they get none, as on many servers.
        mounts = ["mount --bind {etc}/passwd /etc/passwd", "mount --bind {etc}/group /etc/group",
                  "mount -t tmpfs -o mode=755 dravapp-test-run /run", "mkdir -m 755 /run/sshd",
                  "mount -t tmpfs -o mode=755 dravapp-test-log /var/log"]
        if os.path.exists("/etc/shadow"):
            mounts.append("mount --bind {etc}/shadow /etc/shadow")
        if os.path.isdir("/etc/security/limits.d"):
            mounts.append("mount --bind {etc}/limits.d /etc/security/limits.d")
        # pam_limits counts logins in utmp, which the system makes at boot and sshd writes to.
        mounts.append("install -m 664 /dev/null /run/utmp")
        if self.pam:
            mounts.append("mount --bind {etc}/pam.d /etc/pam.d")
            mounts += ["mount --bind {etc}/empty " + f for f in ("/etc/default/locale", "/etc/environment")
                       if os.path.isfile(f)]
        script = " && ".join(mounts + ['exec "$0" "$@"']).format(etc=self.etc)
        return ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", script, self.sshd] + list(sshd_arguments)

    def start(self):
        check = subprocess.run(self.namespace_command("-t", "-f", self.config(1)), capture_output=True, text=True)
        if check.returncode != 0:
            raise Failure("sshd -t refused the configuration: " + (check.stderr or check.stdout).strip())
        for _ in range(3):
            port = free_port()
            config = self.config(port)
            log = open(self.log, "ab")
            self.process = subprocess.Popen(self.namespace_command("-D", "-e", "-f", config), stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log,
                                            preexec_fn=lambda: die_with_parent(signal.SIGTERM))
            log.close()
            deadline = now() + 10
            while now() < deadline and self.process.poll() is None:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    self.port = port
                    self.listener = self.process.pid
                    with open(os.path.join(self.client, "known_hosts"), "w") as f:
                        f.write("[127.0.0.1]:%d %s %s\n" % (port, *self.host_key_pub))
                    return
                except OSError:
                    time.sleep(0.05)
            self.stop()
        raise Failure("sshd did not start; its log:\n" + open(self.log, errors="replace").read()[-3000:])

    def ssh_command(self, source=None):
        """ssh to the server as an applicant, from `source` (an address of the loopback's) or
        127.0.0.1."""
        bind = ["-b", source] if source else []
        return [shutil.which("ssh"), "-F", "/dev/null", "-tt", "-p", str(self.port), "-o", "BatchMode=yes"] + bind + [
                "-o", "UserKnownHostsFile=" + os.path.join(self.client, "known_hosts"),
                "-o", "GlobalKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=yes",
                "-o", "ConnectTimeout=20", "-o", "ServerAliveInterval=0", "-o", "LogLevel=ERROR",
                "-o", "SendEnv=LANG LC_*",
                "apply@127.0.0.1"]

    def operator_login(self):
        """The machine's own login, as its operator: True when it works."""
        command = [shutil.which("ssh"), "-F", "/dev/null", "-p", str(self.port), "-i", self.operator_key,
                   "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes",
                   "-o", "UserKnownHostsFile=" + os.path.join(self.client, "known_hosts"),
                   "-o", "GlobalKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=yes",
                   "-o", "ConnectTimeout=20", "-o", "LogLevel=ERROR", "dravop@127.0.0.1", "echo operator-login-works"]
        try:
            done = subprocess.run(command, capture_output=True, text=True, timeout=WAIT_S, stdin=subprocess.DEVNULL,
                                  env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.client})
        except subprocess.TimeoutExpired:
            return False
        return "operator-login-works" in done.stdout

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        if self.mounted:
            subprocess.run(["umount", "--lazy", self.inbox], capture_output=True)
            self.mounted = False


def split_records(data, records):
    """The shared file as records that a run could have written: their order, or None."""
    order = []
    left = list(records)
    at = 0
    while at < len(data) or not order:
        if order:
            if data[at:at + len(SEPARATOR)] != SEPARATOR:
                return None
            at += len(SEPARATOR)
        match = next((r for r in left if data[at:at + len(r[1])] == r[1]), None)
        if match is None:
            return None
        order.append(match[0])
        left.remove(match)
        at += len(match[1])
    return order if not left else None


class Mailer:
    """contrib/mail's watcher on the inbox, handing each mail to a sendmail of the test's own
    that keeps it whole in a folder."""

    def __init__(self, root, mailer, program, inbox):
        self.capture = os.path.join(root, "mail")
        os.makedirs(self.capture)
        sendmail = os.path.join(root, "sendmail")
        with open(sendmail, "w") as f:
            f.write("#!/bin/sh\nf=$(mktemp '%s/.mail.XXXXXX') && cat >\"$f\" && mv \"$f\" \"$f.eml\"\n" % self.capture)
        os.chmod(sendmail, 0o755)
        self.process = subprocess.Popen(
            [sys.executable, mailer, "--to", "group@example.org", "--inbox", inbox, "--state",
             os.path.join(root, "mailed.json"), "--dravapp", program, "--sendmail", sendmail, "--retry", "5"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(os.path.join(root, "mailer.log"), "w"))

    def mails(self):
        found = []
        for name in sorted(os.listdir(self.capture)):
            if name.endswith(".eml"):
                with open(os.path.join(self.capture, name), "rb") as f:
                    mail = email.message_from_binary_file(f, policy=email.policy.default)
                found.append((str(mail["Subject"]), mail.get_content()))
        return found

    def check(self, expected):
        """Failures: each expected (subject, text) mailed once, and nothing else."""
        deadline = now() + WAIT_S
        while len(self.mails()) < len(expected) and now() < deadline:
            time.sleep(0.1)
        got = sorted(self.mails())
        if got == sorted(expected):
            return []
        return ["the mailer sent %d mails for %d applications; %d of them not as expected" % (
            len(got), len(expected), len(set(got) - set(expected)))]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)


def start_holder(server, env, count, applicants, limit=None, source=None):
    """A process of its own that holds `count` sessions from one address (as hold_sessions)
    once the applicants' programs are all running, until finish_holder; what came of it, as
    JSON on a pipe."""
    results, results_write = os.pipe()
    control_read, control = os.pipe()
    pid = os.fork()
    if pid == 0:
        die_with_parent()
        os.close(results)
        os.close(control)
        report = {"tried": count, "let_in": 0, "refused": 0, "error": None}
        held = []
        try:
            deadline = now() + WAIT_S
            while len([1 for exe in running({server.program}).values()]) < applicants and now() < deadline:
                time.sleep(0.1)
            held, report["refused"] = hold_sessions(server, env, count, limit, source)
            report["let_in"] = len(held)
            report["operator_login_while_held"] = server.operator_login()
            select.select([control_read], [], [])
        except Exception as error:  # noqa: BLE001 (reported to the parent)
            report["error"] = str(error)
        finally:
            let_go(held)
            with os.fdopen(results_write, "w") as out:
                json.dump(report, out)
            os._exit(0)
    os.close(results_write)
    os.close(control_read)
    return pid, control, results


def finish_holder(holder):
    pid, control, results = holder
    os.close(control)
    chunks = []
    while True:
        data = os.read(results, 65536)
        if not data:
            break
        chunks.append(data)
    os.close(results)
    os.waitpid(pid, 0)
    return json.loads(b"".join(chunks) or b'{"error": "the holder gave no result"}')


def flood_rounds(root, sshd, program, contrib, time_limit_s, figures):
    """A scripted flood against an inbox on a small file system of its own, once with too few
    blocks and once with too few files: every file in it stays whole, and once it is full the
    next applicant is refused at start, before a form. The failures, as text."""
    failures = []
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color"}
    # The one record every flooder's file holds, but for its handle: from the program itself.
    reference_folder = os.path.join(root, "flood-reference")
    os.makedirs(reference_folder)
    reference = FloodApplicant(0)
    failures += run_all([reference], lambda a: Terminal([program], dict(env, HOME=reference_folder, LANG="C.UTF-8"),
                                                     reference_folder), time_limit_s)
    path = os.path.join(reference_folder, reference.file_name)
    if reference.completed != "saved" or not os.path.exists(path):
        return failures + ["the program run directly did not save the flood's application"]
    record = open(path, "rb").read()
    figures["flood"] = {}
    for name, options, flooders in (("blocks", "size=64k,nr_inodes=4096", 24), ("files", "size=1m,nr_inodes=8", 16)):
        server = Server(os.path.join(root, "flood-" + name), sshd, program, contrib)
        try:
            try:
                server.mount_inbox(options)
            except subprocess.CalledProcessError as error:
                failures.append("no tmpfs for the flood's inbox (%s): %s" % (options, error.stderr.decode(errors="replace")))
                continue
            server.start()
            client = dict(env, HOME=server.client)
            flood = [FloodApplicant(i + 1) for i in range(flooders)]
            failures += run_all(flood, lambda a: Terminal(server.ssh_command(), client, server.client), time_limit_s)
            # Then one applicant after another until one is refused: a flooder that failed may
            # have left room for one more.
            for index in range(flooders + 1, flooders + 4):
                late = FloodApplicant(index)
                failures += run_all([late], lambda a: Terminal(server.ssh_command(), client, server.client), time_limit_s)
                flood.append(late)
                if late.completed != "saved":
                    break
            outcomes = [a.completed for a in flood]
            files = sorted(os.listdir(server.inbox))
            whole = [f for f in files
                     if open(os.path.join(server.inbox, f), "rb").read() == record.replace(b"fl000", f[:5].encode())]
            saved = outcomes.count("saved")
            figures["flood"][name] = {"file_system": options, "flooders": flooders, "saved": saved,
                                      "disk_full_after_the_form": outcomes.count("full"),
                                      "refused_at_start": outcomes.count("refused"), "files": len(files),
                                      "applicants_after_the_flood": len(flood) - flooders,
                                      "files_whole": len(whole), "next_applicant": late.completed}
            if len(whole) != len(files) or len(files) != saved:
                failures.append("flood (%s): %d files in the inbox, %d whole, %d applications saved" % (
                    name, len(files), len(whole), saved))
            if late.completed != "refused":
                failures.append("flood (%s): the applicant after the flood was not refused at start: %s" % (
                    name, late.completed))
            elif late.exit_status is None or not os.WIFEXITED(late.exit_status) or os.WEXITSTATUS(late.exit_status) != 1:
                failures.append("flood (%s): the refused applicant's ssh ended with status %r" % (name, late.exit_status))
        finally:
            server.stop()
    return failures


def own_network():
    """A network namespace of the test's own, for everything it starts: only a loopback, brought
    up here, so that its firewall rule and its addresses touch nothing of the machine's."""
    CLONE_NEWNET = 0x40000000
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        raise Failure("no network namespace of its own: " + os.strerror(ctypes.get_errno()))
    SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        flags = struct.unpack("16sH14x", fcntl.ioctl(s, SIOCGIFFLAGS, struct.pack("16sH14x", b"lo", 0)))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", flags | IFF_UP))


class Firewall:
    """contrib/ssh/dravapp.nft, loaded with nft in the test's network namespace for the
    server's port."""

    def __init__(self, contrib, port):
        self.text = open(os.path.join(contrib, "dravapp.nft")).read()
        self.limit = int(re.search(r"ct count over (\d+)", self.text).group(1))
        self.text = self.text.replace("tcp dport 22 ", "tcp dport %d " % port)
        self.table = re.search(r"^table (inet \S+) \{", self.text, re.M).group(1)

    def load(self):
        done = subprocess.run(["nft", "-f", "-"], input=self.text, capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure("nft refused contrib/ssh/dravapp.nft: " + done.stderr.strip())

    def refused(self):
        """Connections the rule refused, by its counters."""
        done = subprocess.run(["nft", "list", "table"] + self.table.split(), capture_output=True, text=True)
        return sum(int(n) for n in re.findall(r"counter packets (\d+)", done.stdout))

    def unload(self):
        subprocess.run(["nft", "delete", "table"] + self.table.split(), capture_output=True)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def summary(values):
    if not values:
        return None
    return {"mean": statistics.mean(values), "p50": percentile(values, 0.5), "p99": percentile(values, 0.99),
            "max": max(values)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--contrib", required=True, help="the folder of the shipped sshd drop-in and login shell")
    parser.add_argument("--sshd", action="append", default=[], help="where sshd may be; the first found is used")
    parser.add_argument("--applicants", type=int, default=10)
    parser.add_argument("--no-attacks", action="store_true",
                        help="only the applicants: no idle sessions, no holding past the limit, no flood")
    parser.add_argument("--holder", type=int, default=0,
                        help="one address holding this many sessions beside the applicants, once they are in")
    parser.add_argument("--time-limit", type=float, default=240.0, help="seconds for each round of sessions")
    parser.add_argument("--json", help="write the figures here")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder, for a look after a failure")
    parser.add_argument("--mailer", help="contrib/mail's watcher: run it on the inbox, and check it mails each application")
    args = parser.parse_args()

    if os.geteuid() != 0:
        skip_or_fail("the ssh load test runs sshd as root in a mount namespace of its own")
    sshd = next((p for p in args.sshd + ["/usr/sbin/sshd"] if os.access(p, os.X_OK)), None)
    if sshd is None:
        skip_or_fail("no sshd (tests/ssh/provide_sshd.sh unpacks Debian's into the build folder)")
    for tool in ("ssh", "ssh-keygen", "unshare"):
        if shutil.which(tool) is None:
            skip_or_fail(tool + " is not installed")
    # The per-address rule is tried where nft is (in CI it must be), alongside the applicants
    # from addresses of their own; the benchmark's holder beside them comes from one address
    # and is held by maxlogins alone.
    per_address = not args.no_attacks and not args.holder
    if per_address and shutil.which("nft") is None:
        if IN_CI:
            skip_or_fail("nft (nftables) is not installed")
        print("note: no nft here, so the per-address limit was not tried", file=sys.stderr)
        per_address = False
    try:
        own_network()
    except Failure as error:
        skip_or_fail(str(error))
    program = os.path.realpath(args.program)
    if args.applicants < 4:
        parser.error("at least 4 applicants")

    started = now()
    load_before = os.getloadavg()
    root = tempfile.mkdtemp(prefix="dravapp-ssh-")
    os.chmod(root, 0o755)
    server = None
    mailer = None
    failures = []
    figures = {}
    try:
        server = Server(root, sshd, program, args.contrib)
        server.start()
        if args.mailer:
            mailer = Mailer(root, args.mailer, program, server.inbox)
        applicants = make_applicants(args.applicants)
        # Two who walk away, at the menu and in a field: the idle timeout ends them.
        idle = [] if args.no_attacks else [IdleApplicant(len(applicants), False), IdleApplicant(len(applicants) + 1, True)]
        # The applicants' own locale, sent along as Debian's ssh_config does, and one that
        # servers often lack: the login shell is to drop it.
        client_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": server.client,
                      "TERM": "xterm-256color", "LANG": "de_DE.UTF-8", "LC_MESSAGES": "fr_FR.UTF-8"}

        # Each applicant from an address of its own, so that the per-address limit is the
        # holder's alone.
        def over_ssh(applicant):
            return Terminal(server.ssh_command("127.0.1.%d" % (1 + applicant.index % 250)), client_env, server.client)

        firewall = None
        if per_address:
            firewall = Firewall(args.contrib, server.port)
            firewall.load()

        ssh_started = now()
        holder = None
        with ProcessWatch([server.program, server.sshd]) as watch:
            if args.holder:
                holder = start_holder(server, client_env, args.holder, len(applicants) + len(idle))
            elif firewall:
                # One address opening connections past the rule's limit while the applicants apply.
                holder = start_holder(server, client_env, firewall.limit + 3, len(applicants) + len(idle),
                                      firewall.limit, "127.0.0.2")
            failures += run_all(applicants + idle, over_ssh, args.time_limit)
            ssh_wall = now() - ssh_started
            holder_result = finish_holder(holder) if holder else None
            # Nothing of a session may outlive its connection: neither the program nor sshd's
            # own process for it.
            def leftovers():
                return {pid: exe for pid, exe in running({server.program, server.sshd}).items()
                        if pid != server.listener}
            deadline = now() + 15
            while leftovers() and now() < deadline:
                time.sleep(0.1)
            left = leftovers()
        if holder_result and holder_result.get("error"):
            failures.append("the holder: " + holder_result["error"])
        per_address_figures = {}
        if firewall:
            refused_by_rule = firewall.refused()
            firewall.unload()  # the round below holds sessions past maxlogins from one address
            per_address_figures = {"limit": firewall.limit, "tried": firewall.limit + 3,
                                   "let_in": holder_result.get("let_in"), "refused": holder_result.get("refused"),
                                   "refused_by_the_rule": refused_by_rule,
                                   "operator_login_while_held": holder_result.get("operator_login_while_held")}
            if holder_result.get("let_in") != firewall.limit or holder_result.get("refused") != 3 or refused_by_rule < 3:
                failures.append("one address opening %d connections past the per-address rule let %s in and "
                                "refused %s (%d by the rule); its limit is %d" % (
                                    firewall.limit + 3, holder_result.get("let_in"), holder_result.get("refused"),
                                    refused_by_rule, firewall.limit))
        idle_closed = sum(1 for a in idle if a.exit_status is not None)

        # One address holding sessions past the limit: refused at the limit, the machine's own
        # login still works, and nothing is left when they go.
        held_figures = {}
        if server.pam and not left and not args.no_attacks:
            held, refused = hold_sessions(server, client_env, server.maxlogins + 3)
            operator = server.operator_login()
            let_go(held)
            held_figures = {"maxlogins": server.maxlogins, "tried": server.maxlogins + 3, "let_in": len(held),
                            "refused": refused, "operator_login_while_held": operator}
            if len(held) != server.maxlogins or refused != 3:
                failures.append("holding %d sessions from one address let %d in and refused %d; the limit is %d" % (
                    server.maxlogins + 3, len(held), refused, server.maxlogins))
            if not operator:
                failures.append("the operator's own login failed while the sessions were held")
            deadline = now() + 15
            while leftovers() and now() < deadline:
                time.sleep(0.1)
            left = leftovers()
        for pid, exe in left.items():
            failures.append("process %d (%s) was left running" % (pid, os.path.basename(exe)))
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        server.stop()

        completed = [a for a in applicants if a.completed]
        hung_up = [a for a in applicants if a.completed is False]
        for a in completed:
            if a.exit_status is None or not os.WIFEXITED(a.exit_status) or os.WEXITSTATUS(a.exit_status) != 0:
                failures.append("applicant %d: ssh ended with status %r" % (a.index, a.exit_status))

        # The same keys to the program itself, each applicant in a folder of its own.
        native_root = os.path.join(root, "native")
        native_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": native_root,
                      "TERM": "xterm-256color", "LANG": "C.UTF-8"}

        def direct(applicant):
            folder = os.path.join(native_root, str(applicant.index))
            os.makedirs(folder)
            return Terminal([program], native_env, folder)

        references = [Applicant(a.index, a.kind, a.handle, None) for a in completed]
        failures += run_all(references, direct, args.time_limit)
        expected = {}
        for a in references:
            path = os.path.join(native_root, str(a.index), a.file_name)
            if os.path.exists(path):
                expected.setdefault(a.file_name, []).append((a.index, open(path, "rb").read()))
            else:
                failures.append("the program run directly wrote no %s for applicant %d" % (a.file_name, a.index))

        inbox = sorted(os.listdir(server.inbox))
        torn = 0
        whole = 0
        for name in sorted(set(inbox) | set(expected)):
            if name not in expected:
                failures.append("the inbox holds %s, which no completed application wrote" % name)
                torn += 1
                continue
            if name not in inbox:
                failures.append("%s is missing from the inbox" % name)
                continue
            data = open(os.path.join(server.inbox, name), "rb").read()
            if split_records(data, expected[name]) is None:
                failures.append("%s is not %d whole record(s) one after the other" % (name, len(expected[name])))
                torn += 1
            else:
                whole += len(expected[name])

        if mailer:
            # One mail per application, its text in UTF-8 (the answers hold no control code).
            by_index = {a.index: a for a in references}
            failures += mailer.check([("dravapp application: %s (%s)" % (by_index[i].handle, KIND_NAMES[by_index[i].kind]),
                                       data.decode("cp437").replace("\r\n", "\n"))
                                      for records in expected.values() for i, data in records])

        programs = [e for e in watch.seen.values() if e["exe"] == server.program]
        sessions = [e for p, e in watch.seen.items() if e["exe"] == server.sshd and p != server.listener]
        environments = [e["environ"] for e in programs if e["environ"]]
        latencies = [ms for a in applicants for ms in a.latencies_ms]
        figures = {
            "applicants": len(applicants),
            "sharing_one_handle": sum(1 for a in applicants if a.handle == "shared"),
            "completed": len(completed),
            "hung_up": len(hung_up),
            "records_expected": sum(len(v) for v in expected.values()),
            "records_in_inbox_whole": whole,
            "files_torn_or_unexpected": torn,
            "processes_left": len(left),
            "idle_sessions_closed_by_the_timeout": idle_closed,
            "idle_timeout_min": IDLE_TIMEOUT_MIN,
            "one_address_holding": held_figures,
            "holder_beside_the_applicants": holder_result if args.holder else None,
            "one_address_past_the_per_address_rule": per_address_figures,
            "sessions_wall_s": ssh_wall,
            "key_echo_ms": summary(latencies),
            "keys_measured": len(latencies),
            "direct_key_echo_ms": summary([ms for a in references for ms in a.latencies_ms]),
            "program_cpu_ms_per_session": summary([e["cpu_ms"] for e in programs]),
            "program_peak_rss_kb": summary([e["peak_kb"] for e in programs]),
            "sshd_cpu_ms_per_session": summary([sum(e["cpu_ms"] for e in sessions) / max(1, len(programs))]),
            "program_processes_seen": len(programs),
            "sshd_with_pam": bool(server.pam),
            "program_locale_variables": sorted({v.split("=", 1)[0] for env in environments for v in env
                                                if v.startswith(("LANG=", "LC_"))}),
            "total_s": now() - started,
            "load_average_before_after": [load_before[0], os.getloadavg()[0]],
        }
        if not args.no_attacks:
            if idle_closed != len(idle):
                failures.append("%d of %d idle sessions were not closed by the idle timeout" % (
                    len(idle) - idle_closed, len(idle)))
            if not server.pam and IN_CI:
                failures.append("no PAM stack to try the per-account limits with")
            elif not server.pam:
                print("note: no PAM stack here, so the per-account limits were not tried", file=sys.stderr)
            failures += flood_rounds(root, sshd, program, args.contrib, args.time_limit, figures)

        # The applicants' locale dropped, as the login shell does: the program is given none,
        # and copes.
        if figures["program_locale_variables"]:
            failures.append("the program ran with " + ", ".join(figures["program_locale_variables"]) + " set")
        if not environments:
            failures.append("no program process was seen to look at its environment")
    except Failure as error:
        failures.append(str(error))
    finally:
        if mailer is not None:
            mailer.stop()
        if server is not None:
            server.stop()
        if args.keep:
            print("kept: " + root, file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)

    if args.json:
        with open(args.json, "w") as f:
            json.dump({"figures": figures, "failures": failures}, f, indent=2)
    if figures:
        echo = figures["key_echo_ms"] or {}
        print("%d applicants over ssh (%d under one handle, %d hung up): %d records expected, %d whole in the "
              "inbox, %d files torn or unexpected, %d processes left; key echo p50 %.2f ms, p99 %.2f ms, "
              "max %.2f ms over %d keys; %.1f s" % (
                  figures["applicants"], figures["sharing_one_handle"], figures["hung_up"],
                  figures["records_expected"], figures["records_in_inbox_whole"], figures["files_torn_or_unexpected"],
                  figures["processes_left"], echo.get("p50", 0), echo.get("p99", 0), echo.get("max", 0),
                  figures["keys_measured"], figures["total_s"]))
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
