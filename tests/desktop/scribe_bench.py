#!/usr/bin/env python3
"""The dictation helper measured end to end with a real GTK text field and
real Chromium, on a real X server or in a Wayland session (headless sway).

Runs inside tests/desktop/desktop-session with QUORVEL_DESKTOP_WM=openbox, or
inside tests/desktop/wayland-session.
Prints, with p50 / p95 / p99 and the worst case:
  start -> ready             from starting the helper to its "ready" line
  key press -> key line      from the moment the X server had the key (the
                             Xvfb keyboard, as a user types) to the helper's line
  snapshot -> reply
  paste_chord -> text        from sending paste_chord (target in front, no
                             modifier held) to the whole text standing in the
                             field, the helper's 60 ms wait included
and, for the same texts, what a typist from Debian's packages takes
(xdotool type on X11, wtype on Wayland). In a Wayland session keys are
typed by the compositor's virtual keyboard, which the helper does not watch,
so the key row is left out there. Exit status 1 on a lost key line, an error reply or a paste
that never arrives; never on a time.

    QUORVEL_DESKTOP_WM=openbox tests/desktop/desktop-session python3 tests/desktop/scribe_bench.py \\
        --quorvel build/quorvel --keys build/tests/xvfb_keys [--short]
"""

import argparse
import http.server
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from chromium_e2e import chromium_binary, set_enabled  # noqa: E402
from scribe_e2e import SYSTEM_PYTHON, Failure, active_pid  # noqa: E402

# 54 characters, as in the figure a peer publishes, with letters outside ASCII.
SHORT_TEXT = "Grüße aus Köln: the quick brown fox jumps over 漢字 😀 ok"
assert len(SHORT_TEXT) == 54


def on_wayland():
    return bool(os.environ.get("WAYLAND_DISPLAY"))


def focused_pid():
    if not on_wayland():
        return active_pid()
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, check=True).stdout)
    stack = [tree]
    while stack:
        node = stack.pop()
        if node.get("focused") and node.get("pid"):
            return node["pid"]
        stack += node.get("nodes", []) + node.get("floating_nodes", [])
    return None


def long_text(length):
    unit = "Dictated words, façade and naïve café. "
    return (unit * (length // len(unit) + 1))[:length]


class TimedLines:
    """A child's output lines with the monotonic time each arrived."""

    def __init__(self, stream, parse=lambda line: line):
        self.queue = queue.Queue()
        self.all = []
        self.parse = parse
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            item = (time.monotonic(), self.parse(raw.decode("utf-8", "replace").rstrip("\n")))
            self.all.append(item)
            self.queue.put(item)
        self.queue.put(None)

    def wait(self, matches, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("%s: not within %s s" % (what, timeout))
            try:
                item = self.queue.get(timeout=left)
            except queue.Empty:
                continue
            if item is None:
                raise Failure("%s: the output ended" % what)
            if matches(item[1]):
                return item

    def drain(self):
        while not self.queue.empty():
            self.queue.get()


class Helper:
    def __init__(self, binary):
        env = dict(os.environ, QUORVEL_PLATFORM="native")
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary, "--scribe"], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.events = TimedLines(self.process.stdout, json.loads)
        # In a Wayland session without a portal the helper says why it cannot
        # watch keys instead; it pastes all the same.
        started = ("ready", "permission_missing", "keys_unavailable")
        self.ready_at, first = self.events.wait(lambda e: e.get("event") in started, 20, "ready")
        self.first_event = first["event"]

    def send(self, **command):
        self.process.stdin.write((json.dumps(command) + "\n").encode())
        self.process.stdin.flush()
        return time.monotonic()

    def reply(self, name, timeout=10, **fields):
        def matches(e):
            if e.get("event") == "error":
                raise Failure("%s: error %r" % (name, e))
            return e.get("event") == name and all(e.get(k) == v for k, v in fields.items())
        return self.events.wait(matches, timeout, name)

    def close(self):
        if self.process.poll() is None:
            self.send(cmd="shutdown")
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)


class Keyboard:
    def __init__(self, tool):
        self.tool = tool

    def run(self, *args):
        return subprocess.run([self.tool, *args], check=True, capture_output=True, text=True).stdout



class GtkField:
    """The test's GTK 3 window with one entry; each change of its text is a line."""

    name = "GTK 3 entry"

    def __init__(self):
        self.process = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "fixtures", "text_field_app.py")],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = TimedLines(self.process.stdout)
        self.lines.wait(lambda l: l == "ready", 30, "text field ready")
        wait_until(lambda: focused_pid() == self.process.pid, 10, "the text field in front")

    def landed(self, text, timeout):
        """The time the field's text became `text`."""
        wanted = "text " + json.dumps(text)
        return self.lines.wait(lambda l: l == wanted, timeout, "%d characters in the field" % len(text))[0]

    def empty(self):
        texts = [l for _, l in self.lines.all if l.startswith("text ")]
        return not texts or texts[-1] == 'text ""'

    def prepare(self, text):
        """Empties the field for the next round (the fixture does it on SIGUSR1)."""
        if not self.empty():
            self.process.send_signal(signal.SIGUSR1)
            self.landed("", 5)

    def close(self):
        self.process.terminate()
        self.process.wait(5)


# The page tells its length at every input; told "clear" (once the text a
# round waits for stood there), it empties itself and tells that too.
PAD = """<!doctype html><title>pad</title>
<textarea autofocus style="width:90vw;height:80vh" oninput="tell(this)"></textarea>
<script>
function tell(area) {
  fetch('/n?' + [...area.value].length).then(r => r.text()).then(t => {
    if (t == 'clear') { area.value = ''; tell(area); }
  });
}
</script>"""


class ChromiumField:
    """A text area in real Chromium that tells a local server its length at every input."""

    name = "Chromium textarea"

    def __init__(self):
        self.lengths = queue.Queue()
        self.seen = []
        self.clear_at = None
        lengths, seen, field = self.lengths, self.seen, self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = PAD.encode() if self.path == "/" else b""
                if self.path.startswith("/n?"):
                    seen.append(int(self.path[3:]))
                    lengths.put((time.monotonic(), seen[-1]))
                    if seen[-1] and seen[-1] == field.clear_at:
                        body = b"clear"
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.profile = tempfile.mkdtemp(prefix="quorvel-bench-chromium-")
        # On Wayland Chromium joins the accessibility bus only where
        # accessibility is on when it starts.
        set_enabled(True)
        flags = ["--no-sandbox"] if os.geteuid() == 0 else []
        if on_wayland():
            flags += ["--ozone-platform=wayland"]
        self.process = subprocess.Popen(
            [chromium_binary(), *flags, "--disable-gpu", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-dev-shm-usage", "--force-renderer-accessibility", "--user-data-dir=" + self.profile,
             "http://127.0.0.1:%d/" % self.server.server_address[1]],
            env=dict(os.environ, ACCESSIBILITY_ENABLED="1"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        wait_until(lambda: focused_pid() in self.pids(), 40, "Chromium in front")
        time.sleep(2)  # the page loaded and its text area focused

    def pids(self):
        out = subprocess.run(["pgrep", "-s", str(self.process.pid)], capture_output=True, text=True).stdout
        return {int(p) for p in out.split()}

    def landed(self, text, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                at, length = self.lengths.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure("%d characters in Chromium's text area: not within %s s" % (len(text), timeout))
            if length == len(text):
                return at

    def empty(self):
        return not self.seen or self.seen[-1] == 0

    def prepare(self, text):
        """Waits for the page to have emptied itself after the last round."""
        if not self.empty():
            self.landed("", 5)
        self.clear_at = len(text)

    def close(self):
        try:
            os.killpg(self.process.pid, 9)
        except ProcessLookupError:
            pass
        self.process.wait(5)
        self.server.shutdown()
        shutil.rmtree(self.profile, ignore_errors=True)


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise Failure("%s: not within %s s" % (what, timeout))
        time.sleep(0.05)


def figures(values_ms):
    values = sorted(values_ms)
    if not values:
        return "-"

    def at(p):
        return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]
    return "%7.2f %7.2f %7.2f %7.2f  (%d)" % (at(50), at(95), at(99), values[-1], len(values))


def row(label, values_ms):
    print("%-48s %s" % (label, figures(values_ms)), flush=True)


def measure_ready(binary, runs):
    """Start to the first event: `ready`, or where keys cannot be watched
    (a headless sway has no portal), the event that says why."""
    took, events = [], set()
    for _ in range(runs):
        helper = Helper(binary)
        took.append((helper.ready_at - helper.started) * 1000)
        events.add(helper.first_event)
        helper.close()
    return took, " or ".join(sorted(events))


def measure_keys(helper, keyboard, presses):
    """The trigger pressed and released `presses` times at typing speed."""
    helper.send(cmd="set_trigger", key="F8")
    time.sleep(0.3)
    helper.events.drain()
    steps = []
    for _ in range(presses):
        steps += ["+F8", "30", "-F8", "30"]
    stamps = [float(line.split()[1]) for line in keyboard.run("stamped", *steps).split("\n") if line]
    lines = []
    deadline = time.monotonic() + 5
    while len(lines) < len(stamps) and time.monotonic() < deadline:
        try:
            item = helper.events.queue.get(timeout=0.1)
        except queue.Empty:
            continue
        if item and item[1].get("event") == "key" and item[1].get("key") == "F8":
            lines.append(item)
    if len(lines) != len(stamps):
        raise Failure("key lines: %d of %d key events reported" % (len(lines), len(stamps)))
    for (at, event), stamp, down in zip(lines, stamps, [True, False] * presses):
        if event["down"] != down:
            raise Failure("key lines out of order: %r" % [e for _, e in lines])
    return [(at - stamp) * 1000 for (at, _), stamp in zip(lines, stamps)]


def measure_snapshots(helper, count):
    # A browser just started shows its text area on the accessibility bus a
    # few seconds later; the rounds start once it is there.
    deadline = time.monotonic() + 30
    while True:
        helper.send(cmd="snapshot", id=999)
        if helper.reply("snapshot", id=999)[1].get("text_field") is True:
            break
        if time.monotonic() > deadline:
            raise Failure("snapshot never found the text field")
        time.sleep(0.5)
    took = []
    for i in range(count):
        sent = helper.send(cmd="snapshot", id=1000 + i)
        at, reply = helper.reply("snapshot", id=1000 + i)
        if reply.get("text_field") is not True:
            raise Failure("snapshot did not find the text field: %r" % reply)
        took.append((at - sent) * 1000)
    return took


def measure_pastes(helper, field, text, runs):
    took = []
    for _ in range(runs):
        field.prepare(text)
        helper.send(cmd="set_clipboard", text=text)
        helper.reply("clipboard_set")
        helper.send(cmd="snapshot", id=1)
        helper.reply("snapshot", id=1)
        sent = helper.send(cmd="paste_chord", submit=False)
        helper.reply("chord_sent")
        took.append((field.landed(text, 5) - sent) * 1000)
    return took


def measure_typist(field, text, runs):
    """xdotool (wtype on Wayland) typing the same text, from its start to the
    whole text in the field; xdotool at its default pace (faster, it loses
    the characters it types through a remapped key)."""
    typist = ["wtype"] if on_wayland() else ["xdotool", "type"]
    if not shutil.which(typist[0]):
        return None
    took = []
    for _ in range(runs):
        field.prepare(text)
        started = time.monotonic()
        subprocess.run(typist + [text], check=True, capture_output=True)
        try:
            took.append((field.landed(text, 60) - started) * 1000)
        except Failure:
            return "wrong text"
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--short", action="store_true", help="a few rounds, as CI runs it")
    options = parser.parse_args()
    rounds = dict(ready=3, keys=40, snapshots=20, pastes=3) if options.short else \
        dict(ready=20, keys=500, snapshots=200, pastes=20)
    keyboard = Keyboard(options.keys)
    texts = [("54 characters", SHORT_TEXT), ("1,000 characters", long_text(1000)),
             ("10,000 characters", long_text(10000))]
    print("%-48s %7s %7s %7s %7s  (n)   ms" % ("", "p50", "p95", "p99", "max"), flush=True)
    # Chromium first: on sway 1.7 a Chromium started after a virtual
    # keyboard's client has gone (every helper and wtype are such clients)
    # crashes at once. The GTK window then opens in front of it.
    chromium = None
    try:
        chromium = ChromiumField()
        gtk = GtkField()
        try:
            took, first = measure_ready(options.quorvel, rounds["ready"])
            row("start -> %s" % first, took)
            helper = Helper(options.quorvel)
            try:
                if not on_wayland():
                    row("key press -> key line", measure_keys(helper, keyboard, rounds["keys"]))
                row("snapshot -> reply (GTK)", measure_snapshots(helper, rounds["snapshots"]))
                for label, text in texts:
                    row("paste_chord -> text, GTK, %s" % label, measure_pastes(helper, gtk, text, rounds["pastes"]))
            finally:
                helper.close()
            for label, text in texts[:1 if options.short else 2]:
                typed = measure_typist(gtk, text, max(1, rounds["pastes"] // 4))
                typist = "wtype" if on_wayland() else "xdotool type"
                if isinstance(typed, list):
                    row("%s -> text, GTK, %s" % (typist, label), typed)
                else:
                    print("%-48s %s" % ("%s, GTK, %s" % (typist, label), typed or "not installed"), flush=True)
        finally:
            gtk.close()
        wait_until(lambda: focused_pid() in chromium.pids(), 10, "Chromium in front again")
        helper = Helper(options.quorvel)
        try:
            row("snapshot -> reply (Chromium)", measure_snapshots(helper, rounds["snapshots"]))
            for label, text in texts:
                row("paste_chord -> text, Chromium, %s" % label,
                    measure_pastes(helper, chromium, text, rounds["pastes"]))
        finally:
            helper.close()
    except Failure as failure:
        print("FAIL %s" % failure, flush=True)
        return 1
    finally:
        if chromium:
            chromium.close()
    if not on_wayland() and keyboard.run("held").split():
        print("FAIL keys left down: %s" % keyboard.run("held").split(), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
