"""A board of the test's own, as Synchronet runs a native door: it takes a caller's telnet call
on a free port of 127.0.0.1 and starts the door for it with a DOOR32.SYS whose line 2 is the
call's socket, inherited by the door, which speaks telnet on it. The board keeps no copy of
the socket: the line is the door's alone, and the door ends when the caller hangs up.
Each call's door start, exit and status are kept, with times (time.monotonic).
"""
import os
import socket
import subprocess
import threading
import time


def door32(handle, minutes=546, alias='tester'):
    """A DOOR32.SYS as Synchronet writes one for a telnet caller: CP437, CR LF."""
    lines = ['2', str(handle), '115200', 'Own Test Board 1.0', '1', 'Test Caller', alias, '100',
             str(minutes), '1', '1']
    return ('\r\n'.join(lines) + '\r\n').encode('cp437')


class OwnBoard:
    def __init__(self, folder, door_command, log=None):
        """door_command(dropfile) gives the door's command line; it runs in `folder`."""
        self.folder, self.door_command = folder, door_command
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
            drop = os.path.join(self.folder, 'DOOR32.SYS')
            with open(drop, 'wb') as f:
                f.write(door32(line.fileno()))
            with open(self.log, 'ab') as log:
                door = subprocess.Popen(self.door_command(drop), cwd=self.folder, pass_fds=(line.fileno(),),
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
            call['started'], call['pid'] = time.monotonic(), door.pid
            line.close()
            call['status'] = door.wait()
            call['ended'] = time.monotonic()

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
