#!/usr/bin/env python3
"""The built program on a pty of 80x25, as a terminal sees it.

One session (title -> menu -> ansi form, Escape on all 14 fields -> key prompt -> title -> menu
-> Escape -> closing screen) with every read of the program's output timestamped, and the
process's CPU and memory read from /proc on the way; then a few short runs for start-up time.
Prints a Markdown table; --json writes every figure as well.

Usage: pty_bench.py BINARY [--bounds FILE] [--json FILE] [--idle-seconds N] [--starts N]
"""

import argparse
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 25
REVEAL_STEPS = 25
STEP_MS = 50.0
HOLD_MS = 2000.0
# Reads closer together than this are one frame: ncurses may write a frame in several pieces.
BURST_GAP_MS = 5.0
# A gap this long in the output can only be a hold.
HOLD_GAP_MS = 1500.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# The program asks the terminal to answer when it has taken a frame (device status report).
STATUS_QUERY = b"\x1b[5n"
# How often a slow link's reader takes its next bytes.
LINK_TICK_MS = 5.0
STATUS_ANSWER = b"\x1b[0n"
CURSOR_QUERY = b"\x1b[6n"
# What the program asks: status, cursor, palette entries (asked or set), cursor style, a mode.
QUERIES = rb"\x1b\[5n|\x1b\[6n|\x1b\]4;([0-9]+);([^\x1b\x07]*)\x1b\\|\x1bP\$q q\x1b\\|\x1b\[\?2026\$p"


def now_ms():
    return time.monotonic() * 1000.0


def spawn(binary, cwd):
    """The program started on the child side of an 80x25 pty: (pid, the pty's fd, ms of the exec)."""
    exec_read, exec_write = os.pipe()
    pid, fd = pty.fork()
    if pid == 0:
        os.close(exec_read)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.chdir(cwd)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd,
               "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        os.write(exec_write, repr(now_ms()).encode())
        os.close(exec_write)
        os.execve(binary, [binary], env)
    os.close(exec_write)
    exec_ms = float(os.read(exec_read, 64).decode())
    os.close(exec_read)
    return pid, fd, exec_ms


class PlayedTerminal:
    """What answers the program's queries, once it has read them: "xterm" answers all of them;
    "st" the cursor report and the palette, not the status query, the cursor style or the
    synchronized-output mode; "none" nothing. With `palette` False no palette query is
    answered, as tmux 3.3 does."""

    def __init__(self, kind="xterm", palette=True):
        self.kind = kind
        self.palette = palette
        self.colours = {}  # palette entries the program set
        self.tail = b""
        self.stream = 0
        self.answered_to = 0

    def answers(self, data):
        """The answers to the queries `data` completes, in the order asked."""
        # Queries cut between reads are put together with the tail of the reads before; each is
        # answered once, by where it ends in the stream.
        seen = self.tail + data
        start = self.stream - len(self.tail)
        self.stream += len(data)
        self.tail = seen[-64:]
        out = []
        for match in re.finditer(QUERIES, seen):
            if start + match.end() <= self.answered_to:
                continue
            self.answered_to = start + match.end()
            if self.kind == "none":
                continue
            query = match.group()
            if query == STATUS_QUERY:
                if self.kind != "st":
                    out.append(STATUS_ANSWER)
            elif query == CURSOR_QUERY:
                # Start-up draws one block at row 2, column 1 and asks where the cursor went:
                # a terminal that draws it one cell wide answers column 2.
                out.append(b"\x1b[2;2R")
            elif query.startswith(b"\x1b]4;"):
                index, colour = match.group(1), match.group(2)
                if colour != b"?":
                    self.colours[index] = colour  # the program sets an entry
                elif self.palette:  # answered in the order asked, as a terminal does
                    out.append(b"\x1b]4;" + index + b";" + self.colours.get(index, b"rgb:ffff/ffff/ffff") + b"\x1b\\")
            elif self.kind == "st":
                continue
            elif query.startswith(b"\x1bP"):
                out.append(b"\x1bP1$r2 q\x1b\\")  # a steady block
            else:
                out.append(b"\x1b[?2026;0$y")  # xterm has no synchronized output
        return out


class TokenBucket:
    """A link's rate as a token bucket: the bytes that may be taken now, refilled at `rate` bytes
    a second and held up to `burst_ms` of them."""

    def __init__(self, rate, burst_ms):
        self.rate = rate
        self.burst_ms = burst_ms
        self.tokens = 0.0
        self.refilled_ms = now_ms()

    def room(self, t):
        """Whole bytes that may be taken at `t` (0: not even one)."""
        self.tokens = min(self.tokens + (t - self.refilled_ms) * self.rate / 1000.0,
                          max(1.0, self.rate * self.burst_ms / 1000.0))
        self.refilled_ms = t
        return int(self.tokens) if self.tokens >= 1.0 else 0

    def took(self, size):
        self.tokens -= size


class Program:
    """The program on the child side of a pty, its output logged as (ms, bytes)."""

    def __init__(self, binary, cwd, rate=None, palette=True):
        self.pid, self.fd, self.exec_ms = spawn(binary, cwd)
        self.terminal = PlayedTerminal("xterm", palette)
        self.rate = rate  # bytes a second the reader takes, as a slow link would; None: all at once
        self.link = None if rate is None else TokenBucket(rate, LINK_TICK_MS)
        self.log = []
        self.ended = False
        self.rusage = None
        self.status = None

    def pump(self, seconds=None, stop=None):
        """Read output for `seconds`, or until `stop()` holds after a read, or to the end."""
        end = None if seconds is None else now_ms() + seconds * 1000.0
        while not self.ended:
            left = None if end is None else (end - now_ms()) / 1000.0
            if left is not None and left <= 0:
                return
            size = 65536
            if self.rate is not None:
                # A slow link: the bytes come at `rate`, a little every LINK_TICK_MS.
                size = self.link.room(now_ms())
                if size == 0:
                    time.sleep(min(LINK_TICK_MS / 1000.0, left if left is not None else 1.0))
                    continue
            ready, _, _ = select.select([self.fd], [], [], left if self.rate is None else
                                        min(LINK_TICK_MS / 1000.0, left if left is not None else 1.0))
            if not ready:
                continue
            try:
                data = os.read(self.fd, size)
            except OSError:
                data = b""
            if self.link is not None:
                self.link.took(len(data))
            if not data:
                self.ended = True
                return
            self.log.append((now_ms(), data))
            self.answer_queries(data)
            if stop is not None and stop():
                return

    def answer_queries(self, data):
        """Answers the program's queries as xterm does, once it has read them."""
        for answer in self.terminal.answers(data):
            self.answer(answer)

    def answer(self, answer):
        os.write(self.fd, answer)

    def send(self, data):
        os.write(self.fd, data)
        return now_ms()

    def after(self, since_ms):
        return [entry for entry in self.log if entry[0] > since_ms]

    def wait_for_next_screen(self, since_ms, timeout_s=15):
        """Until output resumes after a hold that began after `since_ms`; then the rest of it."""
        def hold_over():
            entries = self.after(since_ms)
            return len(entries) >= 2 and entries[-1][0] - entries[-2][0] >= HOLD_GAP_MS
        self.pump(timeout_s, hold_over)
        if not hold_over():
            raise SystemExit("pty_bench: no hold seen after %.0f ms" % (since_ms - self.exec_ms))
        self.pump(0.3)

    def cpu(self):
        """(CPU ms from utime+stime, CPU ms from schedstat, context switches)."""
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])  # utime, stime: fields 14 and 15
        with open("/proc/%d/schedstat" % self.pid) as f:
            on_cpu_ns = int(f.read().split()[0])
        # Each time the process blocks and is woken again counts as one voluntary switch.
        wakeups = self.status_field("voluntary_ctxt_switches")
        return ticks * 1000.0 / CLOCK_TICKS, on_cpu_ns / 1e6, wakeups

    def status_lines(self):
        with open("/proc/%d/status" % self.pid) as f:
            return f.read().splitlines()

    def status_field(self, name):
        for line in self.status_lines():
            if line.startswith(name + ":"):
                return int(line.split()[1])
        return None

    def finish(self, timeout_s=15):
        self.pump(timeout_s)
        _, self.status, self.rusage = os.wait4(self.pid, 0)
        os.close(self.fd)


def bursts(entries):
    """Reads grouped into frames: [(ms of the first read, the bytes)]."""
    out = []
    last = None
    for t, data in entries:
        if last is not None and t - last < BURST_GAP_MS:
            out[-1] = (out[-1][0], out[-1][1] + data)
        else:
            out.append((t, data))
        last = t
    return out


SGR = re.compile(rb"\x1b\[[0-9;]*m")
OTHER_ESCAPE = re.compile(rb"\x1b(\[[0-9;?]*[@-ln-~]|[^\[])")


def kinds(data):
    """Bytes of colour codes (SGR), of other escapes (moves, scrolls, erases) and of the rest."""
    colour = sum(len(m.group()) for m in SGR.finditer(data))
    other = sum(len(m.group()) for m in OTHER_ESCAPE.finditer(data))
    return colour, other, len(data) - colour - other


def reveal(program, since_ms):
    """The reveal that ended in the hold after `since_ms`: its steps and what followed them.

    The steps are the run of frames about 50 ms apart just before the hold; a frame 50 ms after
    the last step (the hold's first, when anything changed) is not one of them."""
    frames = bursts(program.after(since_ms))
    end = next(i for i in range(1, len(frames)) if frames[i][0] - frames[i - 1][0] >= HOLD_GAP_MS)
    first = end - 1
    while first > 0 and STEP_MS / 2 <= frames[first][0] - frames[first - 1][0] <= STEP_MS * 1.5:
        first -= 1
    steps = frames[first:end][:REVEAL_STEPS]
    times = [t for t, _ in steps]
    intervals = [b - a for a, b in zip(times, times[1:])]
    return {
        "steps_seen": len(steps),
        "intervals_ms": intervals,
        "interval_mean_ms": statistics.mean(intervals),
        "interval_max_dev_ms": max(abs(i - STEP_MS) for i in intervals),
        "span_ms": times[-1] - times[0],
        "last_step_to_next_screen_ms": frames[end][0] - times[-1],
        "bytes": sum(len(d) for _, d in steps),
        "bytes_colour_other_text": kinds(b"".join(d for _, d in steps)),
        "first_step_ms": times[0],
        "next_screen_ms": frames[end][0],
    }


def measure_idle(program, seconds):
    """CPU, wake-ups and output of the program over `seconds` while it waits."""
    cpu_before = program.cpu()
    start = now_ms()
    program.pump(seconds)
    end = now_ms()
    cpu_after = program.cpu()
    window = [e for e in program.log if start < e[0] <= end]
    wall = end - start
    return {
        "seconds": wall / 1000.0,
        "cpu_ms_ticks": cpu_after[0] - cpu_before[0],
        "cpu_ms": cpu_after[1] - cpu_before[1],
        "cpu_percent": 100.0 * (cpu_after[1] - cpu_before[1]) / wall,
        "wakeups": cpu_after[2] - cpu_before[2],
        "frames": len(bursts(window)),
        "bytes": sum(len(d) for _, d in window),
    }


def settled(program, since_ms, quiet_ms=300.0, timeout_s=15):
    """The bytes written after `since_ms` until the output has been quiet for `quiet_ms`, and
    the time from `since_ms` to the last of them."""
    def quiet():
        entries = program.after(since_ms)
        return bool(entries) and now_ms() - entries[-1][0] >= quiet_ms
    deadline = now_ms() + timeout_s * 1000.0
    while not quiet() and now_ms() < deadline and not program.ended:
        program.pump(quiet_ms / 4000.0)
    entries = program.after(since_ms)
    if not entries:
        return {"bytes": 0, "settled_ms": None}
    return {"bytes": sum(len(d) for _, d in entries), "settled_ms": entries[-1][0] - since_ms}


def on_screen(program, since_ms):
    """A reveal as a slow link shows it: from the first read after `since_ms` to the last read
    before the hold (a gap of HOLD_GAP_MS or more), the hold as the gap itself, and the frames
    shown (each frame ends with a status query)."""
    entries = program.after(since_ms)
    end = next((i for i in range(1, len(entries)) if entries[i][0] - entries[i - 1][0] >= HOLD_GAP_MS), None)
    if end is None:
        return None  # no hold seen: the table says so
    data = b"".join(d for _, d in entries[:end])
    return {
        "span_ms": entries[end - 1][0] - entries[0][0],
        "hold_seen_ms": entries[end][0] - entries[end - 1][0],
        "frames_shown": data.count(STATUS_QUERY),
        "bytes": len(data),
        "first_step_ms": entries[0][0],
    }


def interactions(p, result, reveal_key, measure):
    """Menu moves at the menu, then the ansi form: a typed letter, a 200-character paste, and
    Escape on the fields; `measure` reads each reveal."""
    for name, key in (("menu_right", b"\x1b[C"), ("menu_left", b"\x1b[D")):
        sent = p.send(key)
        result[name] = settled(p, sent)
    sent = p.send(b"\r")
    p.wait_for_next_screen(sent)
    result[reveal_key] = measure(p, sent)
    p.pump(0.5)
    sent = p.send(b"a")
    result["typed_letter"] = settled(p, sent)
    sent = p.send(b"b" * 200)
    result["paste_200"] = settled(p, sent)
    for _ in range(14):
        p.send(b"\x1b")
        p.pump(0.15)  # past the wait that tells a lone Escape from a sequence
    p.pump(0.5)


def slow_session(binary, rate):
    """The same journey with the program's output read at `rate` bytes a second."""
    scratch = tempfile.mkdtemp(prefix="dravapp-pty-bench-")
    try:
        p = Program(binary, scratch, rate=rate)
        result = {"rate": rate}
        p.wait_for_next_screen(p.exec_ms, timeout_s=60)
        result["title"] = on_screen(p, p.exec_ms)
        interactions(p, result, "ansi_form", on_screen)
        sent = p.send(b" ")
        p.wait_for_next_screen(sent, timeout_s=60)
        result["title_again"] = on_screen(p, sent)
        sent = p.send(b"\x1b")
        p.finish(60)
        result["closing"] = on_screen(p, sent)
        result["exit_status"] = os.waitstatus_to_exitcode(p.status)
        return result
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def session(binary, idle_seconds, palette=True):
    scratch = tempfile.mkdtemp(prefix="dravapp-pty-bench-")
    try:
        p = Program(binary, scratch, palette=palette)
        result = {}

        p.wait_for_next_screen(p.exec_ms)
        result["title"] = reveal(p, p.exec_ms)
        result["start_to_first_frame_ms"] = bursts(p.log)[0][0] - p.exec_ms
        result["start_to_menu_ms"] = result["title"]["next_screen_ms"] - p.exec_ms
        result["rss_at_menu_kb"] = p.status_field("VmRSS")
        result["idle_menu"] = measure_idle(p, idle_seconds)

        interactions(p, result, "ansi_form", reveal)
        result["idle_prompt"] = measure_idle(p, idle_seconds)

        sent = p.send(b" ")
        p.wait_for_next_screen(sent)
        result["title_again"] = reveal(p, sent)

        sent = p.send(b"\x1b")
        # The closing screen's hold: read the peak memory while the whole run is behind it.
        p.pump(2.0)
        result["peak_rss_kb_vmhwm"] = p.status_field("VmHWM")
        p.finish()
        result["closing"] = reveal(p, sent)
        result["exit_status"] = os.waitstatus_to_exitcode(p.status)
        # Not ru_maxrss: it counts the forked harness's pages from before the exec.
        result["session_cpu_ms"] = (p.rusage.ru_utime + p.rusage.ru_stime) * 1000.0
        result["session_wall_ms"] = p.log[-1][0] - p.exec_ms
        result["files_left"] = sorted(os.listdir(scratch))
        return result
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def start_ups(binary, runs):
    """Exec to the first frame, over `runs` fresh starts (each ended by SIGTERM)."""
    times = []
    scratch = tempfile.mkdtemp(prefix="dravapp-pty-bench-")
    try:
        for _ in range(runs):
            p = Program(binary, scratch)
            p.pump(5, lambda: True)
            times.append(p.log[0][0] - p.exec_ms)
            p.pump(0.1)
            os.kill(p.pid, signal.SIGTERM)
            p.finish()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return times


def read_bounds(path):
    bounds = {}
    with open(path) as f:
        for line in f:
            if line.startswith("reveal\t"):
                _, name, naive, repaint, cells_1byte, cells_utf8, scrolled, _steps = line.rstrip("\n").split("\t")
                bounds[name.replace(" ", "_")] = {
                    "naive": int(naive), "repaint": int(repaint), "cells_1byte": int(cells_1byte),
                    "cells_utf8": int(cells_utf8), "scrolled_utf8": int(scrolled)}
    return bounds


def table(r, starts, bounds):
    reveals = [("title", "title (rising)"), ("ansi_form", "ansi form (rising)"),
               ("title_again", "title again (rising)"), ("closing", "closing (dropping)")]
    out = ["| reveal | steps | step interval: mean | max deviation | first to last step | "
           "last step to next screen |",
           "|---|---|---|---|---|---|",
           "| *expected* | *25* | *50 ms* | *0* | *1200 ms* | *2050 ms (50 + 2000 hold)* |"]
    for key, name in reveals:
        v = r[key]
        out.append("| %s | %d | %.2f ms | %.2f ms | %.1f ms | %.1f ms |" % (
            name, v["steps_seen"], v["interval_mean_ms"], v["interval_max_dev_ms"], v["span_ms"],
            v["last_step_to_next_screen_ms"]))

    out += ["", "| bytes per reveal | sent | of which colour codes / moves and scrolls / glyphs | naive full repaint | repaint, colour codes on change | "
                "changed cells, 1 B a glyph | changed cells, UTF-8 | changed cells, UTF-8, scrolling |",
            "|---|---|---|---|---|---|---|---|"]
    for key, name in reveals:
        b = bounds.get(key, {})
        out.append("| %s | %d | %d / %d / %d | %s | %s | %s | %s | %s |" % (
            name, r[key]["bytes"], *r[key]["bytes_colour_other_text"], *(str(b.get(k, "")) for k in
                                     ("naive", "repaint", "cells_1byte", "cells_utf8", "scrolled_utf8"))))

    out += ["", "| what (80x25, xterm-256color) | sent | the least | sent / least |", "|---|---|---|---|"]
    for key, name in reveals:
        least = bounds.get(key, {}).get("scrolled_utf8")
        out.append("| %s reveal | %d B | %s | %s |" % (
            name, r[key]["bytes"], "%d B" % least if least else "",
            "%.2f" % (r[key]["bytes"] / least) if least else ""))
    for key, name, least in (("typed_letter", "one typed letter in a field", 1),
                             ("paste_200", "a 200-character paste into a field", 350),
                             ("menu_right", "a menu move (Right)", None),
                             ("menu_left", "a menu move (Left)", None)):
        out.append("| %s | %d B | %s | %s |" % (
            name, r[key]["bytes"], "%d B" % least if least else "",
            "%.2f" % (r[key]["bytes"] / least) if least else ""))

    out += ["", "| figure | measured | against |", "|---|---|---|"]
    for key, name in (("idle_menu", "menu"), ("idle_prompt", "key prompt")):
        v = r[key]
        out.append("| CPU while idle at the %s, over %.0f s | %.2f ms = %.3f %% (utime+stime: %.0f ms) | %s |" % (
            name, v["seconds"], v["cpu_ms"], v["cpu_percent"], v["cpu_ms_ticks"],
            "0" if key == "idle_menu" else "a frame every 200 ms"))
        out.append("| wake-ups / frames / bytes at the %s, over %.0f s | %d / %d / %d | %s |" % (
            name, v["seconds"], v["wakeups"], v["frames"], v["bytes"],
            "0 / 0 / 0" if key == "idle_menu" else "%.0f frames" % (v["seconds"] * 5)))
    out.append("| peak memory (VmHWM, in the closing hold) | %d kB | RSS at the menu: %d kB |" % (
        r["peak_rss_kb_vmhwm"], r["rss_at_menu_kb"]))
    out.append("| exec to first frame, %d starts: median (min-max) | %.1f ms (%.1f-%.1f) | |" % (
        len(starts), statistics.median(starts), min(starts), max(starts)))
    out.append("| exec to menu | %.0f ms | first frame + 1200 + 2050 ms |" % r["start_to_menu_ms"])
    out.append("| the whole pty session: CPU / wall time | %.0f ms / %.0f ms | exit status %d |" % (
        r["session_cpu_ms"], r["session_wall_ms"], r["exit_status"]))
    return "\n".join(out)


def slow_table(runs):
    reveals = [("title", "title"), ("ansi_form", "ansi form"), ("title_again", "title again"),
               ("closing", "closing")]
    out = ["| link | reveal | frames shown (of 25) | first to last step on screen | hold as seen |",
           "|---|---|---|---|---|"]
    for r in runs:
        for key, name in reveals:
            v = r[key]
            if v is None:
                out.append("| %d B/s | %s | no hold seen | | |" % (r["rate"], name))
                continue
            out.append("| %d B/s | %s | %d | %.0f ms | %.0f ms |" % (
                r["rate"], name, v["frames_shown"], v["span_ms"], v["hold_seen_ms"]))
    out += ["", "| link | menu move: bytes, drawn after | typed letter: bytes, drawn after | "
                "200-character paste: bytes, settled after |", "|---|---|---|---|"]
    for r in runs:
        def cell(v):
            return "%d B, %.0f ms" % (v["bytes"], v["settled_ms"] or 0)
        out.append("| %d B/s | %s / %s | %s | %s |" % (
            r["rate"], cell(r["menu_right"]), cell(r["menu_left"]), cell(r["typed_letter"]),
            cell(r["paste_200"])))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--bounds", help="output of reveal_bytes")
    parser.add_argument("--json", help="write every figure here")
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    parser.add_argument("--starts", type=int, default=10)
    parser.add_argument("--no-palette-answers", action="store_true",
                        help="answer no palette queries, as tmux 3.3 does: the 256-colour palette stays")
    parser.add_argument("--rates", default="960,7000,125000",
                        help="slow links to run the session over, in bytes a second (empty: none)")
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)

    result = session(binary, args.idle_seconds, palette=not args.no_palette_answers)
    starts = start_ups(binary, args.starts)
    slow = [slow_session(binary, int(rate)) for rate in args.rates.split(",") if rate]
    bounds = read_bounds(args.bounds) if args.bounds else {}
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"session": result, "start_ups_ms": starts, "bounds": bounds, "slow_links": slow}, f,
                      indent=2)
    print(table(result, starts, bounds))
    if slow:
        print()
        print("#### Over slow links (the pty read at a limited rate, every read timestamped)")
        print()
        print(slow_table(slow))


if __name__ == "__main__":
    sys.exit(main())
