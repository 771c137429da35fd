#!/usr/bin/python3
"""The inbox watcher of contrib/mail with a sendmail of the test's own that keeps each mail:
applications with hostile handles and names, mailed one mail each with the right headers and
the text in UTF-8; appends mailed alone; the whole applications of a torn file mailed, its torn
end and foreign files never; a refused mail or a torn end kept for the next look, nothing lost;
and the watching mode noticing a new file at once, also under a stream of changes, and taking
its inotifywait along when stopped.

Usage: mailer_test.py --program DRAVAPP --mailer DRAVAPP-MAILER
"""

import argparse
import email
import email.policy
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

# The PC's glyphs of the control codes 01h-1Fh, and 7Fh; 00h is shown as a space.
CONTROL_GLYPHS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
                 "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
SEPARATOR = b"\r\n\r\n"

FAKE_SENDMAIL = r"""#!/bin/sh
# Keeps each mail whole in the capture folder; refuses for now while the folder holds "refuse",
# and for good a mail that holds "refuse-me". While the folder holds "break-state", the mail
# taken puts a folder in the place of the mailer's state file; while it holds "tear-state", the
# mailer may write its files only 20 bytes past the state file's end, until the next mail.
capture=%(capture)s
if [ -e "$capture/mend-state" ]; then
  rm -f "$capture/mend-state"; prlimit --pid "$PPID" --fsize=unlimited; prlimit --pid $$ --fsize=unlimited
fi
printf '%%s\n' "$*" >>"$capture/arguments"
[ -e "$capture/refuse" ] && { echo "mail system down" >&2; exit 75; }
file=$(mktemp "$capture/.mail.XXXXXX") && cat >"$file" || exit 75
if grep -q "refuse-me" "$file"; then rm -f "$file"; echo "no such user here" >&2; exit 67; fi
if [ -e "$capture/break-state" ]; then rm -f "$capture/break-state" %(state)s; mkdir %(state)s; fi
if [ -e "$capture/tear-state" ]; then
  rm -f "$capture/tear-state"; : >"$capture/mend-state"
  prlimit --pid "$PPID" --fsize=$(($(stat -c %%s %(state)s) + 20)):unlimited
fi
mv "$file" "$file.eml"
"""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def glyphs(cp437):
    """Code page 437 bytes as the PC shows them."""
    return "".join(" " if b == 0 else CONTROL_GLYPHS[b - 1] if b < 0x20 else "\u2302" if b == 0x7f
                   else bytes([b]).decode("cp437") for b in cp437)


def text_of(cp437):
    """A file's text as the mail is to carry it: CR LF as line ends, every other byte its glyph."""
    return "\n".join(glyphs(line) for line in cp437.split(b"\r\n"))


def mails(capture):
    found = []
    for name in sorted(os.listdir(capture)):
        if name.endswith(".eml"):
            with open(os.path.join(capture, name), "rb") as f:
                found.append(email.message_from_binary_file(f, policy=email.policy.default))
    return found


def clear(capture):
    for name in os.listdir(capture):
        os.remove(os.path.join(capture, name))


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return None


def alive(pid):
    """Running (not a zombie waiting for its parent)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def message_ids(capture):
    return sorted(str(m["Message-ID"]) for m in mails(capture))


def known_by_text(root, mailer, inbox, capture, with_handle):
    """Applications known by their text, whatever their file's name; a mail refused for good
    holds back nothing else; a state that cannot be kept, or is not the mailer's, is no crash."""
    state = os.path.join(root, "mailed.json")
    shutil.rmtree(inbox)
    os.makedirs(inbox)
    clear(capture)

    def once():
        return subprocess.run(mailer + ["--once"], capture_output=True, text=True, cwd=root, timeout=60)

    def subjects():
        return sorted(str(m["Subject"]) for m in mails(capture))

    with open(os.path.join(inbox, "first.APP"), "wb") as f:
        f.write(with_handle(b"first"))
    done = once()
    first_id = message_ids(capture)
    check(done.returncode == 0 and len(first_id) == 1, "the first application: %s %r" % (done.stderr, first_id))

    # Renamed, it is the same application; collected and replaced under the same name between
    # two looks, the new one is mailed.
    clear(capture)
    os.rename(os.path.join(inbox, "first.APP"), os.path.join(inbox, "renamed.APP"))
    done = once()
    check(mails(capture) == [], "a renamed file was mailed again: %r" % subjects())
    os.remove(os.path.join(inbox, "renamed.APP"))
    with open(os.path.join(inbox, "renamed.APP"), "wb") as f:
        f.write(with_handle(b"replacing"))
    done = once()
    check(subjects() == ["dravapp application: replacing (vga)"], "a file replaced under its name: %r" % subjects())

    # A mail sendmail refuses for good is logged once, and the one after it in the file goes.
    clear(capture)
    with open(os.path.join(inbox, "twice.APP"), "wb") as f:
        f.write(with_handle(b"refuse-me") + SEPARATOR + with_handle(b"after the refused"))
    done = once()
    check(done.returncode == 1, "a mail refused for good: exit status %d" % done.returncode)
    check(done.stderr.count("refused the mail (exit status 67): no such user here") == 1, "refused for good: " + done.stderr)
    check(subjects() == ["dravapp application: after the refused (vga)"], "after a refused mail: %r" % subjects())
    os.remove(os.path.join(inbox, "twice.APP"))

    os.remove(os.path.join(inbox, "renamed.APP"))

    # The state file made impossible to write while the mailer mails: each mail still goes, it
    # says so, and after a restart the mails sent again carry the same Message-ID.
    clear(capture)
    for handle in (b"kept one", b"kept two"):
        with open(os.path.join(inbox, handle.decode() + ".APP"), "wb") as f:
            f.write(with_handle(handle))
    open(os.path.join(capture, "break-state"), "w").close()
    done = once()
    check("Traceback" not in done.stderr and "cannot keep the state file" in done.stderr,
          "a state that cannot be kept mid-run: " + done.stderr)
    check(subjects() == ["dravapp application: kept one (vga)", "dravapp application: kept two (vga)"],
          "mailed while the state could not be kept: %r" % subjects())
    sent_ids = message_ids(capture)
    os.rmdir(state)
    clear(capture)
    done = once()
    check(done.returncode == 0 and message_ids(capture) == sent_ids,
          "mailed again after a restart: %r, not %r; %s" % (message_ids(capture), sent_ids, done.stderr))
    clear(capture)
    done = once()
    check(mails(capture) == [], "mailed a third time")

    # A line of the state cut part way (no room for all of it): the next mail's line goes into a
    # state written afresh, not after the cut one, so a restart reads the state and mails none again.
    clear(capture)
    for handle in (b"line one", b"line two", b"line three"):
        with open(os.path.join(inbox, handle.decode() + ".APP"), "wb") as f:
            f.write(with_handle(handle))
    open(os.path.join(capture, "tear-state"), "w").close()
    done = once()
    check("cannot keep the state file" in done.stderr and len(mails(capture)) == 3,
          "a state line cut part way: %d mails; %s" % (len(mails(capture)), done.stderr))
    clear(capture)
    done = once()
    check(done.returncode == 0 and mails(capture) == [],
          "after a state line cut part way: status %d, %r; %s" % (done.returncode, subjects(), done.stderr))

    # The earlier mailer's state (per file: how many mailed, the first one's fingerprint) is
    # taken over; a state of another shape is refused in one line.
    clear(capture)
    os.remove(state)
    shutil.rmtree(inbox)
    os.makedirs(inbox)
    older = with_handle(b"older")
    with open(os.path.join(inbox, "older.APP"), "wb") as f:
        f.write(older + SEPARATOR + with_handle(b"newer"))
    text = text_of(older).replace("\n", "\r\n")
    with open(state, "w") as f:
        json.dump({"older.APP": {"first": hashlib.sha256(text.encode()).hexdigest(), "sent": 1}}, f)
    done = once()
    check(subjects() == ["dravapp application: newer (vga)"], "from the earlier state: %r; %s" % (subjects(), done.stderr))
    # A count below 0 would take all but the last few of a file for mailed; JSON nested too deep
    # for the parser is no traceback either.
    for wrong in ("[1, 2]", '{"a.APP": 3}', '{"dravapp-mailer-state": 2}\n{"mailed": 3}\n', "\x00\xff",
                  '{"older.APP": {"first": "%s", "sent": -1}}' % hashlib.sha256(text.encode()).hexdigest(),
                  '{"older.APP": {"first": "%s", "sent": true}}' % hashlib.sha256(text.encode()).hexdigest(),
                  "[" * 100000, '{"dravapp-mailer-state": 2}\n' + "[" * 100000 + "\n"):
        with open(state, "w") as f:
            f.write(wrong)
        done = once()
        said = done.stderr.strip().splitlines()
        check(done.returncode != 0 and len(said) == 1 and "is not this mailer's" in said[0] and "Traceback" not in done.stderr,
              "a state of the wrong shape %r: status %d: %s" % (wrong, done.returncode, done.stderr))
    os.remove(state)
    shutil.rmtree(inbox)
    os.makedirs(inbox)
    clear(capture)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--mailer", required=True)
    parser.add_argument("--reference", required=True, help="an application as the program writes it")
    args = parser.parse_args()
    args.program, args.mailer = os.path.realpath(args.program), os.path.realpath(args.mailer)

    root = tempfile.mkdtemp(prefix="dravapp-mailer-")
    try:
        inbox = os.path.join(root, "in box")
        capture = os.path.join(root, "capture")
        os.makedirs(inbox)
        os.makedirs(capture)
        sendmail = os.path.join(root, "send mail")
        with open(sendmail, "w") as f:
            f.write(FAKE_SENDMAIL % {"capture": "'" + capture + "'", "state": "'" + os.path.join(root, "mailed.json") + "'"})
        os.chmod(sendmail, 0o755)
        state = os.path.join(root, "mailed.json")
        mailer = [sys.executable, args.mailer, "--to", "group@example.org", "--from", "apply@example.org",
                  "--inbox", inbox, "--state", state, "--dravapp", args.program, "--sendmail", sendmail]

        reference = open(args.reference, "rb").read()
        start = reference.index(b" - handle: ") + len(b" - handle: ")
        end = reference.index(b"\r\n", start)

        def with_handle(handle):
            return reference[:start] + handle + reference[end:]

        # Handles a shell, a terminal or a mail header would take for something else.
        handles = {
            "$(touch pwned).APP": b"$(touch pwned)`touch pwned`;touch pwned",
            "-oi -t.APP": b"-f evil@example.org",
            ".hidden.APP": b"'\"\\ \x1b]0;x\x07\x1b[2J\x9b",
            "new\nline.APP": b"Subject: x\r\nBcc: evil@example.org",
            "K\u00f6nig.APP": b"K\x94nig \x81ber =?utf-8?q?evil?=",
        }
        for name, handle in handles.items():
            with open(os.path.join(inbox, name), "wb") as f:
                f.write(with_handle(handle))
        with open(os.path.join(inbox, "torn.APP"), "wb") as f:
            f.write(reference[:-10])
        # One whole application, then the start of a second one.
        with open(os.path.join(inbox, "half.APP"), "wb") as f:
            f.write(with_handle(b"whole one") + SEPARATOR + with_handle(b"torn second")[:300])
        with open(os.path.join(inbox, "notes.txt"), "wb") as f:
            f.write(b"not an application\r\n")

        # Sendmail refusing: logged, nothing lost, nothing counted as mailed.
        open(os.path.join(capture, "refuse"), "w").close()
        done = subprocess.run(mailer + ["--once"], capture_output=True, text=True, cwd=root, timeout=60)
        check(done.returncode == 1, "a refused mail: exit status %d" % done.returncode)
        check("refused the mail (exit status 75): mail system down" in done.stderr, "a refused mail: " + done.stderr)
        check("not mailed: torn.APP is torn" in done.stderr, "the torn file is not named: " + done.stderr)
        check("not mailed: the torn end of half.APP (from byte %d)" % (len(with_handle(b"whole one")) + 4)
              in done.stderr, "the torn end is not named: " + done.stderr)
        check(mails(capture) == [], "a mail was kept although sendmail refused")
        clear(capture)

        # Everything whole mailed; the torn ends keep the status at 1 (something still waits).
        done = subprocess.run(mailer + ["--once"], capture_output=True, text=True, cwd=root, timeout=60)
        check(done.returncode == 1 and "refused" not in done.stderr,
              "mailing with torn ends: exit status %d: %s" % (done.returncode, done.stderr))
        check(done.stderr.count("the torn end of half.APP") == 1, "the torn end is named more than once: " + done.stderr)
        got = mails(capture)
        check(len(got) == len(handles) + 1, "%d mails for %d applications" % (len(got), len(handles) + 1))
        arguments = open(os.path.join(capture, "arguments")).read().splitlines() if got else []
        check(set(arguments) == {"-oi -t"}, "sendmail's arguments: %r" % arguments)
        subjects = {}
        for mail in got:
            check(mail["To"] == "group@example.org" and mail["From"] == "apply@example.org", "addresses: " + str(mail))
            check(mail["Bcc"] is None and mail["Cc"] is None, "a recipient came from a handle")
            check(mail.get_content_type() == "text/plain" and mail.get_content_charset() == "utf-8",
                  "content type " + str(mail["Content-Type"]))
            check(mail["Content-Transfer-Encoding"] == "quoted-printable", "transfer encoding")
            raw = mail.as_bytes()
            check(all(b < 0x80 for b in raw), "a mail is not 7-bit")
            subjects[str(mail["Subject"])] = mail.get_content()
        for name, handle in list(handles.items()) + [("half.APP", b"whole one")]:
            subject = "dravapp application: %s (vga)" % glyphs(handle)
            check(subject in subjects, "no mail with the subject %r; got %r" % (subject, list(subjects)))
            body = subjects.get(subject, "")
            check(body == text_of(with_handle(handle)), "the body of %r is not the file's text" % name)
        check(not os.path.exists(os.path.join(root, "pwned")) and not os.path.exists(os.path.join(inbox, "pwned")),
              "a handle was run as a command")
        check(sorted(os.listdir(inbox)) == sorted(list(handles) + ["torn.APP", "half.APP", "notes.txt"]), "the inbox changed")

        # Looking again mails nothing; an append is mailed alone.
        clear(capture)
        with open(os.path.join(inbox, "-oi -t.APP"), "ab") as f:
            f.write(SEPARATOR + with_handle(b"second"))
        done = subprocess.run(mailer + ["--once"], capture_output=True, text=True, cwd=root, timeout=60)
        got = mails(capture)
        check(len(got) == 1, "%d mails after one append" % len(got))
        if got:
            check(str(got[0]["Subject"]) == "dravapp application: second (vga)", "the append's subject")
            check(got[0].get_content() == text_of(with_handle(b"second")), "the append's body")

        # Watching: a new file, and a torn one made whole, are mailed as they come, with no look
        # but those the changes bring (the retry is longer than the test): a file that comes
        # while the watcher starts is not missed.
        clear(capture)
        log = open(os.path.join(root, "watching.log"), "w+")
        watching = subprocess.Popen(mailer + ["--retry", "600"], stderr=log, text=True, cwd=root)
        flooding = threading.Event()
        try:
            temporary = os.path.join(root, "new.tmp")
            with open(temporary, "wb") as f:
                f.write(with_handle(b"newcomer"))
            os.rename(temporary, os.path.join(inbox, "newcomer.APP"))
            with open(os.path.join(inbox, "torn.APP"), "ab") as f:
                f.write(reference[-10:])
            deadline = time.monotonic() + 30
            while len(mails(capture)) < 2 and time.monotonic() < deadline:
                time.sleep(0.05)
            check(sorted(str(m["Subject"]) for m in mails(capture)) ==
                  ["dravapp application: Lord Nikk\u00e9 (vga)", "dravapp application: newcomer (vga)"],
                  "watching: %r" % [str(m["Subject"]) for m in mails(capture)])

            # A stream of changes that never pauses holds no mail back.
            def flood():
                while not flooding.is_set():
                    open(os.path.join(inbox, "flood.txt"), "ab").close()
                    time.sleep(0.02)
            flooder = threading.Thread(target=flood)
            flooder.start()
            clear(capture)
            with open(temporary, "wb") as f:
                f.write(with_handle(b"in the flood"))
            os.rename(temporary, os.path.join(inbox, "flood.APP"))
            deadline = time.monotonic() + 30
            while not mails(capture) and time.monotonic() < deadline:
                time.sleep(0.05)
            flooding.set()
            flooder.join()
            check([str(m["Subject"]) for m in mails(capture)] == ["dravapp application: in the flood (vga)"],
                  "under a stream of changes: %r" % [str(m["Subject"]) for m in mails(capture)])

            # Stopped, it takes its inotifywait along.
            children = [int(pid) for pid in os.listdir("/proc") if pid.isdigit() and parent_of(int(pid)) == watching.pid]
            check(children != [], "no inotifywait under the watcher")
            watching.terminate()
            check(watching.wait(timeout=30) == -15, "stopped: exit status %s" % watching.returncode)
            deadline = time.monotonic() + 30
            while any(alive(pid) for pid in children) and time.monotonic() < deadline:
                time.sleep(0.05)
            check(not any(alive(pid) for pid in children), "inotifywait left running after the watcher ended")
            log.seek(0)
            said = log.read()
            check(said.count("the torn end of half.APP") == 1, "watching names the torn end %d times: %s" %
                  (said.count("the torn end of half.APP"), said))
        finally:
            flooding.set()
            if watching.poll() is None:
                watching.terminate()
                watching.wait(timeout=30)
        known_by_text(root, mailer, inbox, capture, with_handle)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
