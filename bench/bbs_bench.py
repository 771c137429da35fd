#!/usr/bin/env python3
"""The door's goals with the real parts: a caller in SyncTERM under Xvfb, calling over telnet on
127.0.0.1, and the door behind a board.

  python3 bench/bbs_bench.py KIT_DIR CACHE_DIR DRAVAPP DRAVAPP_SCREENSHOTS [--json OUT]

KIT_DIR is the bulletin-board kit (../shared/bbs), CACHE_DIR where the test bbs.kit built and
set it up (build/bbs). It measures, and asserts nothing:
  - cells differing on the caller's screen from the program's own page (the one xterm shows
    cell for cell, drawn in SyncTERM's font) at the menu, in the ansi artist form filled as
    dravapp_screenshots pictures it, and at the closing screen;
  - from the door's start to its first frame reaching the caller's line, and the reveal's steps
    as they reach it (a relay in front of SyncTERM timestamps every byte the board sends);
  - from the caller's hang-up to the door's end: on the test's own board (the socket in DOOR32
    line 2: the door sees the line close) and through ENiGMA½ (its log: "User has disconnected;
    Killing door process", SIGHUP, then "Door exited").
"""
import argparse
import datetime
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'bbs'))
import rig  # noqa: E402
import screens  # noqa: E402
from own_board import OwnBoard  # noqa: E402

FORM_SO_FAR = ['Lord Nikke', 'Nikke', '6', 'Mirage Arts, Bluefire', 'none', 'TheDraw']
SEVENTH_SO_FAR = 'the Grey Ow'


class Relay:
    """Between SyncTERM and the board: passes every byte on, and timestamps (time.monotonic)
    what the board sends. When the caller hangs up, it closes the board's side and notes when."""

    def __init__(self, board_port):
        self.board_port = board_port
        self.listener = socket.socket()
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(1)
        self.url = 'telnet://127.0.0.1:%d' % self.listener.getsockname()[1]
        self.received = []  # (time, bytes) from the board
        self.hung_up = None
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        caller, _ = self.listener.accept()
        board = socket.create_connection(('127.0.0.1', self.board_port))
        caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        board.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def down():
            while True:
                data = board.recv(65536)
                if not data:
                    # shutdown, not close alone: the read below would hold the close back.
                    caller.shutdown(socket.SHUT_RDWR)
                    return
                self.received.append((time.monotonic(), data))
                caller.sendall(data)
        threading.Thread(target=down, daemon=True).start()
        while True:
            try:
                data = caller.recv(65536)
            except OSError:
                data = b''
            if not data:
                self.hung_up = time.monotonic()
                board.shutdown(socket.SHUT_RDWR)
                board.close()
                return
            board.sendall(data)


DRAWS = re.compile(rb'\x1b\[[0-9;]*[HJ]')


def frames(received, since):
    """What the board sent after `since` as frames: chunks less than 5 ms apart are one; each
    frame's time is that of its first chunk. The first is the first that draws (a cursor move
    or an erase): telnet negotiation and questions to the terminal are no frame."""
    out = []
    for at, data in received:
        if at < since or (not out and not DRAWS.search(data)):
            continue
        if out and at - out[-1][1] < 0.005:
            out[-1] = (out[-1][0], at, out[-1][2] + data)
        else:
            out.append((at, at, data))
    return [(first, data) for first, _, data in out]


def reveal_steps(frame_list):
    """The reveal's steps: the run of frames about 50 ms apart before the first gap over 1.5 s
    (the hold)."""
    for i in range(1, len(frame_list)):
        if frame_list[i][0] - frame_list[i - 1][0] > 1.5:
            return frame_list[max(0, i - 25):i]
    return frame_list


def fewest_cells(caller, want, seconds, rows=range(1, 26)):
    """The fewest cells differing from `want` in the caller's shots over `seconds` (stops at 0)."""
    best, deadline = None, time.monotonic() + seconds
    while time.monotonic() < deadline:
        cells = screens.cells_differing(caller.shot('latest.ppm'), want, rows)
        if best is None or len(cells) < len(best):
            best = cells
        if not cells:
            break
        time.sleep(0.1)
    return best


def log_time(record):
    return datetime.datetime.fromisoformat(record['time'].replace('Z', '+00:00')).timestamp()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('kit')
    parser.add_argument('cache')
    parser.add_argument('program')
    parser.add_argument('screenshots')
    parser.add_argument('--json')
    a = parser.parse_args()
    kit = rig.Kit(a.kit, a.cache)
    kit.need()
    program = os.path.realpath(a.program)
    if '--door' not in subprocess.run([program, '--help'], capture_output=True, text=True).stdout:
        print('%s has no --door: left out' % program)
        sys.exit(rig.SKIP)
    work = rig.Work()
    result = {}
    try:
        pages_dir = work.path('pages')
        os.makedirs(pages_dir)
        subprocess.run([os.path.realpath(a.screenshots), pages_dir], cwd=pages_dir, check=True,
                       stdout=subprocess.DEVNULL)
        page = {name: rig.page_picture(kit, work, name, open(os.path.join(pages_dir, name + '.bin'), 'rb').read())
                for name in ('title', 'ansi_artist_form', 'closing')}

        # 1. The test's own board, a relay in front of SyncTERM: first frame, reveal, menu, form,
        # carrier loss.
        inbox = work.path('inbox')
        os.makedirs(inbox)
        board = OwnBoard(work.dir, lambda drop: [program, '--door', drop, '--folder', inbox])
        work.stops.append(board.close)
        relay = Relay(board.port)
        caller = rig.Caller(kit, work, rig.Display(work), relay.url, wait=0)
        rig.poll('the door never started', lambda: board.calls and 'started' in board.calls[0])
        started = board.calls[0]['started']
        rig.poll('no frame reached the caller', lambda: frames(relay.received, started))
        menu = fewest_cells(caller, page['title'], 20)
        shown = frames(relay.received, started)
        steps = reveal_steps(shown)
        intervals = [1000 * (b[0] - a_[0]) for a_, b in zip(steps, steps[1:])]
        result['first_frame_ms'] = 1000 * (shown[0][0] - started)
        result['reveal_steps'] = len(steps)
        result['reveal_intervals_ms'] = [round(v, 1) for v in intervals]
        result['reveal_interval_mean_ms'] = sum(intervals) / len(intervals) if intervals else None
        result['reveal_interval_worst_ms'] = max(intervals, key=lambda v: abs(v - 50)) if intervals else None
        result['reveal_first_to_last_ms'] = 1000 * (steps[-1][0] - steps[0][0]) if steps else None
        result['menu_cells'] = len(menu)
        caller.keys('Return')
        for text in FORM_SO_FAR:
            caller.type(text)
            caller.keys('Return')
        caller.type(SEVENTH_SO_FAR)
        form = fewest_cells(caller, page['ansi_artist_form'], 10)
        result['form_cells'] = len(form)
        result['form_cells_where'] = screens.describe(form)
        caller.hang_up()
        rig.poll('the door never ended after the hang-up', lambda: board.ended() is not None)
        result['own_board_carrier_end_ms'] = 1000 * (board.calls[0]['ended'] - relay.hung_up)
        result['own_board_door_status'] = board.ended()

        # 2. ENiGMA½ (io: stdio): the closing screen, then a second call hung up at the menu.
        for call in ('closing', 'hangup'):
            enigma_work = rig.Work()
            try:
                enigma = rig.Enigma(kit, enigma_work, 'stdio',
                                    [program, '--door', '{dropFilePath}', '--folder', '{userAreaDir}'])
                caller = rig.Caller(kit, enigma_work, rig.Display(enigma_work), enigma.url, wait=0)
                rig.log_in(caller)
                if call == 'closing':
                    result['enigma_menu_cells'] = len(fewest_cells(caller, page['title'], 30))
                    caller.keys('Escape')
                    result['closing_cells'] = len(fewest_cells(caller, page['closing'], 10))
                else:
                    fewest_cells(caller, page['title'], 30)
                    caller.hang_up()
                    exited = rig.poll('the door never ended', lambda: enigma.door_records('Door exited'))[0]
                    killing = enigma.door_records('User has disconnected; Killing door process.')[0]
                    result['enigma_carrier_end_ms'] = 1000 * (log_time(exited) - log_time(killing))
                    result['enigma_door_signal'] = exited.get('signal')
            finally:
                enigma_work.close()
    finally:
        work.close()

    if a.json:
        with open(a.json, 'w') as f:
            json.dump(result, f, indent=1)
    r = result
    print('| goal | measured |')
    print('|---|---|')
    print('| cells differing at the menu (own board; through ENiGMA) | %d; %d |' % (r['menu_cells'], r['enigma_menu_cells']))
    print('| cells differing in the filled ansi artist form | %d%s |' % (
        r['form_cells'], ' (%s)' % r['form_cells_where'] if r['form_cells'] else ''))
    print('| cells differing at the closing screen (through ENiGMA) | %d |' % r['closing_cells'])
    print('| door start to first frame on the caller\'s line | %.1f ms |' % r['first_frame_ms'])
    if r['reveal_interval_mean_ms'] is not None:
        print('| reveal steps reaching the caller, interval mean (worst) | %d steps, %.1f ms (%.1f ms), '
              'first to last %.0f ms |' % (r['reveal_steps'], r['reveal_interval_mean_ms'], r['reveal_interval_worst_ms'],
                                           r['reveal_first_to_last_ms']))
    print('| hang-up to the door\'s end, own board (line closed) | %.1f ms (status %s) |' % (
        r['own_board_carrier_end_ms'], r['own_board_door_status']))
    print('| hang-up to the door\'s end, ENiGMA (SIGHUP; its log, ms) | %.0f ms (signal %s) |' % (
        r['enigma_carrier_end_ms'], r['enigma_door_signal']))


if __name__ == '__main__':
    try:
        main()
    except rig.Failure as failure:
        print('bbs_bench: %s' % failure, file=sys.stderr)
        sys.exit(1)
