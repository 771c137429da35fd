#!/usr/bin/env python3
"""The built program over a link of given distance and width, as the terminal at its far end sees it.

Between the program's pty and a terminal played here lies a link: the pty is read no faster
than the link's rate (so a thin link backs up in the pty as in a socket's buffer), and what is
read reaches the terminal the one-way delay later; the terminal's answers and the user's keys
take the same delay back. Every figure is on the terminal's clock: the first picture on screen
after exec, the title's steps shown and their spacing, the hold as seen, the menu after exec,
and a menu move on screen after the key was pressed; then the ansi form's reveal and hold, the
key prompt (a key pressed to the title's first frame) and the closing screen's reveal and hold.
The terminal answers as xterm does, or nothing at all, or as st does (the cursor report, not
the status query).

Usage: link_matrix.py BINARY [--delays 0,50,150,300] [--rates 0,125000,7000,960] [--json FILE]
"""

import argparse
import heapq
import json
import os
import re
import select
import shutil
import signal
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_bench  # noqa: E402  the program started on a pty, as there

STEP_MS = 50.0
HOLD_GAP_MS = 1500.0  # a gap this long on screen can only be a hold
FRAME_GAP_MS = 20.0   # arrivals closer than this are one frame (steps are 50 ms apart)
LINK_TICK_MS = 2.0
# The most a thin link carries at once after a pause: the bytes of this long, so the reader's
# own overhead between reads does not slow the link.
LINK_BURST_MS = 10.0



now_ms = pty_bench.now_ms


class Link:
    def __init__(self, binary, cwd, delay_ms, rate, terminal):
        self.pid, self.fd, self.exec_ms = pty_bench.spawn(binary, cwd)
        self.delay = delay_ms
        self.rate = rate
        self.terminal = pty_bench.PlayedTerminal(terminal)
        self.bucket = pty_bench.TokenBucket(rate, LINK_BURST_MS) if rate else None
        self.arrivals = []  # (ms on the terminal, bytes)
        self.in_flight = []  # heap of (arrival ms, seq, bytes) towards the terminal
        self.back = []       # heap of (ms, seq, bytes) towards the program
        self.seq = 0
        self.ended = False

    def schedule(self, heap, at, data):
        self.seq += 1
        heapq.heappush(heap, (at, self.seq, data))

    def key(self, data):
        """The user presses `data` now, on the terminal's clock."""
        t = now_ms()
        self.schedule(self.back, t + self.delay, data)
        return t

    def run(self, seconds=None, stop=None):
        end = None if seconds is None else now_ms() + seconds * 1000.0
        while True:
            t = now_ms()
            while self.in_flight and self.in_flight[0][0] <= t:
                at, _, data = heapq.heappop(self.in_flight)
                self.arrivals.append((at, data))
                answer = b"".join(self.terminal.answers(data))
                if answer:
                    self.schedule(self.back, at + self.delay, answer)
            while self.back and self.back[0][0] <= t:
                _, _, data = heapq.heappop(self.back)
                if not self.ended:
                    try:
                        os.write(self.fd, data)
                    except OSError:
                        pass
            if stop is not None and stop():
                return
            if end is not None and t >= end:
                return
            if self.ended and not self.in_flight:
                return
            wake = [h[0][0] for h in (self.in_flight, self.back) if h]
            size = 65536
            timeout = min(wake) - t if wake else 100.0
            if self.bucket:
                size = self.bucket.room(t)
                if size == 0:
                    timeout = min(timeout, LINK_TICK_MS)
            if end is not None:
                timeout = min(timeout, end - t)
            timeout = max(0.0, timeout)
            if size == 0 or self.ended:
                time.sleep(timeout / 1000.0)
                continue
            ready, _, _ = select.select([self.fd], [], [], timeout / 1000.0)
            if not ready:
                continue
            try:
                data = os.read(self.fd, size)
            except OSError:
                data = b""
            if not data:
                self.ended = True
                continue
            if self.bucket:
                self.bucket.took(len(data))
            self.schedule(self.in_flight, now_ms() + self.delay, data)

    def after(self, since):
        return [a for a in self.arrivals if a[0] > since]

    def wait_hold(self, since, timeout_s=60):
        """Until the screen resumes after a hold that began after `since`."""
        def over():
            a = self.after(since)
            return any(a[i][0] - a[i - 1][0] >= HOLD_GAP_MS for i in range(1, len(a)))
        self.run(timeout_s, over)
        self.run(0.2)
        return over()

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.run(3)
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


def frames_of(arrivals):
    out = []
    for t, data in arrivals:
        if out and t - out[-1][2] < FRAME_GAP_MS:
            out[-1] = (out[-1][0], out[-1][1] + data, t)
        else:
            out.append((t, data, t))
    return out


def reveal(link, since, burst_queries=0):
    """The reveal that reached the terminal after `since` (the start or a key), up to its hold:
    the arrivals before the first gap of HOLD_GAP_MS or more. `burst_queries`: status queries
    that came with the start-up questions rather than after a step. None if no hold was seen."""
    a = link.after(since)
    end = next((i for i in range(1, len(a)) if a[i][0] - a[i - 1][0] >= HOLD_GAP_MS), None)
    if end is None:
        return None
    shown = a[:end]
    frames = frames_of(shown)
    data = b"".join(d for _, d in shown)
    # Frames at the terminal: by the gaps between them where they come apart, by the status
    # queries after them where a thin link runs them together.
    by_query = max(0, data.count(b"\x1b[5n") + data.count(b"\x1b8") - burst_queries)
    steps = max(len(frames), by_query) if link.terminal.kind != "none" else len(frames)
    times = [f[0] for f in frames]
    intervals = [b - a for a, b in zip(times, times[1:])]
    return {
        "first_bytes_ms": a[0][0] - since,
        "steps": min(steps, 25),
        "spacing_mean_ms": statistics.mean(intervals) if intervals else None,
        "spacing_max_dev_ms": max(abs(i - STEP_MS) for i in intervals) if intervals else None,
        "reveal_on_screen_ms": shown[-1][0] - shown[0][0],
        "hold_seen_ms": a[end][0] - a[end - 1][0],
        "next_screen_ms": a[end][0] - since,
    }


def title(link):
    """The title's reveal as the terminal shows it, from exec (the burst's own two queries left out)."""
    r = reveal(link, link.exec_ms, burst_queries=2)
    r["first_picture_ms"] = r.pop("first_bytes_ms")
    r["menu_ms"] = r.pop("next_screen_ms")
    return r


def shown_text(data):
    """What bytes write on screen, escape sequences and blanks taken out (a blank may be sent
    as a cursor move)."""
    return re.sub(rb"\x1b(?:\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(?:\x07|\x1b\\)|P[^\x1b]*\x1b\\|[()][ -~]|[ -/]*[0-~])|[ ]",
                  b"", data)


def settle(link, since, quiet_s):
    """Run the link until the terminal has had nothing new for `quiet_s` after something came."""
    def quiet():
        a = link.after(since)
        return bool(a) and now_ms() - a[-1][0] >= quiet_s * 1000.0
    link.run(90, quiet)


def after_the_title(link, delay, rate):
    """The ansi form's reveal and hold, the key prompt and how long the key took to end it, and
    the closing screen's reveal and hold, all on the terminal's clock."""
    thin = rate and rate < 2000
    result = {}
    pressed = link.key(b"\r")
    settle(link, pressed, HOLD_GAP_MS / 1000.0 + 1.0)
    result["form"] = reveal(link, pressed)
    link.run(0.5 + 2 * delay / 1000.0)
    # Escape on each of the 14 fields, past the wait that tells a lone Escape from a sequence.
    for _ in range(14):
        link.key(b"\x1b")
        link.run(0.15)
    last = now_ms()
    link.run(30 + (60 if thin else 0), lambda: b"akey" in shown_text(b"".join(d for _, d in link.after(last))))
    link.run(1.0 + 2 * delay / 1000.0)
    # The prompt ends at the end of the turn (4 frames, 800 ms) in which the key came: the
    # title's first frame is the first after the key that is neither the prompt's line nor its
    # spinner's one glyph.
    def title_frame():
        # Arrivals that show nothing (a query sent as the turn ended) are left out, so that one
        # just before the title's first bytes does not make them look early.
        shown = [(t, d) for t, d in link.after(pressed) if shown_text(d)]
        return next((t for t, d, _ in frames_of(shown) if b"press" not in shown_text(d) and len(shown_text(d)) > 3), None)
    pressed = link.key(b" ")
    link.run(10 + (60 if thin else 0), lambda: title_frame() is not None)
    first = title_frame()
    result["key_prompt_ended_ms"] = None if first is None else first - pressed
    result["key_prompt_turn_ms"] = None if first is None else first - pressed - 2 * delay
    # The title again, its hold and the menu; then Escape to the closing screen and the end.
    link.run(60, lambda: reveal(link, pressed) is not None)
    link.run(0.5 + 2 * delay / 1000.0)
    pressed = link.key(b"\x1b")
    link.run(90)
    result["closing"] = reveal(link, pressed)
    return result


def one(binary, delay, rate, terminal, later=True):
    scratch = tempfile.mkdtemp(prefix="dravapp-link-")
    link = Link(binary, scratch, delay, rate, terminal)
    try:
        if not link.wait_hold(0):
            return {"delay": delay, "rate": rate, "terminal": terminal, "error": "no hold seen"}
        result = {"delay": delay, "rate": rate, "terminal": terminal}
        result.update(title(link))
        link.run(0.5 + 2 * delay / 1000.0)
        moves = []
        for key in (b"\x1b[C", b"\x1b[D", b"\x1b[C"):
            pressed = link.key(key)
            link.run(10, lambda: bool(link.after(pressed)))
            got = link.after(pressed)
            moves.append(got[0][0] - pressed if got else None)
            link.run(0.3 + 2 * delay / 1000.0 + (2.0 if rate and rate < 2000 else 0.0))
        result["menu_move_ms"] = moves
        if later:
            result.update(after_the_title(link, delay, rate))
        return result
    finally:
        link.close()
        shutil.rmtree(scratch, ignore_errors=True)


def fmt(v, pattern="%.0f"):
    return "" if v is None else pattern % v


def table(runs):
    out = ["| one-way delay | link | terminal | first picture on screen | steps shown (of 25) | "
           "step spacing on screen: mean, max deviation | reveal on screen | hold seen | menu on screen | "
           "menu move on screen (3 moves) |",
           "|---|---|---|---|---|---|---|---|---|---|"]
    for r in runs:
        link = "unlimited" if not r["rate"] else ("%g kB/s" % (r["rate"] / 1000.0) if r["rate"] >= 1000 else "%d B/s" % r["rate"])
        if "error" in r:
            out.append("| %d ms | %s | %s | %s |" % (r["delay"], link, r["terminal"], r["error"]))
            continue
        out.append("| %d ms | %s | %s | %.0f ms | %d | %s ms, %s ms | %.0f ms | %.0f ms | %.0f ms | %s ms |" % (
            r["delay"], link, r["terminal"], r["first_picture_ms"], r["steps"], fmt(r["spacing_mean_ms"], "%.1f"),
            fmt(r["spacing_max_dev_ms"], "%.1f"), r["reveal_on_screen_ms"], r["hold_seen_ms"], r["menu_ms"],
            ", ".join(fmt(m) for m in r["menu_move_ms"])))
    return "\n".join(out)


def later_table(runs):
    """The ansi form, the key prompt and the closing screen over the same links."""
    out = ["| one-way delay | link | terminal | form: first bytes after Enter | form: steps shown | "
           "form: step spacing, mean, max deviation | form: reveal on screen | form: hold seen | "
           "key prompt: key to the title | of it beyond the round trip | closing: steps shown | "
           "closing: step spacing, mean, max deviation | closing: reveal on screen | closing: hold seen |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]

    def part(r):
        if not r:
            return ["no hold seen"] + [""] * 4 if r is None else [""] * 5
        return ["%.0f ms" % r["first_bytes_ms"], "%d" % r["steps"],
                "%s ms, %s ms" % (fmt(r["spacing_mean_ms"], "%.1f"), fmt(r["spacing_max_dev_ms"], "%.1f")),
                "%.0f ms" % r["reveal_on_screen_ms"], "%.0f ms" % r["hold_seen_ms"]]
    for r in runs:
        if "error" in r or "form" not in r:
            continue
        form = part(r["form"])
        closing = part(r["closing"])[1:]
        out.append("| " + " | ".join([link_name(r), r["terminal"]] + form + [
            fmt(r["key_prompt_ended_ms"]) + " ms", fmt(r["key_prompt_turn_ms"]) + " ms"] + closing) + " |")
    return "\n".join(out)


def link_name(r):
    rate = r["rate"]
    link = "unlimited" if not rate else ("%g kB/s" % (rate / 1000.0) if rate >= 1000 else "%d B/s" % rate)
    return "%d ms | %s" % (r["delay"], link)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--delays", default="0,50,150,300")
    parser.add_argument("--rates", default="0,125000,7000,960")
    parser.add_argument("--json")
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    runs = []
    for delay in (int(d) for d in args.delays.split(",") if d):
        for rate in (int(r) for r in args.rates.split(",") if r):
            runs.append(one(binary, delay, rate, "xterm"))
    runs.append(one(binary, 0, 0, "none"))
    runs.append(one(binary, 150, 0, "none"))
    runs.append(one(binary, 0, 0, "st"))
    runs.append(one(binary, 150, 0, "st"))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(runs, f, indent=2)
    print(table(runs))
    print()
    print(later_table(runs))


if __name__ == "__main__":
    sys.exit(main())
