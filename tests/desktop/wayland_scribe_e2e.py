#!/usr/bin/env python3
"""`quorvel --scribe` in a Wayland session (headless sway): the clipboard
through the compositor's data control, checked with wl-paste; a frozen and a
killed compositor.

    tests/desktop/wayland-session python3 tests/desktop/wayland_scribe_e2e.py --quorvel build/quorvel
"""

import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scribe_e2e import Failure, Scribe as X11Scribe, Lines  # noqa: E402

import json  # noqa: E402


class Scribe(X11Scribe):
    """The helper as a host starts it; on Wayland it cannot watch keys yet, so
    it asks for the permission instead of being ready."""

    def __init__(self, binary, extra_env=None):
        env = dict(os.environ, QUORVEL_PLATFORM="native", **(extra_env or {}))
        self.process = subprocess.Popen([binary, "--scribe"], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.events = Lines(self.process.stdout, json.loads)
        self.stderr = Lines(self.process.stderr)
        self.events.wait(lambda e: e.get("event") in ("ready", "permission_missing"), 20, "ready or permission_missing")


def paste(mime=None):
    args = ["wl-paste", "--no-newline"] + (["--type", mime] if mime else [])
    return subprocess.run(args, capture_output=True, timeout=10).stdout


def types():
    return subprocess.run(["wl-paste", "--list-types"], capture_output=True, text=True, timeout=10).stdout.split("\n")


def focused_title():
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, check=True).stdout)
    stack = [tree]
    while stack:
        node = stack.pop()
        if node.get("focused") and node.get("pid"):
            return node.get("name")
        stack += node.get("nodes", []) + node.get("floating_nodes", [])
    return None


def sway_pid():
    return int(subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "sway"], capture_output=True, text=True,
                              check=True).stdout.split()[0])


def set_clipboard(scribe, text):
    scribe.send(cmd="set_clipboard", text=text)
    reply = scribe.reply("clipboard_set")
    if reply.get("event") != "clipboard_set":
        raise Failure("set_clipboard: %r" % reply)


def scenario_clipboard(args):
    """Text under every text type, the secret hint, Latin-1 for STRING; taken
    by another client and set again; a megabyte read whole."""
    scribe = Scribe(args.quorvel)
    try:
        text = "héllo → 世界\tand a tab"
        set_clipboard(scribe, text)
        offered = types()
        for needed in ("text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING",
                       "x-kde-passwordManagerHint"):
            if needed not in offered:
                raise Failure("type %s missing from %r" % (needed, offered))
        for mime in ("text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT"):
            got = paste(mime).decode()
            if got != text:
                raise Failure("%s gives %r" % (mime, got))
        if paste("STRING") != "héllo ? ??\tand a tab".encode("latin-1"):
            raise Failure("STRING gives %r" % paste("STRING"))
        if paste("x-kde-passwordManagerHint") != b"secret":
            raise Failure("the password manager hint: %r" % paste("x-kde-passwordManagerHint"))

        subprocess.run(["wl-copy", "someone else"], check=True, timeout=10)
        time.sleep(0.3)
        if paste() != b"someone else":
            raise Failure("another client's clipboard: %r" % paste())
        set_clipboard(scribe, "mine again")
        if paste() != b"mine again":
            raise Failure("set again after another client took it: %r" % paste())

        big = ("0123456789abcdef" * 65536)[:1000000]
        set_clipboard(scribe, big)
        got = paste("text/plain;charset=utf-8")
        if got.decode() != big:
            raise Failure("a megabyte came as %d bytes" % len(got))
        if scribe.process.poll() is not None:
            raise Failure("the helper ended")
    finally:
        scribe.close()


def scenario_keys_unreadable(args):
    """No keyboard device this user may read (the machine has none):
    permission_missing, and one stderr line that says what is missing and
    how to grant it; commands are still answered."""
    scribe = Scribe(args.quorvel)
    try:
        first = scribe.events.all[0]
        if first != {"event": "permission_missing", "permission": "accessibility"}:
            raise Failure("first event %r" % first)
        line = scribe.stderr.wait(lambda l: "Wayland" in l, 5, "the explanation on stderr")
        for needed in ("/dev/input", '"input" group', "log in again"):
            if needed not in line:
                raise Failure("%r not in %r" % (needed, line))
        set_clipboard(scribe, "still answering")
    finally:
        scribe.close()


class TextField:
    """The GTK text field of the X11 tests, as a Wayland client."""

    def __init__(self, title="Quorvel Text Field", env=None):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "text_field_app.py")
        self.process = subprocess.Popen(["/usr/bin/python3", fixture, title],
                                        env=dict(os.environ, GDK_BACKEND="wayland", **(env or {})),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.out = Lines(self.process.stdout)
        self.out.wait(lambda l: l == "ready", 30, "the text field is shown")

    def wait_text(self, text, timeout=5):
        self.out.wait(lambda l: l == "text " + json.dumps(text), timeout, "the field holds %r" % text)

    def close(self):
        self.process.kill()
        self.process.wait(5)


def scenario_paste(args):
    """snapshot names the application in front and its text field (over
    AT-SPI); paste_chord types Control+V through the virtual keyboard (GTK
    pastes), then Return when asked to submit; with another layout, the key
    that types "v" there."""
    for layout, submit in (("us", False), ("dvorak", True)):
        # The seat's keyboard in this session is the idle test keyboard with
        # a private keymap, so the helper types with XKB's defaults.
        field = TextField()
        scribe = Scribe(args.quorvel, {"XKB_DEFAULT_LAYOUT": layout})
        try:
            scribe.send(cmd="snapshot", id=7)
            snap = scribe.reply("snapshot")
            if snap != {"event": "snapshot", "id": 7, "app": "quorvel-text-field", "text_field": True}:
                raise Failure("snapshot: %r" % snap)
            text = "dictated on Wayland (%s)" % layout
            set_clipboard(scribe, text)
            scribe.send(cmd="paste_chord", submit=submit)
            reply = scribe.reply("chord_sent")
            if reply != {"event": "chord_sent"}:
                raise Failure("paste_chord: %r" % reply)
            field.wait_text(text)
            field.out.wait(lambda l: l == "release Control_L", 5, "Control let go")
            if submit:
                field.out.wait(lambda l: l == "press Return", 5, "Return after the paste")
            order = [l for l in field.out.all if l.startswith(("press", "release"))]
            expected = ["press Control_L", "press v", "release v", "release Control_L"]
            if order[:4] != expected:
                raise Failure("keys as the field saw them: %r" % order)
        finally:
            scribe.close()
            field.close()


def scenario_target_brought_back(args):
    """Another window came to the front after the snapshot: paste_chord
    brings the target back (the compositor's toplevel list) and pastes there,
    not into the other window."""
    target = TextField("Dictation target")
    scribe = Scribe(args.quorvel)
    other = None
    try:
        scribe.send(cmd="snapshot", id=1)
        if scribe.reply("snapshot").get("text_field") is not True:
            raise Failure("the target's field is not seen")
        other = TextField("Another window")  # sway puts a new window in front
        if focused_title() != "Another window":
            raise Failure("the other window is not in front: %r" % focused_title())
        set_clipboard(scribe, "back in front")
        scribe.send(cmd="paste_chord", submit=False)
        reply = scribe.reply("chord_sent")
        if reply != {"event": "chord_sent"}:
            raise Failure("paste_chord: %r" % reply)
        target.wait_text("back in front")
        if focused_title() != "Dictation target":
            raise Failure("the target is not in front after the paste: %r" % focused_title())
        if any(l.startswith("text ") for l in other.out.all):
            raise Failure("the other window got %r" % other.out.all)
    finally:
        scribe.close()
        target.close()
        if other:
            other.close()


class FakePortal:
    def __init__(self):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "fake_portal.py")
        self.process = subprocess.Popen(["/usr/bin/python3", fixture], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.out = Lines(self.process.stdout, json.loads)
        self.out.wait(lambda e: e.get("ready"), 10, "the portal is on the bus")

    def tell(self, word):
        self.process.stdin.write((word + "\n").encode())
        self.process.stdin.flush()
        self.out.wait(lambda e: e.get("sent") == word, 5, "the portal did " + word)

    def close(self):
        self.process.kill()
        self.process.wait(5)


def scenario_portal_trigger(args):
    """Where the desktop portal offers global shortcuts: `ready`, the trigger
    bound as a shortcut (a new session for a new trigger), its presses and
    releases reported; a signal from anyone but the portal is ignored; a
    declined binding is said on stderr."""
    portal = FakePortal()
    scribe = None
    try:
        scribe = Scribe(args.quorvel)
        if scribe.events.all[0] != {"event": "ready", "platform": "linux-wayland",
                                    "version": scribe.events.all[0].get("version")}:
            raise Failure("first event %r" % scribe.events.all[0])
        scribe.send(cmd="set_trigger", key="F8")
        bound = portal.out.wait(lambda e: "bind" in e, 5, "the trigger bound")
        if bound["bind"] != ["trigger", "F8"]:
            raise Failure("bound %r" % bound)
        session = bound["session"]
        for word, down in (("press", True), ("release", False)):
            portal.tell(word)
            scribe.events.wait(lambda e: e == {"event": "key", "key": "F8", "down": down}, 5,
                               "the trigger %s" % word)
        # Another client sends the portal's signal for our session: not a key.
        subprocess.run(["gdbus", "emit", "--session", "--object-path", "/org/freedesktop/portal/desktop",
                        "--signal", "org.freedesktop.portal.GlobalShortcuts.Activated",
                        "objectpath '%s'" % session, "'trigger'", "uint64 0", "@a{sv} {}"], check=True,
                       capture_output=True)
        time.sleep(0.5)
        spoofed = [e for e in scribe.events.all if e.get("event") == "key"]
        if len(spoofed) != 2:
            raise Failure("a signal from another client counted: %r" % spoofed)

        scribe.send(cmd="set_trigger", key="F9")
        portal.out.wait(lambda e: e.get("closed") == session, 5, "the old session closed")
        bound = portal.out.wait(lambda e: "bind" in e, 5, "the new trigger bound")
        if bound["bind"] != ["trigger", "F9"] or bound["session"] == session:
            raise Failure("rebound %r" % bound)
        portal.tell("decline")
        scribe.send(cmd="set_trigger", key="F10")
        scribe.stderr.wait(lambda l: "declined" in l, 5, "the refusal said on stderr")
    finally:
        if scribe:
            scribe.close()
        portal.close()


def scenario_frozen_compositor(args):
    """The compositor frozen (SIGSTOP): set_clipboard is answered, STOP is
    honoured within 2 s."""
    scribe = Scribe(args.quorvel)
    sway = sway_pid()
    try:
        set_clipboard(scribe, "before the freeze")
        os.kill(sway, signal.SIGSTOP)
        try:
            started = time.monotonic()
            scribe.send(cmd="set_clipboard", text="during the freeze")
            reply = scribe.reply("clipboard_set", timeout=5)
            took = time.monotonic() - started
            if took > 2.0:
                raise Failure("set_clipboard answered after %.2f s: %r" % (took, reply))
            scribe.process.stdin.close()
            started = time.monotonic()
            try:
                status = scribe.process.wait(5)
            except subprocess.TimeoutExpired:
                status = None
            took = time.monotonic() - started
            print("  end of input in a compositor freeze: ended after %.2f s, status %r" % (took, status), flush=True)
            if status is None or took > 2.0:
                raise Failure("not ended within 2 s (status %r, %.2f s)" % (status, took))
        finally:
            os.kill(sway, signal.SIGCONT)
    finally:
        scribe.close()

    # Frozen before the helper first reaches it: the first clipboard write
    # is answered (a failure) and the helper still ends within 2 s.
    scribe = Scribe(args.quorvel)
    os.kill(sway, signal.SIGSTOP)
    try:
        started = time.monotonic()
        scribe.send(cmd="set_clipboard", text="first use in a freeze")
        reply = scribe.reply("clipboard_set", timeout=5)
        took = time.monotonic() - started
        print("  first clipboard write in a compositor freeze: %r after %.2f s" % (reply.get("event"), took),
              flush=True)
        if took > 2.0:
            raise Failure("answered after %.2f s" % took)
        scribe.send(cmd="paste_chord", submit=False)
        time.sleep(0.2)
        started = time.monotonic()
        scribe.process.stdin.close()
        try:
            status = scribe.process.wait(5)
        except subprocess.TimeoutExpired:
            status = None
        took = time.monotonic() - started
        if status is None or took > 2.0:
            raise Failure("end of input during a paste in a freeze: not ended within 2 s (%.2f s)" % took)
    finally:
        os.kill(sway, signal.SIGCONT)
        scribe.close()


def scenario_compositor_gone(args):
    """The compositor dies under the helper: it says why and ends with status 0.
    Ends the session's compositor, so it runs last."""
    scribe = Scribe(args.quorvel)
    try:
        set_clipboard(scribe, "one")
        os.kill(sway_pid(), signal.SIGKILL)
        try:
            status = scribe.process.wait(5)
        except subprocess.TimeoutExpired:
            raise Failure("the helper did not end after the compositor died")
        scribe.stderr.wait(lambda l: "lost the connection to the Wayland compositor" in l, 2, "why it ended")
        if status != 0:
            raise Failure("status %r" % status)
    finally:
        scribe.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    if not os.environ.get("WAYLAND_DISPLAY"):
        print("run inside tests/desktop/wayland-session")
        return 2
    scenarios = [("clipboard", scenario_clipboard), ("keys-unreadable", scenario_keys_unreadable),
                 ("paste", scenario_paste), ("target-brought-back", scenario_target_brought_back),
                 ("portal-trigger", scenario_portal_trigger),
                 ("frozen-compositor", scenario_frozen_compositor),
                 ("compositor-gone", scenario_compositor_gone)]
    failed = 0
    for name, run in scenarios:
        if args.only and name != args.only:
            continue
        started = time.monotonic()
        try:
            run(args)
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except Failure as failure:
            failed += 1
            print("FAIL %s: %s" % (name, failure), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
