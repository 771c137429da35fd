"""A caller in SyncTERM reaches `dravapp --door` through a bulletin board over telnet on
127.0.0.1, and the caller's screen is compared, cell by cell, with the program's own picture of
the same page (dravapp_screenshots, drawn in SyncTERM's font):
  enigma_stdio   ENiGMA½ runs the door on a pty (io: stdio): the title rises, the menu; the
                 ansi artist form filled in as far as the program's picture of it; the rest of
                 the form, the key prompt, the title again, Escape: the closing screen, and
                 the door ends by itself (exit 0). The file in ENiGMA's user area is byte for
                 byte the one the same keys give the program in tmux.
  enigma_socket  ENiGMA½ runs the door with --door-connect {srvPort} (io: socket): the menu,
                 Escape, the closing screen, exit 0. While the door runs SyncTERM shows the
                 PC's palette (170 and 85, pinned by the door), and its own again after (its
                 6-bit DAC values, 168 and 84), when the board draws its next page.
  enigma_hangup  the caller hangs up at the menu: ENiGMA sends the door SIGHUP, and the door
                 ends by itself.
  own_socket     a board of the test's own hands the door the call's socket in DOOR32.SYS
                 line 2 (Synchronet's native doors): the menu, then the caller hangs up in a
                 half-filled form; the door ends by itself, and no file is written.
  own_connect    a board of the test's own as ENiGMA's io: socket: the door connects to it
                 (--door-connect PORT), the board carries the call's bytes: the title's rise,
                 the menu, the form filled as pictured; the caller hangs up, the board closes
                 the door's connection, the door ends by itself, no file.
  own_keys       on the first board, a form filled with SyncTERM's own editing keys (Home, End,
                 Delete as 0x7F, Backspace as 0x08, Insert, Ctrl-Y to empty a field): the file
                 is the one the same edits give in tmux, with Alt+D for Ctrl-Y.
  python3 door_journey.py KIT_DIR CACHE_DIR DRAVAPP DRAVAPP_SCREENSHOTS CASE
"""
import os
import signal
import subprocess
import sys
import time

import rig
from own_board import OwnBoard

# The ansi artist form as dravapp_screenshots' picture of it shows it: six answers and the
# seventh typed in part.
FORM_SO_FAR = ['Lord Nikke', 'Nikke', '6', 'Mirage Arts, Bluefire', 'none', 'TheDraw']
SEVENTH_SO_FAR = 'the Grey Ow'
# The rest: the seventh's end, the six abbreviations and the address.
FORM_REST = ['l', 'dt', 'sc', 'av', 'acid', 'ice', 'fire', 'nikke@example.org']
FILE = 'Lord Nik.APP'
# Edits with the keys a bulletin-board terminal sends, each as SyncTERM's key-script lines and
# as tmux's keys for the same edit: "Lord Nikke" made "WXrd Nikk" (a letter typed before Insert
# and one after, so that the file shows the switch whichever way the field starts), "junk"
# emptied for "Nils".
EDITS = [
    (['type:Lord Nikke', 'Home', 'Delete', 'End', 'BackSpace', 'Home', 'type:W', 'Insert', 'type:X', 'Return'],
     [['-l', 'Lord Nikke'], ['Home'], ['DC'], ['End'], ['BSpace'], ['Home'], ['-l', 'W'], ['IC'], ['-l', 'X'],
      ['Enter']]),
    (['type:junk', 'ctrl+y', 'type:Nils', 'Return'], [['-l', 'junk'], ['M-d'], ['-l', 'Nils'], ['Enter']]),
]
EDITED_REST = ['7 years', 'ACiD, iCE', 'none', 'PabloDraw', 'Somebody', 'a', 'b', 'c', 'd', 'e', 'f',
               'nils@example.org']
EDITED_FILE = 'WXrd Nik.APP'
# The levels of the PC's palette that SyncTERM's own (0, 84, 168, 252 and 255) has not.
PC_LEVELS = {85, 170}
MENU_STATUS = '.: apply for dravlens tovask as an ansi artist :.'


def main():
    kit_dir, cache, program, screenshots, case = sys.argv[1:6]
    kit = rig.Kit(kit_dir, cache)
    kit.need()
    help_text = subprocess.run([program, '--help'], capture_output=True, text=True).stdout
    if '--door' not in help_text:
        print('SKIP: %s has no --door (the door host is not built in)' % program, file=sys.stderr)
        sys.exit(rig.SKIP)
    work = rig.Work()
    try:
        Journey(kit, work, os.path.realpath(program), os.path.realpath(screenshots)).run(case)
    finally:
        work.close()


class Journey:
    def __init__(self, kit, work, program, screenshots):
        self.kit, self.work, self.program = kit, work, program
        pages = work.path('pages')
        os.makedirs(pages)
        subprocess.run([screenshots, pages], cwd=pages, check=True, stdout=subprocess.DEVNULL)
        self.page = {}
        for name in ('title', 'ansi_artist_form', 'closing'):
            cells = open(os.path.join(pages, name + '.bin'), 'rb').read()
            self.page[name] = rig.page_picture(kit, work, name, cells)
        self.reveal = [rig.page_picture(kit, work, frame[:-6], open(os.path.join(pages, frame), 'rb').read())
                       for frame in sorted(os.listdir(pages)) if frame.endswith('.frame')]

    def run(self, case):
        getattr(self, case)()

    def call(self, url):
        self.caller = rig.Caller(self.kit, self.work, rig.Display(self.work), url, wait=0)
        return self.caller

    # What the caller sees

    def see_title_rise(self):
        """A screen of the rising title (a step of the program's own reveal: the menu is its
        last frame, after the hold), then the menu."""
        risen = []

        def menu():
            shot = self.caller.shot('latest.ppm')
            if not rig.screens.cells_differing(shot, self.page['title']):
                return True
            for i, frame in enumerate(self.reveal[:-1]):
                if not rig.screens.cells_differing(shot, frame):
                    risen.append(i)
            return False
        rig.poll('the menu never showed as the program draws it (frames of the rise seen: %s)' % risen, menu,
                 every=0.02)
        if not risen:
            raise rig.Failure('the menu came with no frame of the title rising before it')

    def see(self, page, what, cursor=False):
        """Waits for the page on the caller's screen; returns the screenshot."""
        return self.caller.wait_for(self.page[page], what, allowed=1 if cursor else 0)[0]

    def answer(self, *answers):
        for text in answers:
            self.caller.type(text)
            self.caller.keys('Return')

    def fill_form_as_pictured(self):
        self.caller.keys('Return')
        self.answer(*FORM_SO_FAR)
        self.caller.type(SEVENTH_SO_FAR)
        # The cursor stands in the field: its cell may show it or not.
        self.see('ansi_artist_form', 'the filled form', cursor=True)

    # The cases

    def enigma_stdio(self):
        board = rig.Enigma(self.kit, self.work, 'stdio',
                           [self.program, '--door', '{dropFilePath}', '--folder', '{userAreaDir}'])
        rig.log_in(self.call(board.url))
        self.see_title_rise()
        self.fill_form_as_pictured()
        self.answer(*FORM_REST)
        self.caller.keys('sleep:1', 'space')
        self.see('title', 'the menu after the application')
        self.caller.keys('Escape')
        self.see('closing', 'the closing screen')
        exited = rig.poll('the door never ended', lambda: board.door_records('Door exited'))[0]
        if (exited.get('exitCode'), exited.get('signal')) != (0, 0):
            raise rig.Failure('the door ended with exit code %s, signal %s' % (exited.get('exitCode'), exited.get('signal')))
        answers = FORM_SO_FAR + [SEVENTH_SO_FAR + FORM_REST[0]] + FORM_REST[1:]
        self.expect_file_as_in_tmux(board.user_area(), FILE, [step for text in answers for step in (['-l', text], ['Enter'])])

    def expect_file_as_in_tmux(self, folder, name, tmux_keys):
        got = os.path.join(folder, name)
        want = self.file_in_tmux(name, tmux_keys)
        if not os.path.exists(got):
            raise rig.Failure('no %s in the folder: %s' % (name, os.listdir(folder)))
        if open(got, 'rb').read() != open(want, 'rb').read():
            raise rig.Failure('the file through the board differs from the one in tmux: cmp %s %s' % (got, want))

    def enigma_socket(self):
        board = rig.Enigma(self.kit, self.work, 'socket',
                           [self.program, '--door', '{dropFilePath}', '--door-connect', '{srvPort}',
                            '--folder', '{userAreaDir}'])
        rig.log_in(self.call(board.url))
        menu = self.see('title', 'the menu')
        if not PC_LEVELS & set(menu.rgb):
            raise rig.Failure("the menu is not in the PC's palette (levels seen: %s)" % sorted(set(menu.rgb)))
        self.caller.keys('Escape')
        self.see('closing', 'the closing screen')
        exited = rig.poll('the door never ended', lambda: board.door_records('Door exited'))[0]
        # ENiGMA sends the door SIGHUP as soon as the door's connection ends, which the door's
        # own exit may come after (a slow exit: the sanitizers' leak check): it is ignored.
        if (exited.get('exitCode'), exited.get('signal')) != (0, 0):
            raise rig.Failure('the door ended with exit code %s, signal %s' % (exited.get('exitCode'), exited.get('signal')))
        board_page = rig.poll('the board never drew its page after the door', lambda: self.board_page_after())
        if PC_LEVELS & set(board_page.rgb):
            raise rig.Failure("the door left the PC's palette in SyncTERM (levels seen: %s)" % sorted(set(board_page.rgb)))

    def board_page_after(self):
        """The caller's screen once the board has drawn over most of the closing screen."""
        shot = self.caller.shot('latest.ppm')
        return shot if len(rig.screens.cells_differing(shot, self.page['closing'])) > 200 else None

    def enigma_hangup(self):
        board = rig.Enigma(self.kit, self.work, 'stdio',
                           [self.program, '--door', '{dropFilePath}', '--folder', '{userAreaDir}'])
        rig.log_in(self.call(board.url))
        self.see('title', 'the menu')
        self.caller.hang_up()
        exited = rig.poll('the door never ended after the caller hung up',
                          lambda: board.door_records('Door exited'))[0]
        # ENiGMA sends SIGHUP and nothing after it: the door ended of itself, by the signal.
        if exited.get('signal') not in (0, signal.SIGHUP):
            raise rig.Failure('the door ended by signal %s' % exited.get('signal'))

    def own_socket(self):
        folder = self.work.path('inbox')
        os.makedirs(folder)
        board = OwnBoard(self.work.dir, lambda drop: [self.program, '--door', drop, '--folder', folder])
        self.work.stops.append(board.close)
        self.call(board.url)
        self.see_title_rise()
        self.caller.keys('Return')
        self.answer(*FORM_SO_FAR[:3])
        self.caller.hang_up()
        rig.poll('the door never ended after the caller hung up', lambda: board.ended() is not None)
        status = board.ended()
        if status not in (0, -signal.SIGHUP):
            raise rig.Failure('the door ended with status %s' % status)
        if os.listdir(folder):
            raise rig.Failure('a half-filled form was saved: %s' % os.listdir(folder))

    def own_connect(self):
        folder = self.work.path('inbox')
        os.makedirs(folder)
        board = OwnBoard(self.work.dir, lambda drop, port: [self.program, '--door', drop, '--door-connect', str(port),
                                                            '--folder', folder], connect=True)
        self.work.stops.append(board.close)
        self.call(board.url)
        self.see_title_rise()
        self.fill_form_as_pictured()
        self.caller.hang_up()
        rig.poll('the door never ended after the caller hung up', lambda: board.ended() is not None)
        if board.ended() not in (0, -signal.SIGHUP):
            raise rig.Failure('the door ended with status %s' % board.ended())
        if os.listdir(folder):
            raise rig.Failure('a half-filled form was saved: %s' % os.listdir(folder))

    def own_keys(self):
        folder = self.work.path('inbox')
        os.makedirs(folder)
        board = OwnBoard(self.work.dir, lambda drop: [self.program, '--door', drop, '--folder', folder])
        self.work.stops.append(board.close)
        self.call(board.url)
        self.see('title', 'the menu')
        self.caller.keys('Return')
        for syncterm_keys, _ in EDITS:
            self.caller.keys(*syncterm_keys)
        self.answer(*EDITED_REST)
        rig.poll('the application was never written', lambda: os.path.exists(os.path.join(folder, EDITED_FILE)))
        self.caller.keys('sleep:1', 'space')
        self.see('title', 'the menu after the application')
        self.caller.keys('Escape')
        rig.poll('the door never ended', lambda: board.ended() is not None)
        if board.ended() != 0:
            raise rig.Failure('the door ended with status %s' % board.ended())
        tmux_keys = [step for _, keys in EDITS for step in keys]
        tmux_keys += [step for text in EDITED_REST for step in (['-l', text], ['Enter'])]
        self.expect_file_as_in_tmux(folder, EDITED_FILE, tmux_keys)

    # The reference

    def file_in_tmux(self, name, keys):
        """The file the same keys (tmux send-keys arguments, in the ansi artist form) give the
        program in an 80x25 tmux pane."""
        folder = self.work.path('tmux')
        os.makedirs(folder)
        socket_name = 'dravapp-bbs-%d' % os.getpid()

        def tmux(*args):
            return subprocess.run(['tmux', '-L', socket_name, '-f', '/dev/null'] + list(args),
                                  capture_output=True, text=True)
        self.work.stops.append(lambda: tmux('kill-server'))
        tmux('new-session', '-d', '-x', '80', '-y', '25', '-s', 'ref',
             'cd "%s" && TERM=tmux-256color LC_ALL=C.UTF-8 exec "%s"' % (folder, self.program))

        def shows(text):
            return lambda: text in tmux('capture-pane', '-p', '-t', 'ref').stdout
        rig.poll('tmux: the menu never showed', shows(MENU_STATUS))
        tmux('send-keys', '-t', 'ref', 'Enter')
        rig.poll('tmux: the form never showed', shows("ANSI ARTIST APPLICATION FORM"))
        for key in keys:
            tmux('send-keys', '-t', 'ref', *key)
        path = os.path.join(folder, name)
        rig.poll('tmux: the application was never written', lambda: os.path.exists(path) and shows('a key')())
        tmux('send-keys', '-t', 'ref', 'Space')
        rig.poll('tmux: the menu never came back', shows(MENU_STATUS))
        tmux('send-keys', '-t', 'ref', 'Escape')
        rig.poll('tmux: the program never ended', lambda: tmux('has-session', '-t', 'ref').returncode != 0)
        return path


rig.run_journey(main)
