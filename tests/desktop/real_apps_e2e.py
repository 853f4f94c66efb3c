#!/usr/bin/env python3
"""Dictation into real applications from Debian packages, on a real X server.

Runs inside tests/desktop/desktop-session with QUORVEL_DESKTOP_WM=openbox.
For each application: start it with an empty text to type into, type a
letter, the trigger and a letter through the Xvfb keyboard (as a user
would), then `snapshot`, `set_clipboard` and `paste_chord` with submit, and
read back what the application holds. It must hold the two letters, the text
exactly, and the line break of the submit; the trigger must never reach it,
and no key may be left down. Prints one table row per application.

    QUORVEL_DESKTOP_WM=openbox tests/desktop/desktop-session \\
        python3 tests/desktop/real_apps_e2e.py --quorvel build/quorvel --keys build/tests/xvfb_keys
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scribe_e2e import Failure, KeyboardSuite, Lines, Scribe, active_pid  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3"  # the one with the AT-SPI bindings
TEXT = "Grüße, 漢字 😀\nzweite Zeile"

# Reads the text of the focused editable element of an application's active
# window over AT-SPI.
FOCUSED_TEXT = r'''
import sys, gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
def walk(node, depth):
    states = node.get_state_set()
    if depth == 1 and not states.contains(Atspi.StateType.ACTIVE):
        return False  # only the window in front, as the helper sees it
    if states.contains(Atspi.StateType.EDITABLE) and states.contains(Atspi.StateType.FOCUSED):
        if "Text" in node.get_interfaces():
            sys.stdout.write(Atspi.Text.get_text(node, 0, -1))
            return True
    if depth > 40:
        return False
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None and walk(child, depth + 1):
            return True
    return False
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_process_id() == int(sys.argv[1]) and walk(app, 0):
        sys.exit(0)
sys.exit(3)  # no focused text in the window in front
'''

PAGE = """<!doctype html><title>v:</title>
<textarea autofocus oninput="document.title = 'v:' + encodeURIComponent(this.value)"></textarea>"""


class App:
    """A real application with an empty text to type into."""

    name = ""
    chord = "ctrl+v"
    newline = "\n"  # what the submit's Return leaves in the text

    def __init__(self, work):
        self.work = work
        self.process = None

    def command(self):
        raise NotImplementedError

    def environment(self):
        return dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", GNOME_ACCESSIBILITY="1", NO_AT_BRIDGE="0")

    def start(self):
        self.process = subprocess.Popen(self.command(), env=self.environment(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 40
        while not self.ready():
            if self.process.poll() is not None:
                raise Failure("%s exited with status %s" % (self.name, self.process.returncode))
            if time.monotonic() > deadline:
                raise Failure("%s never came to the front with its text ready" % self.name)
            time.sleep(0.2)

    def ready(self):
        return active_pid() in self.pids() and self.text() == ""

    def pids(self):
        """The application's processes (a launcher may start another)."""
        out = subprocess.run(["pgrep", "-s", str(self.process.pid)], capture_output=True, text=True).stdout
        return {int(p) for p in out.split()}

    def text(self):
        raise NotImplementedError

    def close(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 9)
            except ProcessLookupError:
                pass
            self.process.wait(5)


class AccessibleText(App):
    """Read back over AT-SPI: the focused editable text of the application."""

    def text(self):
        for pid in self.pids():
            out = subprocess.run([SYSTEM_PYTHON, "-c", FOCUSED_TEXT, str(pid)], capture_output=True, text=True,
                                 timeout=20)
            if out.returncode == 0:
                return out.stdout
        return None


class FileText(App):
    """The application writes what it holds into a file."""

    def __init__(self, work):
        super().__init__(work)
        self.file = os.path.join(work, "%s.out" % self.name)

    def text(self):
        try:
            with open(self.file, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return None


class Mousepad(AccessibleText):
    name = "mousepad"

    def command(self):
        return ["mousepad", "--disable-server", os.path.join(self.work, "mousepad.txt")]


class FeatherPad(AccessibleText):
    name = "featherpad"

    def command(self):
        return ["featherpad", "--standalone"]


class Terminal(FileText):
    """`cat` in raw mode writes every byte the terminal sends it; the
    terminal sends Return, and a pasted line break, as CR."""

    newline = "\r"

    def shell(self):
        return "stty raw -echo; exec cat > %s" % self.file


class Xfce4Terminal(Terminal):
    name = "xfce4-terminal"
    chord = "ctrl+shift+v"
    # Multi-line pastes ask the user first ("unsafe paste"), and the submit's
    # Return would answer that dialog instead of the program.
    asks_first = False

    def start(self):
        folder = os.path.join(os.environ.get("XDG_CONFIG_HOME", os.path.expanduser("~/.config")), "xfce4", "terminal")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "terminalrc"), "w") as f:
            f.write("[Configuration]\nMiscShowUnsafePasteDialog=%s\n" % ("TRUE" if self.asks_first else "FALSE"))
        super().start()

    def command(self):
        return ["xfce4-terminal", "--disable-server", "-x", "sh", "-c", self.shell()]


class Xfce4TerminalAsking(Xfce4Terminal):
    """xfce4-terminal as it comes: a multi-line paste asks "Potentially
    Unsafe Paste" first and inserts nothing until the user answers."""

    name = "xfce4-terminal (asks first)"
    asks_first = True

    def shell(self):
        # Echoed, so that what lands shows on the terminal's screen.
        return "exec cat > %s" % self.file


class XTerm(Terminal):
    name = "xterm"
    chord = "shift+insert"

    def command(self):
        return ["xterm", "-e", "sh", "-c", self.shell()]


class Emacs(FileText):
    name = "emacs"
    chord = "shift+insert"

    def command(self):
        save = ('(progn (switch-to-buffer "dictation") (fundamental-mode) '
                '(run-with-timer 0.2 0.2 (lambda () (with-current-buffer "dictation" '
                '(write-region (point-min) (point-max) "%s" nil (quote quiet))))))' % self.file)
        return ["emacs", "-Q", "--eval", save]


class Browser(App):
    """A text area that writes its value into the page title."""

    def __init__(self, work):
        super().__init__(work)
        self.page = os.path.join(work, "pad.html")
        with open(self.page, "w") as f:
            f.write(PAGE)
        self.profile = tempfile.mkdtemp(dir=work, prefix=self.name + "-")

    def text(self):
        window = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
        window = window.split()[-1] if "window id" in window else None
        if not window or window == "0x0":
            return None
        out = subprocess.run(["xprop", "-id", window, "-notype", "_NET_WM_NAME"], capture_output=True).stdout
        title = out.decode("utf-8", "replace")
        start = title.find('"v:')
        if start < 0:
            return None
        end = title.find(" ", start)
        return urllib.parse.unquote(title[start + 3:end if end > 0 else len(title)].rstrip('"\n'))


class Chromium(Browser):
    name = "chromium"

    def command(self):
        return ["chromium", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--force-renderer-accessibility", "--user-data-dir=" + self.profile,
                "file://" + self.page]


class Firefox(Browser):
    name = "firefox"

    def command(self):
        return ["firefox-esr", "--no-remote", "--profile", self.profile, "file://" + self.page]


APPS = [Mousepad, FeatherPad, Xfce4Terminal, XTerm, Emacs, Chromium, Firefox]

# Layouts people type with, and the group active when dictating: the chord
# must still be one the application recognises, and the user's group kept.
LAYOUTS = [  # (setxkbmap arguments, the group to lock)
    (["-layout", "us,ru"], 1),
    (["-layout", "us,ru", "-variant", "dvorak,"], 1),  # "v" found through the Latin group's own place
    (["-layout", "us,gr"], 1),
    (["-layout", "de"], 0),
    (["-layout", "fr"], 0),
    (["-layout", "us", "-variant", "dvorak"], 0),
    (["-layout", "de", "-variant", "neo"], 0),
]
LAYOUT_APPS = [Mousepad, FeatherPad, Xfce4Terminal, XTerm, Chromium]


class Suite(KeyboardSuite):
    def wait_text(self, app, expected, timeout=8):
        deadline = time.monotonic() + timeout
        got = app.text()
        while got != expected:
            if time.monotonic() > deadline:
                raise Failure("%s holds %r, expected %r" % (app.name, got, expected))
            time.sleep(0.1)
            got = app.text()

    def row(self, app, scribe, letters="ab"):
        if letters:
            scribe.send(cmd="set_trigger", key="F8")
            time.sleep(0.3)
            # A letter, the trigger, a letter: the trigger is removed, the letters arrive in order.
            self.keys("script", "+a", "30", "-a", "30", "+F8", "30", "-F8", "30", "+b", "30", "-b")
            scribe.events.wait(lambda e: e == {"event": "key", "key": "F8", "down": False}, 5, "the trigger's release")
            self.wait_text(app, letters)
        scribe.send(cmd="snapshot", id=app.name)
        snapshot = scribe.reply("snapshot")
        if snapshot.get("event") != "snapshot":
            raise Failure("snapshot: %r" % snapshot)
        scribe.send(cmd="set_clipboard", text=TEXT)
        if scribe.reply("clipboard_set").get("event") != "clipboard_set":
            raise Failure("set_clipboard refused")
        scribe.send(cmd="paste_chord", submit=True, confirm=True)
        sent = scribe.reply("chord_sent")
        if sent.get("event") != "chord_sent":
            raise Failure("paste_chord: %r" % sent)
        read = scribe.events.wait(lambda e: e.get("event") == "paste_read", 3, "paste_read")
        pasted = TEXT.replace("\n", app.newline) if app.newline != "\n" else TEXT
        self.wait_text(app, letters + pasted + app.newline)
        if read.get("chord") != app.chord:
            raise Failure("pasted with %r, expected %r" % (read.get("chord"), app.chord))
        if not read.get("read"):
            raise Failure("the text arrived but the helper says nobody read it: %r" % read)
        if read.get("landed") is False:
            raise Failure("the text arrived but the helper says it did not land: %r" % read)
        held = self.held()
        if held:
            raise Failure("keys left down: %r" % held)
        return snapshot, read

    def one(self, kind, work, label, letters="ab", group=None):
        """One row; the name of what failed, or None."""
        app = kind(work)
        scribe = None
        started = time.monotonic()
        try:
            app.start()
            scribe = Scribe(self.quorvel)
            snapshot, read = self.row(app, scribe, letters)
            if group is not None and self.group() != group:
                raise Failure("the user's group %d became %d" % (group, self.group()))
            print("| %s | %s | %s | ✓ (%.1f s) | %s | %s |" % (
                label, json.dumps(snapshot.get("text_field")), read.get("chord"),
                time.monotonic() - started, json.dumps(read.get("read")), json.dumps(read.get("landed"))), flush=True)
            return None
        except Exception as error:  # noqa: BLE001 - every failure is reported the same way
            print("| %s | FAIL: %s |" % (label, error), flush=True)
            if scribe:
                print("  helper stderr: %r" % scribe.stderr.all[-20:], flush=True)
            return label
        finally:
            if scribe:
                scribe.close()
            app.close()
            for key in self.held():
                self.keys("release", key)

    def unsafe_paste(self, work):
        """The text read and not inserted: paste_read must not say it landed."""
        app = Xfce4TerminalAsking(work)
        app.file = os.path.join(work, "xfce4-terminal-asking.out")
        scribe = None
        label = app.name
        try:
            app.start()
            scribe = Scribe(self.quorvel)
            scribe.send(cmd="snapshot", id=label)
            scribe.reply("snapshot")
            scribe.send(cmd="set_clipboard", text=TEXT)
            scribe.reply("clipboard_set")
            scribe.send(cmd="paste_chord", submit=False, confirm=True)
            if scribe.reply("chord_sent").get("event") != "chord_sent":
                raise Failure("paste_chord: %r" % scribe.events.all[-1])
            read = scribe.events.wait(lambda e: e.get("event") == "paste_read", 3, "paste_read")
            if read.get("landed") is not False or app.text():
                raise Failure("the terminal asked first and holds %r; paste_read %r" % (app.text(), read))
            print("| %s | – | %s | nothing, as asked | %s | %s |" % (
                label, read.get("chord"), json.dumps(read.get("read")), json.dumps(read.get("landed"))), flush=True)
            return None
        except Exception as error:  # noqa: BLE001 - every failure is reported the same way
            print("| %s | FAIL: %s |" % (label, error), flush=True)
            return label
        finally:
            if scribe:
                scribe.close()
            app.close()
            for key in self.held():
                self.keys("release", key)

    def group(self):
        return int(subprocess.run([self.keys_tool, "group"], capture_output=True, text=True, check=True).stdout)

    def run(self, only=None, layouts=True):
        work = tempfile.mkdtemp(prefix="quorvel-apps-")
        failed = []
        print("| application | snapshot | chord | arrived | read | landed |", flush=True)
        print("|---|---|---|---|---|---|", flush=True)
        try:
            for kind in APPS:
                if not only or only in kind.name:
                    failed.append(self.one(kind, work, kind.name))
            if not only or only in Xfce4TerminalAsking.name:
                failed.append(self.unsafe_paste(work))
            if layouts:
                print("\n| layout (group) and application | snapshot | chord | arrived | read | landed |", flush=True)
                print("|---|---|---|---|---|---|", flush=True)
                for arguments, group in LAYOUTS:
                    subprocess.run(["setxkbmap", *arguments], check=True)
                    subprocess.run([self.keys_tool, "group", str(group)], capture_output=True, check=True)
                    for kind in LAYOUT_APPS:
                        if only and only not in kind.name:
                            continue
                        label = "%s (%d) %s" % (" ".join(a for a in arguments if not a.startswith("-")), group,
                                                kind.name)
                        failed.append(self.one(kind, work, label, letters="", group=group))
        finally:
            subprocess.run(["setxkbmap", "-layout", "us"], check=False)
            shutil.rmtree(work, ignore_errors=True)
        return [f for f in failed if f]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--only", help="run the applications whose name contains this")
    parser.add_argument("--no-layouts", action="store_true", help="leave out the table of keyboard layouts")
    args = parser.parse_args()
    failed = Suite(args.quorvel, args.keys).run(args.only, layouts=not args.no_layouts)
    print("%d failed: %s" % (len(failed), ", ".join(failed)) if failed else "all passed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
