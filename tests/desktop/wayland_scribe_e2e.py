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
import scenarios as scenarios_runner  # noqa: E402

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
        self.events.wait(lambda e: e.get("event") in ("ready", "permission_missing", "keys_unavailable"), 20,
                         "ready, permission_missing or keys_unavailable")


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
    from chromium_e2e import compositor_pid
    return compositor_pid()


def answered_then_ended(scribe, freeze, within):
    """In `freeze`: set_clipboard is answered within `within` seconds, and the
    end of input ends the helper within 2 s. Returns the answer."""
    started = time.monotonic()
    scribe.send(cmd="set_clipboard", text="during " + freeze)
    reply = scribe.reply("clipboard_set", timeout=5)
    took = time.monotonic() - started
    if took > within:
        raise Failure("set_clipboard in %s answered after %.2f s: %r" % (freeze, took, reply))
    scribe.process.stdin.close()
    started = time.monotonic()
    try:
        status = scribe.process.wait(5)
    except subprocess.TimeoutExpired:
        status = None
    took = time.monotonic() - started
    print("  end of input in %s: ended after %.2f s, status %r" % (freeze, took, status), flush=True)
    if status is None or took > 2.0:
        raise Failure("not ended within 2 s of the end of input in %s (status %r, %.2f s)" % (freeze, status, took))
    return reply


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
        set_clipboard_once_shared(scribe, text)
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
    """No portal and no keyboard device this user may read: devices that are
    there but refused are a permission (permission_missing, and how to
    grant it); none at all is not (keys_unavailable "no_portal"). One stderr
    line says which; commands are still answered."""
    scribe = Scribe(args.quorvel)
    try:
        first = scribe.events.all[0]
        line = scribe.stderr.wait(lambda l: "Wayland" in l, 5, "the explanation on stderr")
        if first == {"event": "permission_missing", "permission": "accessibility"}:
            needed = ("/dev/input", "refused", '"input" group', "log in again")
        elif first.get("event") == "keys_unavailable" and first.get("reason") == "no_portal" and first.get("message"):
            needed = ("/dev/input", "none found", "X11 session")
        else:
            raise Failure("first event %r" % first)
        for text in needed:
            if text not in line:
                raise Failure("%r not in %r" % (text, line))
        time.sleep(2.2)  # two retries of the key watch
        if scribe.stderr.all.count(line) != 1:
            raise Failure("said more than once: %r" % scribe.stderr.all)
        set_clipboard(scribe, "still answering")
    finally:
        scribe.close()


class TextField:
    """The GTK text field of the X11 tests, as a Wayland client."""

    def __init__(self, title="Quorvel Text Field", env=None, program=None):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "text_field_app.py")
        command = [program, title] if program else ["/usr/bin/python3", fixture, title]
        self.process = subprocess.Popen(command,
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


def scenario_portal_dialog_in_front(args):
    """The desktop's own consent dialog (a window of xdg-desktop-portal-gnome
    or -kde) in front at snapshot is never the dictation target: no
    application, and a paste lands nowhere."""
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "text_field_app.py")
    folder = os.path.join(os.environ["XDG_RUNTIME_DIR"], "portal-dialog")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, "xdg-desktop-portal-gnome")  # what the kernel names the process
    if not os.path.exists(program):
        os.symlink(fixture, program)
    dialog = TextField(title="Remote Desktop", program=program)
    scribe = Scribe(args.quorvel)
    try:
        scribe.send(cmd="snapshot", id=1)
        snap = scribe.reply("snapshot")
        if snap.get("app") is not None:
            raise Failure("the portal's dialog taken for the target: %r" % snap)
        set_clipboard(scribe, "not for the dialog")
        scribe.send(cmd="paste_chord")
        if scribe.reply("chord_sent").get("code") != "target_lost":
            raise Failure("paste_chord with the dialog in front: %r" % scribe.events.all[-1])
        if any(l.startswith("text ") and "dialog" in l for l in dialog.out.collect(0.3)):
            raise Failure("the dialog got the text")
    finally:
        scribe.close()
        dialog.close()


def scenario_real_apps(args):
    """Real applications as Wayland clients: mousepad (GTK 3) and Chromium.
    The text arrives exactly, Return follows, and the helper knows the
    target read it."""
    import shutil
    import tempfile
    import urllib.parse
    from chromium_e2e import chromium_binary, set_enabled
    from real_apps_e2e import FOCUSED_TEXT, PAGE, TEXT

    work = tempfile.mkdtemp(prefix="quorvel-wayland-apps-")

    def mousepad_text(process):
        out = subprocess.run(["/usr/bin/python3", "-c", FOCUSED_TEXT, str(process.pid)], capture_output=True,
                             text=True, timeout=20)
        return out.stdout if out.returncode == 0 else None

    def chromium_text(process):
        # The page writes its text area's value into its title; the text area
        # must be seen focused in the window in front first.
        if mousepad_text(process) is None:
            return None
        title = focused_title() or ""
        if not title.startswith("v:"):
            return None
        return urllib.parse.unquote(title[2:].rsplit(" - ", 1)[0])

    page = os.path.join(work, "pad.html")
    with open(page, "w") as f:
        f.write(PAGE)
    apps = [
        ("mousepad", ["mousepad", "--disable-server", os.path.join(work, "notes.txt")], {"GDK_BACKEND": "wayland"},
         mousepad_text),
        ("chromium", [chromium_binary(), "--ozone-platform=wayland", "--no-sandbox", "--disable-gpu", "--no-first-run",
                      "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--disable-dev-shm-usage", "--force-renderer-accessibility",
                      "--user-data-dir=" + os.path.join(work, "chromium"), "file://" + page], {}, chromium_text),
    ]
    # Chromium joins the accessibility bus on Wayland only where
    # accessibility is on when it starts, as on a desktop that uses it.
    set_enabled(True)
    # One helper for both: on sway 1.7 a Chromium started after a virtual
    # keyboard's client has gone (wtype does it too) crashes at once.
    scribe = Scribe(args.quorvel)
    try:
        for name, command, env, read_text in apps:
            log = open(os.path.join(work, name + ".log"), "w")
            process = subprocess.Popen(command, env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                                       stderr=log, start_new_session=True)
            try:
                deadline = time.monotonic() + 40
                while read_text(process) != "":
                    if time.monotonic() > deadline:
                        with open(log.name) as f:
                            said = f.read()[-1500:]
                        raise Failure("%s never showed its empty text (window in front: %r, exit status %r): %s" % (
                            name, focused_title(), process.poll(), said))
                    time.sleep(0.3)
                scribe.events.drain()
                scribe.send(cmd="snapshot", id=name)
                snap = scribe.reply("snapshot")
                if snap.get("text_field") is not True:
                    raise Failure("%s: snapshot %r" % (name, snap))
                set_clipboard(scribe, TEXT)
                scribe.send(cmd="paste_chord", submit=True, confirm=True)
                if scribe.reply("chord_sent") != {"event": "chord_sent"}:
                    raise Failure("%s: paste_chord refused" % name)
                read = scribe.events.wait(lambda e: e.get("event") == "paste_read", 3, "paste_read")
                deadline = time.monotonic() + 8
                while read_text(process) != TEXT + "\n":
                    if time.monotonic() > deadline:
                        raise Failure("%s holds %r" % (name, read_text(process)))
                    time.sleep(0.1)
                if read != {"event": "paste_read", "read": True, "landed": True, "chord": "ctrl+v"}:
                    raise Failure("%s: %r" % (name, read))
                print("  %s on sway: snapshot %s, chord %s, arrived, read %s" % (
                    name, snap.get("text_field"), read["chord"], read["read"]), flush=True)
            finally:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(5)
                log.close()
    finally:
        scribe.close()
        set_enabled(False)
        shutil.rmtree(work, ignore_errors=True)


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

    def ask(self, word):
        self.process.stdin.write((word + "\n").encode())
        self.process.stdin.flush()

    def read(self, mime):
        """What the clipboard's owner gives a reader asking for `mime`."""
        self.ask("read " + mime)
        return self.out.wait(lambda e: e.get("read") == mime, 5, "the transfer of " + mime)

    def close(self):
        self.process.kill()
        self.process.wait(5)


# A Wayland display nobody serves: the helper finds no compositor protocols,
# as on GNOME and KDE, which offer neither clipboard control nor a virtual
# keyboard to clients.
NO_COMPOSITOR = {"WAYLAND_DISPLAY": "quorvel-no-compositor"}


def set_clipboard_once_shared(scribe, text):
    """The portal's answer reaches the helper a moment after the portal sent
    it; no event tells a host, so the first write is tried until it lands."""
    deadline = time.monotonic() + 3
    while True:
        scribe.send(cmd="set_clipboard", text=text)
        reply = scribe.reply("clipboard_set")
        if reply.get("event") == "clipboard_set":
            return
        if time.monotonic() > deadline:
            raise Failure("set_clipboard: %r" % reply)
        time.sleep(0.05)


def scenario_remote_desktop(args):
    """Without the compositor's clipboard control and virtual keyboard (GNOME,
    KDE): the portal's remote-desktop session is asked for when the helper
    starts (keyboard, and the clipboard before Start); the clipboard is served
    through it with every type and the secret mark, a megabyte whole, nothing
    once another application took it; the paste chord goes out as kernel key
    codes with the chord's waits; a session the desktop ends is asked for
    again."""
    portal = FakePortal()
    field = TextField()
    scribe = None
    try:
        scribe = Scribe(args.quorvel, NO_COMPOSITOR)
        session = portal.out.wait(lambda e: "remote" in e, 5, "a remote-desktop session asked for")["remote"]
        devices = portal.out.wait(lambda e: "devices" in e, 5, "the devices chosen")["devices"]
        if devices != 1:
            raise Failure("devices %r, expected the keyboard (1)" % devices)
        portal.out.wait(lambda e: e.get("clipboard_requested") == session, 5, "the clipboard asked for")
        portal.out.wait(lambda e: e.get("started") == session, 5, "the session started after that")

        text = "héllo → 世界\tand a tab"
        set_clipboard_once_shared(scribe, text)
        offered = portal.out.wait(lambda e: "selection" in e, 5, "the selection offered")["selection"]
        if offered[:6] != ["text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING",
                           "x-kde-passwordManagerHint"]:
            raise Failure("offered %r" % offered)
        for mime, expected in (("text/plain;charset=utf-8", text), ("UTF8_STRING", text),
                               ("STRING", "héllo ? ??\tand a tab"), ("x-kde-passwordManagerHint", "secret")):
            got = portal.read(mime)
            data = got["data"].encode("latin-1").decode("utf-8" if mime != "STRING" else "latin-1")
            if data != expected or got["whole"] is not True:
                raise Failure("%s gave %r (whole %r)" % (mime, data, got["whole"]))
        if portal.read("image/png") != {"read": "image/png", "data": "", "whole": False}:
            raise Failure("a type never offered was answered")
        big = ("0123456789abcdef" * 65536)[:1000000]
        set_clipboard(scribe, big)
        portal.out.wait(lambda e: "selection" in e, 5, "the big selection offered")
        got = portal.read("text/plain")
        if got["data"] != big or not got["whole"]:
            raise Failure("a megabyte came as %d bytes" % len(got["data"]))

        portal.tell("owner-changed")
        if portal.read("text/plain")["whole"] is not False:
            raise Failure("still served after another application took the clipboard")
        set_clipboard(scribe, "mine again")
        portal.out.wait(lambda e: "selection" in e, 5, "offered again")
        if portal.read("text/plain")["data"] != "mine again":
            raise Failure("not served after being set again")

        scribe.send(cmd="snapshot", id=3)
        snap = scribe.reply("snapshot")
        if snap != {"event": "snapshot", "id": 3, "app": "quorvel-text-field", "text_field": True}:
            raise Failure("snapshot: %r" % snap)
        scribe.send(cmd="paste_chord", submit=True)
        if scribe.reply("chord_sent") != {"event": "chord_sent"}:
            raise Failure("paste_chord: %r" % scribe.events.all[-1])
        keys = [portal.out.wait(lambda e: "key" in e, 5, "key %d" % i) for i in range(6)]
        # KEY_LEFTCTRL 29, KEY_V 47, KEY_ENTER 28.
        codes = [k["key"] for k in keys]
        if codes != [[29, 1], [47, 1], [47, 0], [29, 0], [28, 1], [28, 0]]:
            raise Failure("keys posted %r" % codes)
        if keys[3]["t"] - keys[2]["t"] < 0.05 or keys[4]["t"] - keys[3]["t"] < 0.14:
            raise Failure("the chord's waits were not kept: %r" % [k["t"] for k in keys])

        # A desktop slow to take each key: the next goes out only after the
        # answer to the one before, so the desktop cannot reorder them.
        portal.tell("key-delay 0.03")
        scribe.send(cmd="paste_chord")
        if scribe.reply("chord_sent") != {"event": "chord_sent"}:
            raise Failure("paste_chord, keys answered late: %r" % scribe.events.all[-1])
        steps = [portal.out.wait(lambda e: "key" in e or "answered" in e, 5, "step %d" % i) for i in range(8)]
        if [("key" if "key" in e else "answered") for e in steps] != ["key", "answered"] * 4:
            raise Failure("a key went out before the one before it was answered: %r" % steps)
        # A portal that never answers a key: the chord fails, nothing is left held.
        portal.tell("key-delay never")
        started = time.monotonic()
        scribe.send(cmd="paste_chord")
        reply = scribe.reply("chord_sent")
        if reply.get("code") != "paste_failed" or time.monotonic() - started > 1.5:
            raise Failure("paste_chord, keys never answered: %r after %.2f s" % (reply, time.monotonic() - started))
        posted = [e["key"] for e in portal.out.collect(0.3) if "key" in e]
        if posted != [[29, 1], [29, 0]]:
            raise Failure("keys posted to a portal that answers none: %r" % posted)
        portal.tell("key-delay 0")

        # The desktop ends the session; the next one waits for the user.
        portal.tell("hold-start")
        portal.tell("end")
        scribe.stderr.wait(lambda l: "ended the remote-desktop session" in l, 5, "the end said on stderr")
        scribe.send(cmd="set_clipboard", text="while asking again")
        reply = scribe.reply("clipboard_set")
        if reply.get("reason") != "session_ended":
            raise Failure("set_clipboard after the desktop ended the session: %r" % reply)
        again = portal.out.wait(lambda e: "remote" in e, 5, "a new session asked for")["remote"]
        portal.tell("answer-start")
        portal.out.wait(lambda e: e.get("started") == again, 5, "the new session started")
        set_clipboard_once_shared(scribe, "in the new session")
        portal.out.wait(lambda e: "selection" in e, 5, "offered in the new session")
        if portal.read("text/plain")["data"] != "in the new session":
            raise Failure("not served in the new session")
        if scribe.process.poll() is not None:
            raise Failure("the helper ended")
    finally:
        if scribe:
            scribe.close()
        field.close()
        portal.close()


def scenario_remote_desktop_declined(args):
    """The user declines the desktop's dialog: said once on stderr, not asked
    again; the clipboard then fails as a value and the helper goes on; a
    frozen portal delays no answer and no ending."""
    portal = FakePortal()
    portal.tell("decline-start")
    scribe = None
    try:
        scribe = Scribe(args.quorvel, NO_COMPOSITOR)
        portal.out.wait(lambda e: e.get("code") == 1, 5, "the session declined")
        scribe.stderr.wait(lambda l: "declined" in l, 5, "the refusal said on stderr")
        scribe.send(cmd="set_clipboard", text="declined")
        reply = scribe.reply("clipboard_set")
        if reply.get("code") != "clipboard_failed" or reply.get("reason") != "declined":
            raise Failure("set_clipboard without a session: %r" % reply)
        if [e for e in portal.out.collect(0.5) if "remote" in e]:
            raise Failure("asked again after the user declined")
        scribe.close()

        # The dialog still open: the cause is the answer the user owes.
        portal.tell("hold-start")
        scribe = Scribe(args.quorvel, NO_COMPOSITOR)
        portal.out.wait(lambda e: "remote" in e, 5, "a session asked for")
        scribe.send(cmd="set_clipboard", text="too early")
        reply = scribe.reply("clipboard_set")
        if reply.get("code") != "clipboard_failed" or reply.get("reason") != "consent_pending":
            raise Failure("set_clipboard with the dialog open: %r" % reply)
        portal.tell("answer-start")
        set_clipboard_once_shared(scribe, "agreed")
        scribe.close()

        # The portal frozen after the session started.
        scribe = Scribe(args.quorvel, NO_COMPOSITOR)
        portal.out.wait(lambda e: e.get("code") == 0, 5, "the session started")
        set_clipboard_once_shared(scribe, "before the freeze")
        os.kill(portal.process.pid, signal.SIGSTOP)
        try:
            reply = answered_then_ended(scribe, "a portal freeze", 1.0)
            if reply.get("event") != "clipboard_set":
                raise Failure("set_clipboard in a portal freeze: %r" % reply)
        finally:
            os.kill(portal.process.pid, signal.SIGCONT)
        scribe.close()

        # The portal frozen before the helper starts: its bounded questions
        # go unanswered and an ending still comes within 2 s.
        os.kill(portal.process.pid, signal.SIGSTOP)
        try:
            for delay in (0.3, 0.9):
                env = dict(os.environ, QUORVEL_PLATFORM="native", **NO_COMPOSITOR)
                process = subprocess.Popen([args.quorvel, "--scribe"], env=env, stdin=subprocess.PIPE,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                process.stdin.close()
                started = time.monotonic()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
                    raise Failure("not ended with the portal frozen since its start")
                took = time.monotonic() - started
                if took > 2.0:
                    raise Failure("ended %.2f s after the end of input, the portal frozen since its start" % took)
        finally:
            os.kill(portal.process.pid, signal.SIGCONT)
    finally:
        if scribe:
            scribe.close()
        portal.close()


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


def scenario_portal_consent(args):
    """What the desktop's portals make of the host: its application id told
    before any other portal call; the trigger's binding read from the
    results, not the code (GNOME 48 answers 2 to a binding that worked; KDE
    answers 0 with nothing bound for an unknown application, or with no key
    when the key is taken), each told to the host with its cause; the
    remote-desktop consent kept by the host as a restore token, handed back
    at the next start and never stored by the helper."""
    portal = FakePortal()
    portal.tell("remote-version 2")
    scribe = None
    try:
        portal.tell("bind-as 2 shortcut")
        scribe = Scribe(args.quorvel, dict(NO_COMPOSITOR, QUORVEL_APP_ID="com.example.Notes"))
        first = portal.out.wait(lambda e: "register" in e or "remote" in e or "session" in e, 5, "the first call")
        if first != {"register": "com.example.Notes"}:
            raise Failure("the first portal call was %r, not the registration" % first)
        devices = portal.out.wait(lambda e: "devices" in e, 5, "the devices chosen")
        if devices["persist"] != 2 or devices["restore_token"] is not None:
            raise Failure("devices %r, expected persist_mode 2 and no token" % devices)
        scribe.events.wait(lambda e: e == {"event": "restore_token", "token": "token-1"}, 5, "the token handed over")

        for answer, trigger, expected in (("bind-as 2 shortcut", "F8", {"event": "trigger_bound", "key": "F8",
                                                                          "shortcut": "F8"}),
                                          ("bind-as 0 nokey", "F9", {"event": "trigger_unbound", "key": "F9",
                                                                      "reason": "no_key"}),
                                          ("bind-as 0 empty", "F10", {"event": "trigger_unbound", "key": "F10",
                                                                       "reason": "refused"}),
                                          ("bind-as 2 empty", "F11", {"event": "trigger_unbound", "key": "F11",
                                                                       "reason": "refused"})):
            portal.tell(answer)
            scribe.send(cmd="set_trigger", key=trigger)
            told = dict(scribe.events.wait(lambda e: e.get("event", "").startswith("trigger_"), 5, trigger))
            message = told.pop("message", None)
            if told != expected or (told["event"] == "trigger_unbound" and not message):
                raise Failure("%s answered %s: told %r" % (trigger, answer, told))
        scribe.close()

        # The next run hands the token back; without an application id the
        # desktop that binds nothing for unknown applications is explained.
        portal.tell("bind-as 0 empty")
        scribe = Scribe(args.quorvel, dict(NO_COMPOSITOR, QUORVEL_RESTORE_TOKEN="token-1"))
        devices = portal.out.wait(lambda e: "devices" in e, 5, "the devices chosen again")
        if devices["restore_token"] != "token-1":
            raise Failure("the token was not handed back: %r" % devices)
        scribe.events.wait(lambda e: e == {"event": "restore_token", "token": "token-2"}, 5, "the next token")
        scribe.send(cmd="set_trigger", key="F8")
        told = scribe.events.wait(lambda e: e.get("event", "").startswith("trigger_"), 5, "the trigger told")
        if told.get("reason") != "no_app_id" or "QUORVEL_APP_ID" not in told.get("message", ""):
            raise Failure("without an application id: %r" % told)
        if any("register" in e for e in portal.out.collect(0.2)):
            raise Failure("registered with no application id")
        scribe.close()

        # What the host hands over is checked before a portal hears it.
        scribe = Scribe(args.quorvel, dict(NO_COMPOSITOR, QUORVEL_APP_ID="../etc/passwd",
                                           QUORVEL_RESTORE_TOKEN="two words"))
        devices = portal.out.wait(lambda e: "devices" in e, 5, "the devices chosen a third time")
        if devices["restore_token"] is not None:
            raise Failure("a malformed token was handed to the portal: %r" % devices)
        scribe.stderr.wait(lambda l: "QUORVEL_APP_ID is not an application id" in l, 5, "the bad id said")
        scribe.stderr.wait(lambda l: "QUORVEL_RESTORE_TOKEN is not a restore token" in l, 5, "the bad token said")
        if any("register" in e for e in portal.out.collect(0.2)):
            raise Failure("a malformed application id was registered")
        scribe.close()

        # An id the portal refuses (no .desktop file of that name).
        scribe = Scribe(args.quorvel, dict(NO_COMPOSITOR, QUORVEL_APP_ID="no.such.App"))
        scribe.send(cmd="set_trigger", key="F8")
        told = scribe.events.wait(lambda e: e.get("event", "").startswith("trigger_"), 5, "the trigger told")
        if told.get("reason") != "no_app_id" or ".desktop" not in told.get("message", ""):
            raise Failure("with a refused application id: %r" % told)
        scribe.stderr.wait(lambda l: "did not take the application id no.such.App" in l, 5, "the refusal said")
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
            answered_then_ended(scribe, "a compositor freeze", 2.0)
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
                 ("paste", scenario_paste), ("portal-dialog-in-front", scenario_portal_dialog_in_front),
                 ("real-apps", scenario_real_apps),
                 ("target-brought-back", scenario_target_brought_back),
                 ("portal-trigger", scenario_portal_trigger),
                 ("remote-desktop", scenario_remote_desktop),
                 ("remote-desktop-declined", scenario_remote_desktop_declined),
                 ("portal-consent", scenario_portal_consent),
                 ("frozen-compositor", scenario_frozen_compositor),
                 ("compositor-gone", scenario_compositor_gone)]
    failed = scenarios_runner.run([(name, lambda run=run: run(args)) for name, run in scenarios], args.only,
                                  (Failure,))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
