#!/usr/bin/env python3
"""`quorvel --scribe` on real GNOME and KDE Plasma Wayland sessions, as a
host uses it: the desktop's consent dialogs answered over AT-SPI as a user
clicks, keys typed through the desktop's own remote-desktop portal as a
user types, text pasted into a GTK field, Chromium and a terminal.

    tests/desktop/portal-desktop-session gnome48 python3 tests/desktop/portal_desktop_e2e.py --quorvel build/quorvel

Prints one table row per check, as measured on this desktop.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scribe_e2e import Failure, Lines  # noqa: E402
from wayland_scribe_e2e import Scribe, TextField  # noqa: E402
import scenarios as scenarios_runner  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
DESKTOP = os.environ.get("QUORVEL_DESKTOP", "")
APP_ID = os.environ.get("QUORVEL_TEST_APP_ID", "")
# What each desktop offers, as measured: a restore token (remote desktop
# version 2), the portal's clipboard, whether its dialog asks at all.
PERSISTS = DESKTOP in ("gnome48", "kde6")
ASKS = DESKTOP != "kde5"
TEXTS = [("UTF-8 and emoji", "Grüße, 漢字 😀", False), ("two lines", "erste Zeile\nzweite Zeile", False),
         ("submitted", "and send it", True)]


def consent(accept=True, remember=False, timeout=20):
    command = ["/usr/bin/python3", os.path.join(FIXTURES, "consent.py"), "accept" if accept else "decline",
               "--timeout", str(timeout)] + (["--remember"] if remember else [])
    out = subprocess.run(command, capture_output=True, text=True, timeout=timeout + 20)
    return json.loads(out.stdout or "null")


class Typist:
    """The user's keyboard: the desktop's remote-desktop portal."""

    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(FIXTURES, "portal_typist.py")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.out = Lines(self.process.stdout, json.loads)
        if ASKS:
            consent(remember=False)
        first = self.out.wait(lambda e: "started" in e or "failed" in e, 30, "the typist's session")
        if "failed" in first:
            raise Failure("the desktop refused the typist's session: %r" % first)

    def tap(self, code):
        self.say("tap %d" % code)

    def click(self):
        """A click where the pointer rests (the middle of the screen, where a new window opens)."""
        self.say("click")

    def say(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        self.out.wait(lambda e: e.get("done") == line, 10, line)

    def close(self):
        self.process.kill()
        self.process.wait(5)


def start_scribe(quorvel, env, answer=True):
    """The helper as a host starts it, its dialog answered as the user does."""
    scribe = Scribe(quorvel, env)
    dialog = None
    if ASKS and answer:
        dialog = consent(remember=PERSISTS, timeout=20 if "QUORVEL_RESTORE_TOKEN" not in env else 4)
    return scribe, dialog


def set_clipboard_when_shared(scribe, text, timeout=5):
    """The consent reaches the helper a moment after the click."""
    deadline = time.monotonic() + timeout
    while True:
        scribe.send(cmd="set_clipboard", text=text)
        reply = scribe.reply("clipboard_set")
        if reply.get("event") == "clipboard_set" or time.monotonic() > deadline:
            return reply
        time.sleep(0.1)


def told(scribe, name, timeout=5):
    """An event the helper sent, whenever it came (a reply's wait may have passed it)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for event in scribe.events.all:
            if event.get("event") == name:
                return event
        time.sleep(0.05)
    raise Failure("no %s within %s s; saw %r" % (name, timeout, scribe.events.all[-8:]))


def row(*cells):
    print("| " + " | ".join(str(c) for c in cells) + " |", flush=True)


def scenario_consent(args):
    """The user agrees once: where the desktop keeps consent, the helper
    hands the host a restore token and the next start with it shows no
    dialog."""
    typist = Typist()
    scribe = None
    try:
        scribe, _ = start_scribe(args.quorvel, {"QUORVEL_APP_ID": APP_ID}, answer=False)
        in_front = None
        if ASKS:
            # The dialog open in front is never the dictation target.
            time.sleep(2)
            scribe.send(cmd="snapshot", id="dialog")
            in_front = scribe.reply("snapshot").get("app")
            if in_front and "portal" in in_front:
                raise Failure("the desktop's dialog taken for the target: %r" % in_front)
        dialog = consent(remember=PERSISTS) if ASKS else None
        if ASKS and not dialog:
            raise Failure("no consent dialog came")
        reply = set_clipboard_when_shared(scribe, "agreed")
        token = None
        if PERSISTS:
            token = told(scribe, "restore_token")["token"]
        scribe.close()
        row("consent", "dialog: %s" % (dialog and dialog.get("window")), "in front while open: %s" % in_front,
            "clipboard: %s" % (reply.get("reason") or reply.get("event")),
            "token: %s" % ("handed over" if token else "none"))
        if not token:
            return
        scribe, dialog = start_scribe(args.quorvel, {"QUORVEL_APP_ID": APP_ID, "QUORVEL_RESTORE_TOKEN": token})
        if dialog:
            raise Failure("the dialog came again with the token: %r" % dialog)
        reply = set_clipboard_when_shared(scribe, "agreed before")
        if reply.get("event") != "clipboard_set":
            raise Failure("with the token: %r" % reply)
        again = told(scribe, "restore_token")["token"]
        row("consent again", "dialog: none", "clipboard: clipboard_set", "next token: %s" % bool(again))
    finally:
        if scribe:
            scribe.close()
        typist.close()


def scenario_declined(args):
    """The user declines the dialog: every failure after names it, and no
    key is posted."""
    if not ASKS:
        row("declined", "no dialog on this desktop", "–", "–")
        return
    typist = Typist()
    field = TextField()
    scribe = None
    try:
        scribe, _ = start_scribe(args.quorvel, {"QUORVEL_APP_ID": APP_ID}, answer=False)
        if not consent(accept=False):
            raise Failure("no dialog to decline")
        time.sleep(0.5)
        clip = set_clipboard_when_shared(scribe, "declined", timeout=1)
        scribe.send(cmd="snapshot", id="declined")
        scribe.reply("snapshot")
        scribe.send(cmd="paste_chord")
        paste = scribe.reply("chord_sent")
        # Where the clipboard is the compositor's (KDE), the refusal shows at
        # the paste; where it is the session's, at the write (GNOME 48); where
        # there is none at all (GNOME 43 without Xwayland), it says so.
        named = clip.get("reason") in ("declined", "unsupported") or paste.get("reason") == "declined"
        row("declined", "set_clipboard: %s" % (clip.get("reason") or clip.get("event")),
            "paste_chord: %s %s" % (paste.get("code") or paste.get("event"), paste.get("reason") or ""),
            "field: %r" % [l for l in field.out.all if l.startswith("text ")][-1:])
        if paste.get("event") == "chord_sent" or not named:
            raise Failure("after a declined dialog: %r, %r" % (clip, paste))
    finally:
        if scribe:
            scribe.close()
        field.close()
        typist.close()


def scenario_trigger(args):
    """The trigger bound as a global shortcut, or its failure told to the
    host with its cause; a bound trigger's presses reported."""
    typist = Typist()
    scribe = None
    try:
        for named in (False, True):
            env = {"QUORVEL_APP_ID": APP_ID} if named else {}
            scribe, _ = start_scribe(args.quorvel, env)
            first = scribe.events.all[0]
            if first["event"] != "ready":
                # No global shortcuts here (GNOME before 48): said at the start.
                row("trigger", first["event"], first.get("reason") or first.get("permission"),
                    (first.get("message") or "")[:60], "–")
                if not (first.get("reason") or first.get("permission")):
                    raise Failure("keys cannot be watched and the host is not told why: %r" % first)
                scribe.close()
                scribe = None
                break
            scribe.send(cmd="set_trigger", key="F8")
            # GNOME asks the user to add the shortcut.
            added = consent(timeout=5) if named and DESKTOP.startswith("gnome") else None
            told = scribe.events.wait(lambda e: e.get("event", "").startswith("trigger_"), 15, "the trigger told")
            pressed = "–"
            if told["event"] == "trigger_bound":
                typist.tap(66)  # KEY_F8
                time.sleep(1)
                keys = [e for e in scribe.events.all if e.get("event") == "key" and e.get("key") == "F8"]
                # Measured, not required: GNOME 48's shell, headless, passes the
                # portal keyboard's F8 to no shortcut.
                pressed = "F8 reported (%d events)" % len(keys) if keys else "F8 typed through the portal: not reported"
            elif named and DESKTOP != "kde5":
                raise Failure("with an application id the trigger was not bound: %r" % told)
            if not told.get("reason") and told["event"] == "trigger_unbound":
                raise Failure("unbound with no cause: %r" % told)
            row("trigger, %s" % ("QUORVEL_APP_ID set" if named else "no application id"), told["event"],
                told.get("reason") or told.get("shortcut"), "dialog: %s" % (added and added.get("window")), pressed)
            scribe.close()
            scribe = None
    finally:
        if scribe:
            scribe.close()
        typist.close()


def focused_text(pid):
    from real_apps_e2e import FOCUSED_TEXT
    out = subprocess.run(["/usr/bin/python3", "-c", FOCUSED_TEXT, str(pid)], capture_output=True, text=True,
                         timeout=20)
    return out.stdout if out.returncode == 0 else None


TITLE = """
import sys, urllib.parse
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app and app.get_process_id() == int(sys.argv[1]):
        for j in range(app.get_child_count()):
            title = app.get_child_at_index(j).get_name() or ""
            if title.startswith("v:"):
                print(urllib.parse.unquote(title[2:].split(" \u2014 ")[0].split(" - ")[0]), end="")
                sys.exit(0)
sys.exit(1)
"""


WINDOWS = """
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app:
        windows = [(w.get_name(), w.get_state_set().contains(Atspi.StateType.ACTIVE))
                   for w in (app.get_child_at_index(j) for j in range(app.get_child_count())) if w]
        print(app.get_name(), app.get_process_id(), windows)
"""


def desktop_windows():
    """The applications and windows on the accessibility bus, for a failure's message."""
    out = subprocess.run(["/usr/bin/python3", "-c", WINDOWS], capture_output=True, text=True, timeout=20)
    return out.stdout.strip().replace("\n", "; ")


def session_pids(leader):
    out = subprocess.run(["pgrep", "-s", str(leader)], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def page_title(pid):
    """The text the page wrote into its title, or None before it did."""
    out = subprocess.run(["/usr/bin/python3", "-c", TITLE, str(pid)], capture_output=True, text=True, timeout=20)
    return out.stdout if out.returncode == 0 else None


def scenario_paste(args):
    """Text arrives exact in a GTK field, Chromium and a terminal; paste_read
    says whether it landed; a failed clipboard write is never followed by a
    paste of older content."""
    from chromium_e2e import FIREFOX_PREFERENCES, chromium_binary, set_enabled
    from real_apps_e2e import PAGE
    # The text area fills the page, so that the click that brings the window
    # to the front lands in it.
    PAGE = PAGE.replace("<textarea ", '<textarea style="position:fixed;inset:0;width:100%;height:100%" ')
    work = tempfile.mkdtemp(prefix="quorvel-portal-apps-")
    page = os.path.join(work, "pad.html")
    with open(page, "w") as f:
        f.write(PAGE)
    terminal_out = os.path.join(work, "terminal.out")
    firefox_profile = os.path.join(work, "firefox")
    os.makedirs(firefox_profile)
    with open(os.path.join(firefox_profile, "user.js"), "w") as f:
        # No first-run page in front of ours (a privacy notice opens late and
        # takes the window), accessibility on from the start.
        f.write(FIREFOX_PREFERENCES + 'user_pref("accessibility.force_disabled", -1);\n')
    set_enabled(True)
    typist = Typist()
    scribe, _ = start_scribe(args.quorvel, {"QUORVEL_APP_ID": APP_ID})
    failed = []
    try:
        first = set_clipboard_when_shared(scribe, "first")
        if first.get("event") != "clipboard_set":
            # No way to write the clipboard here: a paste must post nothing.
            field = TextField()
            try:
                scribe.send(cmd="snapshot", id="field")
                scribe.reply("snapshot")
                scribe.send(cmd="paste_chord")
                refused = scribe.reply("chord_sent")
                time.sleep(0.5)
                stale = [l for l in field.out.all if l.startswith("text ") and l != 'text ""']
                row("clipboard", first.get("reason"), first.get("detail"), "paste_chord: %s" % refused.get("code"),
                    "pasted nothing" if not stale else "PASTED %r" % stale)
                if refused.get("code") != "paste_failed" or stale or not first.get("reason"):
                    raise Failure("a failed clipboard write: %r, then %r, pasted %r" % (first, refused, stale))
            finally:
                field.close()
            return
        targets = [
            ("GTK field", None),
            ("Chromium", [chromium_binary(), "--ozone-platform=wayland", "--no-sandbox", "--disable-gpu",
                          "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                          "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                          "--force-renderer-accessibility", "--user-data-dir=" + os.path.join(work, "chromium"),
                          "--start-maximized", "file://" + page]),
            ("Firefox", ["firefox-esr", "--no-remote", "--profile", firefox_profile, "--width", "1280", "--height", "800",
                         "file://" + page]),
            ("terminal", ["xfce4-terminal", "--disable-server", "--maximize", "-x", "sh", "-c",
                          "stty raw -echo; exec cat > %s" % terminal_out]),
            # As it comes: two lines ask "Potentially Unsafe Paste" first and
            # nothing is inserted until the user answers.
            ("terminal (asks first)", ["xfce4-terminal", "--disable-server", "--maximize", "-x", "sh", "-c",
                                       "exec cat > %s" % terminal_out]),
        ]
        for name, command in targets:
            field = process = None
            try:
                if command is None:
                    field = TextField()
                    pid = field.process.pid

                    def read():
                        texts = [l for l in field.out.all if l.startswith("text ")]
                        return json.loads(texts[-1][5:]) if texts else ""
                else:
                    if name.startswith("terminal"):
                        if os.path.exists(terminal_out):
                            os.unlink(terminal_out)
                        folder = os.path.join(os.environ["HOME"], ".config", "xfce4", "terminal")
                        os.makedirs(folder, exist_ok=True)
                        with open(os.path.join(folder, "terminalrc"), "w") as f:
                            f.write("[Configuration]\nMiscShowUnsafePasteDialog=%s\n" % (
                                "TRUE" if "asks" in name else "FALSE"))
                    env = dict(os.environ, GDK_BACKEND="wayland", MOZ_ENABLE_WAYLAND="1", GNOME_ACCESSIBILITY="1")
                    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL, start_new_session=True)
                    pid = process.pid
                    if name.startswith("terminal"):
                        def read():
                            try:
                                with open(terminal_out, "rb") as f:
                                    return f.read().decode("utf-8", "replace").replace("\r", "\n")
                            except FileNotFoundError:
                                return None
                    elif name == "Firefox":
                        def read():
                            # The page writes its text area's value into its title; Gecko's
                            # accessible text puts U+FEFF where it breaks lines. A first run
                            # of a new profile may start Firefox again: any of its session's
                            # processes.
                            for each in session_pids(process.pid):
                                title = page_title(each)
                                if title is not None and focused_text(each) is not None:
                                    return title
                            return None
                    else:
                        def read():
                            return focused_text(pid)
                    deadline = time.monotonic() + 60  # a first start of a new browser profile is slow
                    clicked = time.monotonic()
                    while read() != "":
                        if time.monotonic() > deadline:
                            raise Failure("%s never showed its empty text (it shows %r); on the desktop: %s" % (
                                name, read(), desktop_windows()))
                        # Firefox tells its focused field only once its window is active.
                        if time.monotonic() - clicked > 3:
                            typist.click()
                            clicked = time.monotonic()
                        time.sleep(0.3)
                # GNOME gives no focus to a window that opens unasked: the user
                # clicks it, and the toolkit tells AT-SPI a moment later.
                deadline = time.monotonic() + 10
                clicked = 0.0
                while True:
                    if time.monotonic() - clicked > 2:
                        typist.click()
                        clicked = time.monotonic()
                    scribe.send(cmd="snapshot", id="front")
                    if scribe.reply("snapshot").get("app"):
                        break
                    if time.monotonic() > deadline:
                        raise Failure("%s never came to the front" % name)
                    time.sleep(0.3)
                expected = ""
                texts = TEXTS if "asks" not in name else [("two lines, asked about", TEXTS[1][1], False)]
                for label, text, submit in texts:
                    scribe.events.drain()
                    scribe.send(cmd="snapshot", id=name)
                    snap = scribe.reply("snapshot")
                    reply = set_clipboard_when_shared(scribe, text)
                    scribe.send(cmd="paste_chord", submit=submit, confirm=True)
                    sent = scribe.reply("chord_sent")
                    if sent.get("event") != "chord_sent":
                        raise Failure("%s, %s: snapshot %r, clipboard %r, paste %r" % (name, label, snap, reply, sent))
                    confirmed = scribe.events.wait(lambda e: e.get("event") == "paste_read", 5, "paste_read")
                    if "asks" in name:
                        time.sleep(1)
                        row("paste", name, label, "nothing inserted" if not read() else "INSERTED %r" % read(),
                            "read: %s" % json.dumps(confirmed.get("read")),
                            "landed: %s" % json.dumps(confirmed.get("landed")), confirmed.get("chord"))
                        if read() or confirmed.get("landed") is not False:
                            raise Failure("the terminal asked first: holds %r, paste_read %r" % (read(), confirmed))
                        continue
                    # A one-line GTK field takes Return as a key, not a line.
                    expected += text + ("\n" if submit and field is None else "")
                    deadline = time.monotonic() + 8
                    while read() != expected:
                        if time.monotonic() > deadline:
                            raise Failure("%s, %s: holds %r, expected %r" % (name, label, read(), expected))
                        time.sleep(0.1)
                    if submit and field is not None:
                        field.out.wait(lambda l: l == "press Return", 5, "Return after the paste")
                    row("paste", name, label, "arrived exact", "read: %s" % json.dumps(confirmed.get("read")),
                        "landed: %s" % json.dumps(confirmed.get("landed")), confirmed.get("chord"))
                    if confirmed.get("landed") is False:
                        raise Failure("%s, %s: arrived, but paste_read says it did not land" % (name, label))
            except Failure as failure:
                row("paste", name, "FAIL: %s" % failure)
                failed.append(name)
            finally:
                if field:
                    field.close()
                if process:
                    subprocess.run(["kill", "-9", "--", "-%d" % process.pid], capture_output=True)
        if failed:
            raise Failure("failed in %s" % ", ".join(failed))
    finally:
        scribe.close()
        typist.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    if not DESKTOP:
        print("run inside tests/desktop/portal-desktop-session")
        return 2
    print("| %s | | | |\n|---|---|---|---|" % DESKTOP, flush=True)
    scenarios = [("consent", scenario_consent), ("declined", scenario_declined), ("trigger", scenario_trigger),
                 ("paste", scenario_paste)]
    failed = scenarios_runner.run([(name, lambda run=run: run(args)) for name, run in scenarios], args.only,
                                  (Failure,))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
