"""The bulletin-board rig of the journeys: a caller in SyncTERM on an Xvfb display of its own,
a board (the kit's ENiGMA, or one of the test's own) on a free port of 127.0.0.1, and the door.

The kit (SyncTERM's and ENiGMA's sources with their scripts) is read where CMake says, by
default beside the repository in ../shared/bbs; provide_kit.sh builds SyncTERM and sets ENiGMA
up once into the build tree, and each journey runs a copy of that ENiGMA of its own (its
node_modules shared), so that journeys run side by side. Where the kit is absent the journeys
say so and skip (exit 77); under CI (CI=true) they fail.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screens  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
TIMEOUT = float(os.environ.get('BBS_TIMEOUT', '30'))  # seconds any one wait may take
USER, PASSWORD = 'tester', 'drav-test-pw'


class Failure(Exception):
    pass


def skip_or_fail(why):
    """What the kit's absence means: a skip on a user's machine, a failure under CI."""
    if os.environ.get('CI') == 'true':
        print('FAIL: %s' % why, file=sys.stderr)
        sys.exit(1)
    print('SKIP: %s' % why, file=sys.stderr)
    sys.exit(SKIP)


def run_journey(main):
    """Runs main(); a Failure is reported with its message and exit code 1."""
    try:
        main()
    except Failure as failure:
        print('FAIL: %s' % failure, file=sys.stderr)
        sys.exit(1)
    print('PASS')


def poll(what, condition, timeout=TIMEOUT, every=0.1):
    """condition()'s first true value, or a Failure naming `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(what)
        time.sleep(every)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Kit:
    """The kit's scripts and what provide_kit.sh made of them in the build tree."""

    def __init__(self, kit_dir, cache_dir):
        self.dir = os.path.abspath(kit_dir)
        self.cache = os.path.abspath(cache_dir)
        self.syncterm = os.path.join(self.cache, 'syncterm', 'syncterm')
        self.enigma = os.path.join(self.cache, 'enigma')

    def need(self):
        for script in ('call-syncterm', 'start-enigma', 'stop-enigma', 'test-door'):
            if not os.path.exists(os.path.join(self.dir, script)):
                skip_or_fail('the bulletin-board kit is not at %s (it is looked for beside the repository, '
                             'in ../shared/bbs)' % self.dir)
        if not (os.access(self.syncterm, os.X_OK) and os.path.exists(os.path.join(self.enigma, '.ready'))):
            skip_or_fail('the kit is not built in %s: run the test bbs.kit first (ctest -R bbs)' % self.cache)
        for tool in ('Xvfb', 'xdotool', 'import', 'convert', 'xdpyinfo', 'node', 'ansilove'):
            if not shutil.which(tool):
                skip_or_fail('%s is not installed' % tool)

    def script(self, name):
        return os.path.join(self.dir, name)


class Work:
    """A scratch folder, and the processes to end with the journey, last started first ended."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='dravapp-bbs-')
        self.stops = []

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def close(self):
        for stop in reversed(self.stops):
            try:
                stop()
            except Exception as error:  # one that fails must not keep the others running
                print('cleanup: %s' % error, file=sys.stderr)
        if os.environ.get('BBS_KEEP') != '1':
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print('kept %s' % self.dir, file=sys.stderr)


def end_process(process, grace=3.0):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def end_pid(pid, name):
    """Ends the process `pid` if it is still there and still runs `name`: what a kit script left
    running (its PID file gone with a folder removed under it, say)."""
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as cmdline:
            if name.encode() in cmdline.read():
                os.kill(pid, signal.SIGKILL)
    except (FileNotFoundError, ProcessLookupError):
        pass


class Display:
    """An Xvfb display of its own: Xvfb picks a free number and writes it to a pipe."""

    def __init__(self, work):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-noreset', '-nolisten', 'tcp',
                                      '-screen', '0', '1024x768x24'], pass_fds=(write,), start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=open(work.path('xvfb.log'), 'w'))
        os.close(write)
        work.stops.append(lambda: end_process(self.xvfb))
        number = b''
        with os.fdopen(read, 'rb') as pipe:
            while not number.endswith(b'\n'):
                more = pipe.read(1)
                if not more:
                    raise Failure('Xvfb did not start (%s)' % work.path('xvfb.log'))
                number += more
        self.name = ':' + number.decode().strip()


class Caller:
    """SyncTERM on the display, through the kit's call-syncterm: 80x25 at 8x16 dots, as
    640x400 pixels (the custom mode at 8:5; its 80x25 mode would stretch it to 4:3)."""

    INI = ('[SyncTERM]\nScreenMode=Custom\nCustomColumns=80\nCustomRows=25\nCustomFontHeight=16\n'
           'CustomAspectWidth=8\nCustomAspectHeight=5\n')

    def __init__(self, kit, work, display, url, wait=1.0):
        self.kit, self.work, self.display = kit, work, display.name
        self.env = dict(os.environ, CALL_SYNCTERM_STATE=work.path('syncterm'), KEEP='1')
        config = os.path.join(work.path('syncterm'), self.display.lstrip(':'), 'home', '.config', 'syncterm')
        os.makedirs(config)
        with open(os.path.join(config, 'syncterm.ini'), 'w') as ini:
            ini.write(self.INI)
        self.shots = 0
        self._call([kit.syncterm, url, self.display, work.path('first.png'), str(wait)], stdin=subprocess.DEVNULL)
        # Its process, should call-syncterm's own stop fail: it runs in a session of its own.
        with open(os.path.join(work.path('syncterm'), self.display.lstrip(':'), 'syncterm.pid')) as pid:
            self.pid = int(pid.read())
        work.stops.append(self.hang_up)
        self.up = True

    def _call(self, args, stdin=None):
        r = subprocess.run([self.kit.script('call-syncterm')] + args, env=self.env, stdin=stdin,
                           capture_output=True, text=True)
        if r.returncode:
            raise Failure('call-syncterm %s: %s' % (args[0], (r.stderr or r.stdout).strip()))
        return r.stdout

    def keys(self, *lines):
        """Key-script lines (an xdotool key name, type:TEXT, sleep:SECONDS)."""
        self._call(['keys', self.display] + list(lines))

    def type(self, text):
        self.keys('type:' + text)

    def shot(self, name=None):
        self.shots += 1
        path = self.work.path(name or 'shot%03d.ppm' % self.shots)
        # A grab of the display can fail on a loaded machine: a few tries, then the failure.
        for attempt in range(3):
            try:
                self._call(['shot', self.display, path])
                break
            except Failure:
                if attempt == 2:
                    raise
                time.sleep(0.5)
        return screens.load(path)

    def wait_for(self, want, what, rows=range(1, 26), allowed=0, timeout=TIMEOUT):
        """Waits until the caller's screen shows the picture `want` (at most `allowed` cells
        differing in `rows`); returns the last screenshot and its differing cells."""
        last = {}

        def shows():
            shot = self.shot('latest.ppm')
            cells = screens.cells_differing(shot, want, rows)
            last['cells'] = cells
            return (shot, cells) if len(cells) <= allowed else None
        try:
            return poll(what, shows, timeout, every=0.2)
        except Failure:
            keep = self.work.path('failed-%s.png' % what.replace(' ', '_')[:40])
            subprocess.run(['convert', self.work.path('latest.ppm'), keep], check=False)
            raise Failure('%s: %d cells differ (%s); the screen: %s' % (
                what, len(last.get('cells', [])), screens.describe(last.get('cells', [])), keep))

    def hang_up(self):
        """Quits SyncTERM, which drops the line."""
        if getattr(self, 'up', False):
            self.up = False
            try:
                self._call(['stop', self.display])
            finally:
                end_pid(self.pid, 'syncterm')


def log_in(caller):
    """The matrix's "login", the user and the password: with the board sent straight to the
    door, the door starts. The board's first pages take keys only once drawn and a moment
    after (its terminal questions): the keys wait for the screen to stand still."""
    def standing():
        first = caller.shot('settling.ppm').steps
        if not first.strip(b'\0'):
            return False
        time.sleep(1.0)
        return caller.shot('settling.ppm').steps == first
    poll('the board never showed its first page', standing)
    caller.keys('Return', 'sleep:2', 'type:' + USER, 'Return', 'sleep:1', 'type:' + PASSWORD, 'Return')


class Enigma:
    """A copy of the kit's ENiGMA of the journey's own, on a free port: telnet on 127.0.0.1
    alone, the log-in going straight to the door DRAV, which runs `command` on `io`."""

    def __init__(self, kit, work, io, command):
        self.kit, self.port = kit, free_port()
        self.dir = work.path('enigma')
        os.makedirs(self.dir)
        cache = os.path.join(kit.enigma, 'enigma-bbs')
        for name in os.listdir(kit.enigma):
            source = os.path.join(kit.enigma, name)
            if name == 'enigma-bbs':
                shutil.copytree(source, os.path.join(self.dir, name), symlinks=True,
                                ignore=lambda folder, names: ['node_modules'] if folder == source else [])
            elif os.path.isdir(source):
                shutil.copytree(source, os.path.join(self.dir, name), symlinks=True)
            elif name.endswith('.env'):
                shutil.copy(source, self.dir)
        self.bbs = os.path.join(self.dir, 'enigma-bbs')
        os.symlink(os.path.join(cache, 'node_modules'), os.path.join(self.bbs, 'node_modules'))
        for old in os.listdir(os.path.join(self.bbs, 'logs')):
            os.remove(os.path.join(self.bbs, 'logs', old))
        # setup-enigma wrote its own folder into the configuration: this copy's instead.
        config = os.path.join(self.bbs, 'config', 'config.hjson')
        text = open(config).read().replace(cache, self.bbs)
        open(config, 'w').write(text)
        with open(os.path.join(self.dir, 'kit.env'), 'w') as env:
            env.write('ENIGMA_TELNET_PORT=%d\nENIGMA_USER=%s\nENIGMA_PASS=%s\n' % (self.port, USER, PASSWORD))
        r = subprocess.run(['node', os.path.join(HERE, 'board_config.js'), str(self.port), io] + list(command),
                           cwd=self.bbs, capture_output=True, text=True)
        if r.returncode:
            raise Failure('board_config.js: %s' % r.stderr.strip())
        r = subprocess.run([kit.script('start-enigma'), self.dir], capture_output=True, text=True)
        if r.returncode:
            raise Failure('start-enigma: %s' % (r.stderr or r.stdout).strip())
        with open(os.path.join(self.dir, 'enigma.pid')) as pid:
            self.pid = int(pid.read())
        work.stops.append(self.stop)
        self.url = 'telnet://127.0.0.1:%d' % self.port

    def stop(self):
        subprocess.run([self.kit.script('stop-enigma'), self.dir], capture_output=True)
        end_pid(self.pid, 'main.js')

    def log(self):
        """ENiGMA's own log, one record a line, as dictionaries."""
        records = []
        try:
            with open(os.path.join(self.bbs, 'logs', 'enigma-bbs.log')) as log:
                for line in log:
                    try:
                        records.append(json.loads(line))
                    except ValueError:
                        pass
        except FileNotFoundError:
            pass
        return records

    def door_records(self, message):
        return [r for r in self.log() if r.get('msg') == message]

    def user_area(self):
        return os.path.join(self.bbs, 'drop', 'node1', USER, 'drav')


# ANSI's colour numbers (red first) as the PC's (blue first).
PC_COLOUR = (0, 4, 2, 6, 1, 5, 3, 7)


def ansi_cells(data):
    """The 80x25 page (BinaryText: a glyph and an attribute a cell) that ANSI bytes of a door
    that keeps to CUP, ED 2, SGR 0/1/5/7/30-37/40-47 and the hidden cursor draw."""
    cells = bytearray(b' \x07' * 2000)
    row = column = 0
    fg, bg, bright, blink, reverse = 7, 0, False, False, False
    i = 0
    while i < len(data):
        if data[i] == 0x1b and data[i + 1:i + 2] == b'[':
            j = i + 2
            while not 0x40 <= data[j] <= 0x7e:
                j += 1
            params, final = data[i + 2:j].decode(), chr(data[j])
            numbers = [int(n) if n else 0 for n in params.split(';')] if not params.startswith('?') else []
            if final == 'H':
                row, column = (max(1, numbers[0]) - 1 if numbers else 0), (max(1, numbers[1]) - 1 if len(numbers) > 1 else 0)
            elif final == 'J' and numbers == [2]:
                cells[:] = bytes([32, bg << 4 | fg]) * 2000
            elif final == 'm':
                for n in numbers or [0]:
                    if n == 0:
                        fg, bg, bright, blink, reverse = 7, 0, False, False, False
                    elif n == 1:
                        bright = True
                    elif n == 5:
                        blink = True
                    elif n == 7:
                        reverse = True
                    elif 30 <= n <= 37:
                        fg = PC_COLOUR[n - 30]
                    elif 40 <= n <= 47:
                        bg = PC_COLOUR[n - 40]
            i = j + 1
            continue
        if data[i] not in (0x0d, 0x0a) and row < 25 and column < 80:
            f, b = (bg, fg) if reverse else (fg, bg)
            cells[2 * (row * 80 + column):2 * (row * 80 + column) + 2] = bytes([data[i], (8 if bright else 0) | f | b << 4 | (0x80 if blink else 0)])
            column += 1
        i += 1
    return bytes(cells)


def page_picture(kit, work, name, cells):
    """What SyncTERM shows of an 80x25 page (BinaryText cells) in its own font: an XBin with
    that font, drawn by ansilove at 8 dots. The attribute's top bit is blink, not a bright
    background, as on the VGA."""
    font = open(os.path.join(kit.cache, 'syncterm', 'cp437-8x16.font'), 'rb').read()
    source, png = work.path(name + '.xb'), work.path(name + '.png')
    with open(source, 'wb') as f:
        f.write(b'XBIN\x1a' + (80).to_bytes(2, 'little') + (25).to_bytes(2, 'little') + bytes([16, 0x02]))
        f.write(font + cells[:4000])
    subprocess.run(['ansilove', '-q', '-b', '8', '-o', png, source], check=True, stdout=subprocess.DEVNULL)
    return screens.load(png)
