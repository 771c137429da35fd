"""The rig itself, with the kit's stand-in door: a caller in SyncTERM logs in to ENiGMA over
telnet on 127.0.0.1 and is sent straight to the door, which draws its CP437 picture; the
caller's screen shows it as ansilove draws the door's bytes, the drop file is ENiGMA's
DOOR32.SYS, and the caller's key reaches the door.
  python3 test_door_journey.py KIT_DIR CACHE_DIR"""
import os
import subprocess
import sys

import rig


def main():
    kit = rig.Kit(*sys.argv[1:3])
    kit.need()
    work = rig.Work()
    try:
        run(kit, work)
    finally:
        work.close()


def run(kit, work):
    door = [kit.script('test-door'), '{dropFilePath}', '{node}', '{userAreaDir}']
    board = rig.Enigma(kit, work, 'stdio', door)
    # The door's picture as SyncTERM would draw its bytes (the door run here with nothing to
    # show), without the clearing it ends with.
    drawn = subprocess.run([sys.executable, door[0], '', '', ''], stdin=subprocess.DEVNULL,
                           env=dict(os.environ, TEST_DOOR_WAIT='0'), capture_output=True, check=True).stdout
    want = rig.page_picture(kit, work, 'test-door', rig.ansi_cells(drawn[:drawn.rindex(b'\x1b[0m\x1b[2J')]))
    caller = rig.Caller(kit, work, rig.Display(work), board.url)
    rig.log_in(caller)
    # The box, its shades and its title, and the prompt on the last row.
    caller.wait_for(want, 'the door picture', rows=list(range(1, 10)) + [25])
    area = board.user_area()
    note = open(os.path.join(area, 'test-door.txt')).read()
    if 'door32.sys' not in note:
        raise rig.Failure('the door was not given its drop file: %s' % note)
    caller.type('q')
    rig.poll('the door never got the key', lambda: "key: b'q'" in open(os.path.join(area, 'test-door.txt')).read())
    exited = rig.poll('ENiGMA never saw the door end', lambda: board.door_records('Door exited'))
    if exited[0].get('exitCode') != 0:
        raise rig.Failure('the door ended with %s' % exited[0])


rig.run_journey(main)
