#!/usr/bin/env python3
"""The real quorvel binary in `--scribe` mode on a real X server.

Runs inside tests/desktop/desktop-session with QUORVEL_DESKTOP_WM=openbox
(Xvfb, a window manager, the accessibility bus). A GTK window with one text
field (fixtures/text_field_app.py) is the application in front; user input
enters through the Xvfb keyboard device (xvfb_keys), never through the XTEST
device the helper posts with. Exit status 0 when every case passes.

    QUORVEL_DESKTOP_WM=openbox tests/desktop/desktop-session \\
        python3 tests/desktop/scribe_e2e.py --quorvel build/quorvel --keys build/tests/xvfb_keys
"""

import argparse
import json
import os
import queue
import random
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with the GTK bindings



def start_xvfb():
    """A second X server on a free display. Two servers starting at once can
    pick the same number and the loser exits, so it is started again."""
    for _ in range(10):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number comes in two writes, the digits then a newline; closing
        # the pipe between them kills the server.
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        display = number.decode().strip()
        if display:
            return xvfb, display
        xvfb.wait(5)
        time.sleep(random.random() / 2)
    raise Failure("Xvfb did not start")

class Failure(Exception):
    pass


class Lines:
    """Lines of a child's standard output, kept and queued as they come."""

    def __init__(self, stream, parse=lambda line: line):
        self.all = []
        self.queue = queue.Queue()
        self.parse = parse
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            item = self.parse(raw.decode("utf-8", "replace").rstrip("\n"))
            self.all.append(item)
            self.queue.put(item)

    def drain(self):
        while not self.queue.empty():
            self.queue.get()

    def wait(self, matches, timeout, what):
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            try:
                item = self.queue.get(timeout=0.05)
            except queue.Empty:
                continue
            seen.append(item)
            if matches(item):
                return item
        raise Failure("%s: not within %s s; saw %r" % (what, timeout, seen[-12:]))

    def collect(self, seconds):
        """Everything that arrives within the next seconds."""
        deadline = time.monotonic() + seconds
        got = []
        while time.monotonic() < deadline:
            try:
                got.append(self.queue.get(timeout=0.05))
            except queue.Empty:
                pass
        return got


class TextField:
    def __init__(self):
        self.process = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "fixtures", "text_field_app.py")],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = Lines(self.process.stdout)
        self.lines.wait(lambda l: l == "ready", 30, "text field app ready")
        deadline = time.monotonic() + 10
        while active_pid() != self.process.pid:
            if time.monotonic() > deadline:
                raise Failure("the text field window never became active")
            time.sleep(0.05)

    def text(self):
        texts = [l for l in self.lines.all if l.startswith("text ")]
        return json.loads(texts[-1][5:]) if texts else ""

    def wait_text(self, expected, timeout=5):
        deadline = time.monotonic() + timeout
        while self.text() != expected:
            if time.monotonic() > deadline:
                raise Failure("field text %r, expected %r" % (self.text(), expected))
            time.sleep(0.02)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)


class Scribe:
    def __init__(self, binary):
        env = dict(os.environ, QUORVEL_PLATFORM="native")
        self.process = subprocess.Popen([binary, "--scribe"], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.events = Lines(self.process.stdout, json.loads)
        self.stderr = Lines(self.process.stderr)
        self.events.wait(lambda e: e.get("event") == "ready", 20, "ready")

    def send(self, **command):
        self.process.stdin.write((json.dumps(command) + "\n").encode())
        self.process.stdin.flush()

    def reply(self, name, timeout=10):
        return self.events.wait(lambda e: e.get("event") in (name, "error"), timeout, name)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(5)


def active_pid():
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    window = out.split()[-1] if "window id" in out else None
    if not window or window == "0x0":
        return None
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], capture_output=True, text=True).stdout
    try:
        return int(out.split()[-1])
    except ValueError:
        return None


class KeyboardSuite:
    """A suite that presses keys through the X server as a user types
    (tests/desktop/xvfb_keys.cpp), with the helper under test."""

    def __init__(self, quorvel, keys):
        self.quorvel = quorvel
        self.keys_tool = keys

    def keys(self, *args):
        subprocess.run([self.keys_tool, *args], check=True)

    def held(self):
        return subprocess.run([self.keys_tool, "held"], capture_output=True, text=True, check=True).stdout.split()


class Suite(KeyboardSuite):
    def clear_field(self, app):
        self.keys("press", "Control_L")
        self.keys("tap", "a")
        self.keys("release", "Control_L")
        self.keys("tap", "BackSpace")
        app.wait_text("")

    # --- cases: each gets a fresh helper and the text field in front ---

    def case_trigger_alone_is_removed_and_reported(self, scribe, app):
        scribe.send(cmd="set_trigger", key="F8")
        time.sleep(0.3)
        scribe.events.drain()
        app.lines.drain()
        self.keys("tap", "F8")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "F8", "down": True}, 5, "F8 down")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "F8", "down": False}, 5, "F8 up")
        reached = [l for l in app.lines.collect(0.5) if "F8" in l]
        if reached:
            raise Failure("the lone trigger reached the application: %r" % reached)

    def case_keys_typed_while_the_trigger_is_held_reach_the_app(self, scribe, app):
        scribe.send(cmd="set_trigger", key="F8")
        time.sleep(0.3)
        self.clear_field(app)
        scribe.events.drain()
        app.lines.drain()
        self.keys("press", "F8")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "F8", "down": True}, 5, "F8 down")
        self.keys("tap", "x")
        app.wait_text("x")
        self.keys("click")
        scribe.events.wait(lambda e: e == {"event": "pointer"}, 5, "pointer while F8 is held")
        self.keys("release", "F8")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "F8", "down": False}, 5, "F8 up")
        self.keys("click")
        if [e for e in scribe.events.collect(0.5) if e.get("event") == "pointer"]:
            raise Failure("pointer reported with no key held")
        if "press F8" in app.lines.all[-20:]:
            raise Failure("the held trigger's press reached the application")

    def case_trigger_with_control_reaches_the_app(self, scribe, app):
        scribe.send(cmd="set_trigger", key="F8")
        time.sleep(0.3)
        scribe.events.drain()
        app.lines.drain()
        self.keys("press", "Control_L")
        self.keys("tap", "F8")
        self.keys("release", "Control_L")
        app.lines.wait(lambda l: l == "press F8", 5, "Control+F8 at the application")
        expected = [("left_ctrl", True), ("F8", True), ("F8", False), ("left_ctrl", False)]
        got = []
        while len(got) < len(expected):
            e = scribe.events.wait(lambda e: e.get("event") == "key", 5, "key events %r" % expected)
            got.append((e["key"], e["down"]))
        if got != expected:
            raise Failure("key events %r, expected %r" % (got, expected))

    def case_fast_keys_that_must_pass_reach_the_app_in_order(self, scribe, app):
        """Keys the logic lets through arrive whole and in order, at typing speed:
        the trigger with a modifier or a letter held (taps of 20 ms, and a hold
        with its repeats), and armed Return with Shift held."""
        scribe.send(cmd="set_trigger", key="F5")
        scribe.send(cmd="arm_enter")
        time.sleep(0.3)
        rows = [  # (typed, what the application must see, a held key whose repeats count)
            (["+Control_L", "20", "+F5", "20", "-F5", "20", "-Control_L"], ["press F5", "release F5"], False),
            (["+q", "20", "+F5", "20", "-F5", "20", "-q"], ["press q", "press F5", "release F5", "release q"], False),
            (["+Shift_L", "20", "+Return", "20", "-Return", "20", "-Shift_L"], ["press Return", "release Return"],
             False),
            (["+Control_L", "20", "+F5", "900", "-F5", "20", "-Control_L"], ["press F5", "release F5"], True),
        ]
        for steps, wanted, held in rows:
            self.clear_field(app)
            app.lines.drain()
            self.keys("script", *steps)
            names = {w.split()[1] for w in wanted}
            got = [l for l in app.lines.collect(1.0) if l.split()[0] in ("press", "release") and l.split()[1] in names]
            if held:
                # The hold's repeats come as further presses between its press and release.
                ok = got[:1] == ["press F5"] and got[-1:] == ["release F5"] and got.count("press F5") >= 3
            else:
                ok = got == wanted
            if not ok:
                raise Failure("%s: the application saw %r, expected %r%s" %
                              (" ".join(steps), got, wanted, " with repeats" if held else ""))

    def case_fast_keys_typed_while_the_removed_trigger_is_held_arrive_whole(self, scribe, app):
        """The trigger pressed alone is removed; letters typed at speed while it is
        held reach the application whole, and the trigger's release never does."""
        scribe.send(cmd="set_trigger", key="F5")
        time.sleep(0.3)
        rows = [
            ["+F5", "100", "+a", "20", "-a", "100", "-F5"],
            ["+F5", "30", "+a", "20", "+s", "20", "-a", "20", "-s", "30", "-F5"],
            ["+F5", "800", "+a", "20", "-a", "300", "-F5"],  # typed among the trigger's repeats
        ]
        for steps in rows:
            self.clear_field(app)
            app.lines.drain()
            scribe.events.drain()
            self.keys("script", *steps)
            letters = [s[1:] for s in steps if s[0] == "+" and s != "+F5"]
            app.wait_text("".join(letters))
            got = [l for l in app.lines.collect(0.8)
                   if l.split()[0] in ("press", "release") and l.split()[1] in letters + ["F5"]]
            wanted_presses = ["press " + k for k in letters]
            wanted_releases = ["release " + k for k in letters]
            if [l for l in got if "F5" in l]:
                raise Failure("%s: the removed trigger reached the application: %r" % (" ".join(steps), got))
            if [l for l in got if l.startswith("press")] != wanted_presses or \
                    sorted(l for l in got if l.startswith("release")) != sorted(wanted_releases):
                raise Failure("%s: the application saw %r" % (" ".join(steps), got))
            scribe.events.wait(lambda e: e == {"event": "key", "key": "F5", "down": False}, 5, "F5 up reported")

    def case_armed_escape_is_removed_then_passes_when_disarmed(self, scribe, app):
        scribe.send(cmd="arm_escape")
        time.sleep(0.3)
        app.lines.drain()
        self.keys("tap", "Escape")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "escape", "down": True}, 5, "escape down")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "escape", "down": False}, 5, "escape up")
        if [l for l in app.lines.collect(0.5) if "Escape" in l]:
            raise Failure("armed Escape reached the application")
        scribe.send(cmd="disarm_escape")
        time.sleep(0.3)
        self.keys("tap", "Escape")
        app.lines.wait(lambda l: l == "press Escape", 5, "disarmed Escape at the application")

    def case_typing_passes_and_is_reported_as_other(self, scribe, app):
        scribe.send(cmd="set_trigger", key="F8")
        scribe.send(cmd="arm_enter")
        time.sleep(0.3)
        self.clear_field(app)
        scribe.events.drain()
        self.keys("tap", "q", "v", "l")
        app.wait_text("qvl")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "other", "down": True}, 5, "other down")
        scribe.events.wait(lambda e: e == {"event": "key", "key": "other", "down": False}, 5, "other up")

    def case_snapshot_names_the_app_and_its_text_field(self, scribe, app):
        scribe.send(cmd="snapshot", id=7)
        snap = scribe.reply("snapshot")
        if snap.get("id") != 7 or snap.get("text_field") is not True or not snap.get("app"):
            raise Failure("snapshot %r" % snap)
        if snap["app"] not in ("quorvel-text-field", "Quorvel Text Field"):
            raise Failure("snapshot names %r, not the text field app" % snap["app"])

    def case_clipboard_is_served_and_marked_secret(self, scribe, app):
        text = "Grüße from quorvel ✓ – line\ttab"
        scribe.send(cmd="set_clipboard", text=text)
        reply = scribe.reply("clipboard_set")
        if reply.get("event") != "clipboard_set":
            raise Failure("set_clipboard: %r" % reply)
        got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=5).stdout
        if got.decode() != text:
            raise Failure("clipboard holds %r" % got)
        targets = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], capture_output=True,
                                 text=True, timeout=5).stdout.split()
        for needed in ("UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TARGETS", "x-kde-passwordManagerHint"):
            if needed not in targets:
                raise Failure("target %s missing from %r" % (needed, targets))
        hint = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "x-kde-passwordManagerHint"],
                              capture_output=True, timeout=5).stdout
        if hint != b"secret":
            raise Failure("password manager hint %r" % hint)
        latin1 = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "STRING"], capture_output=True,
                                timeout=5).stdout
        if latin1 != text.encode("latin-1", "replace"):
            raise Failure("STRING target %r" % latin1)

    def paste(self, scribe, app, text, layout="us", shift_held=0.0, submit=False):
        self.clear_field(app)
        scribe.send(cmd="snapshot", id=1)
        scribe.reply("snapshot")
        scribe.send(cmd="set_clipboard", text=text)
        if scribe.reply("clipboard_set").get("event") != "clipboard_set":
            raise Failure("set_clipboard failed")
        if layout != "us":
            subprocess.run(["setxkbmap", layout], check=True)
        try:
            if shift_held:
                self.keys("press", "Shift_L")
            sent_at = time.monotonic()
            scribe.send(cmd="paste_chord", submit=submit)
            if shift_held:
                time.sleep(shift_held)
                released_at = time.monotonic()
                self.keys("release", "Shift_L")
            reply = scribe.reply("chord_sent")
            if reply.get("event") != "chord_sent":
                raise Failure("paste_chord: %r" % reply)
            if shift_held and time.monotonic() - sent_at < shift_held:
                raise Failure("chord sent while Shift was still held (released at +%.2f s)" % (released_at - sent_at))
            app.wait_text(text)
            if submit:
                app.lines.wait(lambda l: l == "press Return", 5, "Return after the paste")
        finally:
            if layout != "us":
                subprocess.run(["setxkbmap", "us"], check=True)
        time.sleep(0.2)
        left = [k for k in self.held() if k.startswith(("Control", "Shift", "Alt", "Super", "Meta"))]
        if left:
            raise Failure("modifiers left down after the paste: %r" % left)

    def case_paste_puts_the_text_into_the_field(self, scribe, app):
        self.paste(scribe, app, "pasted by quorvel")

    def case_paste_with_dvorak_layout(self, scribe, app):
        self.paste(scribe, app, "dvorak paste", layout="dvorak")

    def case_paste_waits_for_shift_to_be_released(self, scribe, app):
        self.paste(scribe, app, "after shift", shift_held=0.3)

    def case_paste_with_submit_presses_return(self, scribe, app):
        scribe.send(cmd="arm_enter")  # our own Return is never removed
        self.paste(scribe, app, "submitted", submit=True)

    def case_typing_goes_on_while_the_helper_is_stopped_or_dead(self, scribe, app):
        scribe.send(cmd="set_trigger", key="F8")
        scribe.send(cmd="arm_escape")
        time.sleep(0.3)
        self.clear_field(app)
        os.kill(scribe.process.pid, signal.SIGSTOP)
        try:
            self.keys("tap", "F8", "Escape", "s", "t")
            app.wait_text("st")
        finally:
            os.kill(scribe.process.pid, signal.SIGCONT)
        self.keys("tap", "o")
        app.wait_text("sto")
        scribe.process.kill()
        scribe.process.wait(5)
        self.keys("tap", "F8", "Escape", "p")
        app.wait_text("stop")

    def case_paste_brings_the_target_back_to_the_front(self, scribe, app):
        self.clear_field(app)
        scribe.send(cmd="snapshot", id=3)
        scribe.reply("snapshot")
        other = TextField()  # a second window takes the front
        try:
            scribe.send(cmd="set_clipboard", text="back in front")
            scribe.reply("clipboard_set")
            scribe.send(cmd="paste_chord", submit=False)
            reply = scribe.reply("chord_sent")
            if reply.get("event") != "chord_sent":
                raise Failure("paste_chord: %r" % reply)
            app.wait_text("back in front")
            if active_pid() != app.process.pid:
                raise Failure("the target is not in front after the paste")
            if other.text():
                raise Failure("the other window got %r" % other.text())
        finally:
            other.close()

    def case_paste_after_the_app_quit_is_target_lost(self, scribe, app):
        scribe.send(cmd="snapshot", id=2)
        scribe.reply("snapshot")
        scribe.send(cmd="set_clipboard", text="nobody")
        scribe.reply("clipboard_set")
        app.close()
        time.sleep(0.3)
        scribe.send(cmd="paste_chord", submit=False)
        reply = scribe.reply("chord_sent")
        if reply.get("event") != "error" or reply.get("code") != "target_lost":
            raise Failure("paste_chord after quit: %r" % reply)

    def wayland_session_is_told_and_reported(self):
        env = dict(os.environ, QUORVEL_PLATFORM="native", XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY="wayland-0")
        process = subprocess.Popen([self.quorvel, "--scribe"], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            events = Lines(process.stdout, json.loads)
            stderr = Lines(process.stderr)
            # Refused input devices are a permission to grant; none at all (a
            # machine without keyboards) leaves nothing to grant.
            events.wait(lambda e: e == {"event": "permission_missing", "permission": "accessibility"} or
                        e.get("event") == "keys_unavailable" and e.get("reason") == "no_portal", 10,
                        "permission_missing or keys_unavailable")
            stderr.wait(lambda l: "Wayland" in l and "X11" in l, 5, "the Wayland explanation on stderr")
            # Still serving commands.
            process.stdin.write(b'{"cmd":"nonsense"}\n')
            process.stdin.flush()
            events.wait(lambda e: e.get("code") == "unknown_command", 5, "a reply after permission_missing")
            if process.poll() is not None:
                raise Failure("the helper ended with status %s" % process.returncode)
        finally:
            process.kill()
            process.wait(5)

    def x_server_killed_ends_the_helper_cleanly(self):
        """The X server dies under the helper: it says why and ends with status 0."""
        xvfb, display = start_xvfb()
        env = dict(os.environ, QUORVEL_PLATFORM="native", DISPLAY=":" + display)
        process = subprocess.Popen([self.quorvel, "--scribe"], env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            events = Lines(process.stdout, json.loads)
            stderr = Lines(process.stderr)
            try:
                events.wait(lambda e: e.get("event") == "ready", 20, "ready")
            except Failure as error:
                raise Failure("%s on :%s; stderr %r" % (error, display, stderr.all[:8]))
            process.stdin.write(b'{"cmd":"set_trigger","key":"F5"}\n')
            process.stdin.flush()
            time.sleep(0.3)
            xvfb.kill()
            started = time.monotonic()
            try:
                status = process.wait(5)
            except subprocess.TimeoutExpired:
                raise Failure("still running 5 s after the X server died")
            took = time.monotonic() - started
            print("  ended %.2f s after the X server died, status %d" % (took, status), flush=True)
            if status != 0 or took > 2:
                raise Failure("status %r after %.2f s" % (status, took))
            stderr.wait(lambda l: "lost the connection to the X server" in l, 2, "the reason on stderr")
        finally:
            if process.poll() is None:
                process.kill()
            process.wait(5)
            xvfb.kill()
            xvfb.wait(5)

    def run(self, only=None):
        cases = [name for name in dir(self) if name.startswith("case_") and (not only or only in name)]
        failed = []
        for name in cases:
            app = scribe = None
            started = time.monotonic()
            try:
                app = TextField()
                scribe = Scribe(self.quorvel)
                getattr(self, name)(scribe, app)
                print("PASS %s (%.1f s)" % (name[5:], time.monotonic() - started), flush=True)
            except Exception as error:  # noqa: BLE001 - every failure is reported the same way
                failed.append(name)
                print("FAIL %s: %s" % (name[5:], error), flush=True)
                if scribe:
                    print("  helper stderr: %r" % scribe.stderr.all[-40:], flush=True)
            finally:
                if scribe:
                    scribe.close()
                if app:
                    app.close()
        # Cases with a setup of their own (no text field, no shared helper).
        for name in ("x_server_killed_ends_the_helper_cleanly", "wayland_session_is_told_and_reported"):
            if only and only not in name:
                continue
            try:
                getattr(self, name)()
                print("PASS %s" % name, flush=True)
            except Failure as error:
                failed.append(name)
                print("FAIL %s: %s" % (name, error), flush=True)
        return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--only", help="run the cases whose name contains this")
    parser.add_argument("--rounds", type=int, default=1, help="run the whole table this many times")
    args = parser.parse_args()
    failed = []
    for round_number in range(args.rounds):
        if args.rounds > 1:
            print("round %d" % (round_number + 1), flush=True)
        failed += Suite(args.quorvel, args.keys).run(args.only)
    print("%d failed" % len(failed) if failed else "all passed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
