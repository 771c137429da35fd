"""A board of the test's own. It takes a caller's telnet call on a free port of 127.0.0.1 and
starts the door for it, in one of two ways:
  - as Synchronet runs a native door: a DOOR32.SYS whose line 2 is the call's socket, inherited
    by the door, which speaks telnet on it. The board keeps no copy of the socket: the line is
    the door's alone, and the door ends when the caller hangs up;
  - as ENiGMA's `io: socket` does (connect=True): the board listens on a port of its own, the
    door connects to it (`--door-connect PORT`), and the board carries the bytes between the
    two, speaking telnet to the caller and none to the door; when the caller hangs up it closes
    the door's connection.
Each call's door start, exit and status are kept, with times (time.monotonic).
"""
import os
import socket
import subprocess
import threading
import time


IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254


class TelnetData:
    """The data bytes of a telnet stream: commands, options and subnegotiations left out, a
    doubled IAC one 0xFF, the NUL after a CR dropped."""

    def __init__(self):
        self.state, self.last = 'data', None

    def feed(self, data):
        out = bytearray()
        for b in data:
            if self.state == 'data':
                if b == IAC:
                    self.state = 'iac'
                elif not (b == 0 and self.last == 13):
                    out.append(b)
                self.last = b
            elif self.state == 'iac':
                self.state = {IAC: 'data', SB: 'sb', WILL: 'option', WONT: 'option', DO: 'option',
                              DONT: 'option'}.get(b, 'data')
                if b == IAC:
                    out.append(IAC)
            elif self.state == 'option':
                self.state = 'data'
            elif self.state == 'sb':
                self.state = 'sb-iac' if b == IAC else 'sb'
            elif self.state == 'sb-iac':
                self.state = 'data' if b == SE else 'sb'
        return bytes(out)


def door32(handle, minutes=546, alias='tester'):
    """A DOOR32.SYS as Synchronet writes one for a telnet caller: CP437, CR LF."""
    lines = ['2', str(handle), '115200', 'Own Test Board 1.0', '1', 'Test Caller', alias, '100',
             str(minutes), '1', '1']
    return ('\r\n'.join(lines) + '\r\n').encode('cp437')


class OwnBoard:
    def __init__(self, folder, door_command, log=None, connect=False):
        """door_command(dropfile) gives the door's command line, door_command(dropfile, port)
        with connect=True; it runs in `folder`."""
        self.folder, self.door_command, self.connect = folder, door_command, connect
        self.log = log or os.path.join(folder, 'door.log')
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.url = 'telnet://127.0.0.1:%d' % self.port
        self.calls = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                line, _ = self.listener.accept()
            except OSError:
                return
            call = {'connected': time.monotonic()}
            self.calls.append(call)
            if self.connect:
                self._connected(line, call)
            else:
                self._handed_over(line, call)

    def _start(self, call, command, pass_fds=()):
        with open(self.log, 'ab') as log:
            door = subprocess.Popen(command, cwd=self.folder, pass_fds=pass_fds, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, start_new_session=True)
        call['started'], call['pid'] = time.monotonic(), door.pid
        return door

    def _drop_file(self, handle):
        drop = os.path.join(self.folder, 'DOOR32.SYS')
        with open(drop, 'wb') as f:
            f.write(door32(handle))
        return drop

    def _handed_over(self, line, call):
        door = self._start(call, self.door_command(self._drop_file(line.fileno())), (line.fileno(),))
        line.close()
        call['status'] = door.wait()
        call['ended'] = time.monotonic()

    def _connected(self, line, call):
        door_side = socket.socket()
        door_side.bind(('127.0.0.1', 0))
        door_side.listen(1)
        # Echo, characters at once and 8 bits each way, as a board asks for them.
        line.sendall(bytes([IAC, WILL, 1, IAC, WILL, 3, IAC, WILL, 0, IAC, DO, 0, IAC, DO, 3]))
        door = self._start(call, self.door_command(self._drop_file(-1), door_side.getsockname()[1]))
        door_side.settimeout(10)
        try:
            conn, _ = door_side.accept()
        except OSError:
            conn = None
        door_side.close()
        if conn is not None:
            threading.Thread(target=self._to_caller, args=(conn, line), daemon=True).start()
            decoder = TelnetData()
            while True:
                try:
                    data = line.recv(4096)
                except OSError:
                    data = b''
                if not data:
                    break
                try:
                    conn.sendall(decoder.feed(data))
                except OSError:
                    break
            # shutdown, not close alone: the thread reading it would hold the close back.
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
        call['status'] = door.wait()
        call['ended'] = time.monotonic()
        line.close()

    @staticmethod
    def _to_caller(conn, line):
        while True:
            try:
                data = conn.recv(4096)
                if not data:
                    break
                line.sendall(data.replace(b'\xff', b'\xff\xff'))
            except OSError:
                break
        try:
            line.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def ended(self):
        """The first call's door status, once it has ended."""
        return self.calls[0]['status'] if self.calls and 'ended' in self.calls[0] else None

    def close(self):
        self.listener.close()
        for call in self.calls:
            if 'ended' not in call and 'pid' in call:
                try:
                    os.killpg(call['pid'], 9)
                except ProcessLookupError:
                    pass
