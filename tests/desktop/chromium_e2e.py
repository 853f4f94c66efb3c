#!/usr/bin/env python3
"""The real quorvel binary against real Chromium over AT-SPI.

Runs inside tests/desktop/desktop-session (Xvfb, private session bus,
accessibility bus). Serves the fixture pages, starts Chromium, runs quorvel
and checks the lines it writes. Exit status 0 when every scenario passes.

    tests/desktop/desktop-session python3 tests/desktop/chromium_e2e.py --quorvel build/quorvel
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios as scenarios_runner  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


class FixtureServer:
    """Serves the fixtures; GET /go answers 404 until the test says go; GET
    /seen notes when a page said something happened."""

    def __init__(self):
        self.go = set()
        self.seen = {}
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=FIXTURES, **kwargs)

            def do_GET(self):
                if self.path.startswith("/seen"):
                    server.seen.setdefault(self.path.partition("page=")[2], time.monotonic())
                    self.send_response(200)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if self.path.startswith("/go"):
                    page = self.path.partition("page=")[2]
                    self.send_response(200 if page in server.go else 404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()


def chromium_binary():
    for candidate in ("/usr/lib/chromium/chromium", "/usr/bin/chromium"):
        if os.path.exists(candidate):
            return candidate
    return shutil.which("chromium")


def on_wayland():
    return bool(os.environ.get("WAYLAND_DISPLAY"))


def on_sway():
    """A Wayland compositor that tells where windows are (GNOME's and KDE's
    do not tell applications)."""
    return on_wayland() and bool(os.environ.get("SWAYSOCK"))


def on_kwin():
    """Plasma on Wayland: KWin tells where windows are through its scripting
    interface."""
    return on_wayland() and "KDE" in os.environ.get("XDG_CURRENT_DESKTOP", "").split(":")


# Where the tests place a window under KWin: away from the corner and from
# the frame a browser picks for itself.
KWIN_FRAME = (140, 90, 1000, 650)


def kwin_script(source):
    """Runs a KWin script (Plasma 5 and 6) and unloads it. Written where
    KWin reads too: the session's runtime folder."""
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "test-kwin-%d.js" % os.getpid())
    with open(path, "w") as f:
        f.write(source)
    name = "quorvel-test-%d" % os.getpid()

    def kwin(path_, method, *args):
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", path_,
                               "--method", method] + list(args), capture_output=True, text=True, timeout=10)

    try:
        loaded = kwin("/Scripting", "org.kde.kwin.Scripting.loadScript", path, name)
        check(loaded.returncode == 0, "KWin loads a script: %s" % loaded.stderr.strip())
        number = loaded.stdout.strip().strip("(),").split()[-1]
        ran = kwin("/Scripting/Script" + number, "org.kde.kwin.Script.run")
        if ran.returncode != 0:
            ran = kwin("/" + number, "org.kde.kwin.Script.run")  # Plasma 5
        check(ran.returncode == 0, "KWin runs the script: %s" % ran.stderr.strip())
        time.sleep(0.5)
    finally:
        kwin("/Scripting", "org.kde.kwin.Scripting.unloadScript", name)
        os.unlink(path)


def place_on_kwin(title):
    """Moves the window whose caption starts with `title` to KWIN_FRAME."""
    x, y, width, height = KWIN_FRAME
    kwin_script("""
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; i++) {
  if (String(all[i].caption).indexOf(%s) === 0) {
    all[i].frameGeometry = {x: %d, y: %d, width: %d, height: %d};
  }
}
""" % (json.dumps(title), x, y, width, height))
    return "%d,%d,%d,%d" % KWIN_FRAME


def compositor_pid():
    """This session's sway (not another session's of the same user): its IPC
    socket is named sway-ipc.UID.PID.sock."""
    return int(os.path.basename(os.environ["SWAYSOCK"]).split(".")[2])


def wayland_flags():
    return ["--ozone-platform=wayland"] if on_wayland() else []


def place_browser_windows():
    """Under sway: the browser's windows float away from the corner, so that
    a position made up as 0,0 shows."""
    if on_sway():
        # Web app windows (--app) take ids of their own ("chrome-<site>-Default").
        for app_id in ("^chromium", "^chrome-", "^firefox-esr$", "^firefox$"):
            subprocess.run(["swaymsg", 'for_window [app_id="%s"] floating enable; '
                            'for_window [app_id="%s"] move position 140 90' % (app_id, app_id)],
                           capture_output=True, check=True)


def compositor_frame(title):
    """The frame sway shows the window titled `title` (plus the browser's
    name) at, as RECT writes it."""
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, check=True).stdout)
    stack = [tree]
    while stack:
        node = stack.pop()
        name = node.get("name") or ""
        # A browser's window carries its name after the page's title; an app
        # window the title alone.
        if node.get("pid") and (name == title or name.startswith(title + " - ") or name.startswith(title + " \u2014 ")):
            r = node["rect"]
            return "%d,%d,%d,%d" % (r["x"], r["y"], r["width"], r["height"])
        stack += node.get("nodes", []) + node.get("floating_nodes", [])
    return None


def check_frames(q, title):
    """RECT lines: on X11 any; on Wayland the compositor's frame, never a
    made-up one."""
    if on_kwin():
        frame = place_on_kwin(title)
        seen = q.wait_for("RECT\t" + frame, 5) is not None
        rects = sorted(set(l for l in q.lines if l.startswith("RECT\t")))
        check(seen, "RECT is where KWin placed the window (%r): %r" % (frame, rects), q)
        check(not any(l.startswith("RECT\t0,0,") for l in rects), "no made-up position: %r" % rects, q)
        return
    if on_wayland() and not on_sway():
        q.wait_for(lambda l: l.startswith("RECT\t"), 2)
        rects = [l for l in q.lines if l.startswith("RECT\t")]
        check(not rects, "no RECT where the desktop does not tell where windows are: %r" % rects, q)
        return
    rects = [l for l in q.lines if l.startswith("RECT\t")]
    check(rects or q.wait_for(lambda l: l.startswith("RECT\t"), 5), "RECT written", q)
    rects = [l for l in q.lines if l.startswith("RECT\t")]
    if on_wayland():
        frame = compositor_frame(title)
        check(frame and not frame.startswith("0,0,"), "the window floats away from the corner: %r" % frame)
        # The window may still be settling into its place.
        seen = "RECT\t" + frame in rects or q.wait_for("RECT\t" + frame, 3) is not None
        rects = [l for l in q.lines if l.startswith("RECT\t")]
        check(seen, "RECT is where the compositor shows the window (%r): %r" % (frame, sorted(set(rects))), q)
        check(not any(l.startswith("RECT\t0,0,") for l in rects), "no made-up position: %r" % sorted(set(rects)), q)


# The browser the scenarios run against: "chromium" or "firefox" (--browser).
BROWSER = "chromium"

FIREFOX_PREFERENCES = """
user_pref("dom.disable_open_during_load", false);
user_pref("dom.allow_scripts_to_close_windows", true);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("app.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
"""


def end_process(process, grace):
    """SIGTERM, and SIGKILL after `grace` seconds."""
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def browser_name():
    """The browser's name on the accessibility desktop."""
    return "Firefox" if BROWSER == "firefox" else "Chromium"


class Browser:
    def __init__(self, url, accessible=True, app=False, more_tabs=()):
        self.profile = tempfile.mkdtemp(prefix="quorvel-%s-" % BROWSER)
        if BROWSER == "firefox":
            # Firefox joins the accessibility bus when asked in its environment.
            env = dict(os.environ, GNOME_ACCESSIBILITY="1")
            if not accessible:
                env.pop("GNOME_ACCESSIBILITY")
            if on_wayland():
                env["MOZ_ENABLE_WAYLAND"] = "1"
            with open(os.path.join(self.profile, "user.js"), "w") as f:
                f.write(FIREFOX_PREFERENCES)
            command = ["firefox-esr", "--no-remote", "--profile", self.profile, "--width", "1200", "--height", "900",
                       url] + list(more_tabs)
        else:
            env = dict(os.environ, ACCESSIBILITY_ENABLED="1")
            if not accessible:
                env.pop("ACCESSIBILITY_ENABLED")
            command = [chromium_binary(), "--no-sandbox", "--disable-gpu", "--no-first-run",
                       "--no-default-browser-check", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                       "--disable-popup-blocking", "--user-data-dir=" + self.profile,
                       "--window-position=0,0", "--window-size=1200,900"] + wayland_flags() + \
                      ["--app=" + url if app else url] + list(more_tabs)
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def settle(self):
        """Gives the browser the time it takes to register on the accessibility
        bus and open the page (2 to 3 s for Chromium on this kind of machine,
        Firefox a few seconds more)."""
        time.sleep(8 if BROWSER == "firefox" else 3)

    def close(self):
        end_process(self.process, 10)
        shutil.rmtree(self.profile, ignore_errors=True)


class Quorvel:
    """The binary with its output read line by line on a thread."""

    # Every run started, so that one that died by a signal fails its scenario.
    started = []

    def __init__(self, binary, args, env=None):
        Quorvel.started.append(self)
        full_env = dict(os.environ, QUORVEL_PLATFORM="native")
        full_env.update(env or {})
        self.process = subprocess.Popen([binary] + args, env=full_env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8").rstrip("\n")
            self.lines.append(line)
            self.queue.put(line)
        self.queue.put(None)

    def wait_for(self, wanted, timeout):
        """Reads until a line equal to `wanted` (or satisfying it) arrives."""
        deadline = time.monotonic() + timeout
        test = wanted if callable(wanted) else (lambda line: line == wanted)
        while time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                return None
            if test(line):
                return line
        return None

    def stop(self, text="STOP\n"):
        try:
            self.process.stdin.write(text.encode())
            self.process.stdin.flush()
        except BrokenPipeError:
            pass

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def stderr(self):
        return self.process.stderr.read().decode("utf-8", "replace")


def is_enabled():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                          "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Get",
                          "org.a11y.Status", "IsEnabled"], capture_output=True, text=True).stdout
    return "true" in out


def set_enabled(on):
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<%s>" % ("true" if on else "false")], capture_output=True, check=True)


def in_order(lines, expected):
    """Whether `expected` occurs in `lines` as a subsequence; the first miss."""
    at = 0
    for line in lines:
        if at < len(expected) and line == expected[at]:
            at += 1
    return at == len(expected), (expected[at] if at < len(expected) else None)


class Failure(Exception):
    pass


def check(condition, message, quorvel=None):
    if not condition:
        if quorvel is not None:
            shown = [l for l in quorvel.lines if not l.startswith(("RECT", "MUTE\t0", "SAMPLE"))]
            message += "\n  lines so far (without repeats of RECT, MUTE 0, SAMPLE):\n    " + "\n    ".join(shown[:60])
            if not shown:
                quorvel.process.kill()  # its standard error ends with it
                message += "\n  stderr: %r" % quorvel.stderr()[-1000:]
        raise Failure(message)


def scenario_meet(args, server, markup="inline"):
    """A Meet page: captions grow and split, speaking tiles, the mic relabelled,
    then the window closes itself: GONE, and the accessibility switch is back.
    The caption's name and words are inline spans, or blocks; the lines are
    the same for both, in either browser."""
    check(not is_enabled(), "accessibility is switched off before the run")
    server.go.discard("meet")  # the page waits for the observer again
    page = "meet.html%3Fclose%3D9000" + ("%26markup%3Dblock" if markup == "block" else "")
    browser = Browser(server.url("launcher.html?open=" + page))
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "live"])
        check(q.wait_for("CAPTION\tAlice Martin\tGood", 60) is not None, "the observer sees the Meet page", q)
        check(is_enabled(), "the observer switched accessibility on", q)
        check_frames(q, "Meet - abc-defg-hij")
        server.go.add("meet")
        check(q.wait_for("GONE", 30) is not None, "GONE after the window closed", q)
        status = q.wait(5)
        check(status == 0, "exit status 0 after GONE, not %r" % status, q)
        # While the browser is still naming its new window, a first pass may
        # meet it as the caption fallback window: "observer attached" can come
        # after the first caption.
        check(q.lines.count("INFO\tobserver attached") == 1, "observer attached once", q)
        expected = [
            "CAPTION\tAlice Martin\tGood",
            "CAPTION\tAlice Martin\tGood morning",
            "CAPTION\tAlice Martin\tGood morning everyone",
            "CAPTION\tBob Chen\tHi Alice",
            "MUTE\t1",
            "CAPTION\tBob Chen\tHi Alice, let us start",
            "GONE",
        ]
        ok, missing = in_order(q.lines, expected)
        check(ok, "lines in order; missing %r" % missing, q)
        for line in ("SAMPLE\tAlice Martin\t1", "SAMPLE\tBob Chen\t1"):
            check(line in q.lines, "%r written" % line, q)
        check(all(not l.startswith("CAPTION\tAlice Martin\tGood morning Good") for l in q.lines),
              "no text read twice", q)
        check(not is_enabled(), "accessibility switched back off at the end", q)
        check("not on the accessibility desktop" not in q.stderr(), "no hint about a browser that is on it", q)
    finally:
        browser.close()


def scenario_large_page_switched_on(args):
    """A larger page whose web content the observer itself switches on: the
    browser builds a new document in place of the empty one first shown and
    reports it only with load-complete on the new one. Its captions come
    within seconds, not when a safety-net re-read happens on that spot."""
    import mirror_bench
    import meeting_page
    page = mirror_bench.Server(meeting_page.meet(50, 5000, interval_ms=1000))
    browser = Browser(page.url())
    try:
        browser.settle()
        started = time.monotonic()
        q = Quorvel(args.quorvel, mirror_bench.MEET[0], mirror_bench.MEET[1])
        check(q.wait_for(lambda line: line.startswith("CAPTION\t"), 12) is not None,
              "a caption of the page within 12 s", q)
        print("  first caption %.1f s after start" % (time.monotonic() - started), flush=True)
        page.go = True
        check(q.wait_for(lambda line: line.startswith("CAPTION\t") and line.endswith(" word2"), 10) is not None,
              "the page's new captions follow", q)
        q.stop()
        q.wait(5)
    finally:
        browser.close()
        page.httpd.shutdown()


def scenario_title_change(args, server):
    """The Teams call window takes another title: the browser reports it,
    and the next pass names the new title (a new INFO line), with no wait
    for titles to be read again."""
    browser = Browser(server.url("teams.html?retitle=Budget%20review%20%7C%20Microsoft%20Teams"))
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["", "teams", "live"], {"TARVO_TEAMS_APP_HINTS": browser_name()})
        check(q.wait_for(lambda l: l.startswith("INFO\tteams call window\ttitle=Weekly sync | Microsoft Teams "), 60),
              "the Teams call window is found", q)
        time.sleep(1.5)  # the mirror holds the window's title by now
        server.go.add("retitle")
        renamed = q.wait_for(lambda l: l.startswith("INFO\tteams call window\ttitle=Budget review | Microsoft Teams "),
                             10)
        arrived = time.monotonic()
        check(renamed is not None, "the new title named", q)
        check("retitled" in server.seen, "the page took the new title", q)
        took = arrived - server.seen["retitled"]
        print("  the new title named %.2f s after it changed" % took, flush=True)
        # A pass and a bit; titles read again only once a second could take up to 1.35 s.
        check(took < 0.9, "the new title named %.2f s after it changed" % took, q)
        q.stop()
        check(q.wait(5) == 0, "exit status 0 after STOP", q)
    finally:
        browser.close()


def expect_teams_call(q, server, found):
    """The Teams page's call as the observer reports it: the call window
    (`found`: how it was found), the first caption, the frames, the mic live
    and then muted after the page was told to go on."""
    check(q.wait_for(lambda l: l.startswith("INFO\tteams call window\ttitle=Weekly sync | Microsoft Teams "), 60),
          "the Teams call window is found " + found, q)
    check(q.wait_for("CAPTION\tAnn Lee\tLet us begin", 10) is not None, "the first caption", q)
    check_frames(q, "Weekly sync | Microsoft Teams")
    check(q.wait_for("MUTE\t0", 10) is not None, "mic live at first", q)
    server.go.add("teams")
    check(q.wait_for("MUTE\t1", 15) is not None, "mic muted after the relabel", q)


# The Teams page's lines, in order.
TEAMS_LINES = ["SAMPLE\tAnn Lee\t1", "CAPTION\tAnn Lee\tLet us begin", "SAMPLE\tBob Ray\t1",
               "CAPTION\tBob Ray\tSure, the roadmap", "MUTE\t1"]


def scenario_teams(args, server):
    """A Teams call in the browser: speaking notes, captions in the Live
    Captions region, the mic button by its id; the call window closes while the
    browser keeps a window, so the observer waits until STOP."""
    browser = Browser(server.url("launcher.html?open=" + "teams.html%3Fclose%3D4500"))
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["", "teams", "live"], {"TARVO_TEAMS_APP_HINTS": browser_name()})
        expect_teams_call(q, server, "in the host's application")
        time.sleep(4)  # the call window closes; the launcher window stays
        check(q.process.poll() is None, "no GONE while the browser keeps a window", q)
        q.stop("STOP\r\n")
        status = q.wait(5)
        check(status == 0, "exit status 0 after STOP, not %r" % status, q)
        ok, missing = in_order(q.lines, TEAMS_LINES)
        check(ok, "lines in order; missing %r" % missing, q)
        check("SAMPLE\tNobody\t1" not in q.lines, "nobody is no speaker", q)
        check("GONE" not in q.lines, "no GONE", q)
        check(not is_enabled(), "accessibility switched back off after STOP", q)
    finally:
        browser.close()


def scenario_teams_in_a_tab(args, server, markup="inline", app=False):
    """Teams as Linux users have it, found with no TARVO_ variable: the call
    in a tab among others, or in the web app's window (`app`). Its lines as
    in the Teams application. In a tab, the call ends and the tab shows the
    calendar: no GONE while it does; then the tab goes to another site. The
    app's window closes as the call ends. Either way: GONE, status 0, the
    setting restored."""
    server.go.discard("teams")
    if app:
        browser = Browser(server.url("teams.html?close=6000&markup=" + markup), app=True)
    else:
        page = server.url("teams.html?end=6000&leave=10000&markup=" + markup)
        browser = Browser(page, more_tabs=[server.url("launcher.html"), server.url("meet.html")])
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["", "teams", "live"])
        expect_teams_call(q, server, "with no variable set")
        if not app:
            time.sleep(6)  # the call has ended; the tab shows the calendar
            check(q.process.poll() is None, "no GONE while the tab shows Teams", q)
        check(q.wait_for("GONE", 15) is not None, "GONE once the window left Teams", q)
        status = q.wait(5)
        check(status == 0, "exit status 0 after GONE, not %r" % status, q)
        ok, missing = in_order(q.lines, TEAMS_LINES + ["GONE"])
        check(ok, "lines in order; missing %r" % missing, q)
        check("SAMPLE\tNobody\t1" not in q.lines, "nobody is no speaker", q)
        check(not is_enabled(), "accessibility switched back off after GONE", q)
    finally:
        browser.close()


def scenario_list_and_dump(args, server):
    """`list` names the window and its address once the web content is on;
    `dump` writes its nodes with classes and identifiers."""
    browser = Browser(server.url("meet.html?go=now"))
    try:
        browser.settle()
        deadline = time.monotonic() + 30
        dump = []
        while time.monotonic() < deadline:
            q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "dump"])
            status = q.wait(20)
            q.wait_for(lambda l: False, 0.2)
            if status == 0:
                dump = q.lines
                break
            time.sleep(0.5)
        check(dump[:1] == ["INFO\tdump start"] and dump[-1:] == ["INFO\tdump complete"],
              "dump frames its nodes: %r" % dump[:3])
        check(any(l.startswith("NODE\t0\tframe\t") for l in dump), "the window is node 0")
        check(any("\tnMcdL vNKgIf\tblock\t" in l for l in dump), "the caption block with class and id")
        check(any("\tmic\tTurn o" in l for l in dump), "the mic button by id and label")
        check(any("url=" + server.url("meet.html?go=now") in l for l in dump), "the document's address")

        placed = place_on_kwin("Meet - abc-defg-hij") if on_kwin() else ""
        q = Quorvel(args.quorvel, ["x", "y", "list"])
        started = time.monotonic()
        status = q.wait(90)
        check(status == 0, "list ends with status 0, not %r; stderr: %r" % (status, q.stderr()[-2000:]))
        if time.monotonic() - started > 10:
            print("NOTE list took %.1f s" % (time.monotonic() - started), flush=True)
        q.wait_for(lambda l: False, 0.2)
        expected = "WINDOW\t%s\t" % server.url("meet.html?go=now")
        if on_wayland():
            expected += (compositor_frame("Meet - abc-defg-hij") if on_sway() else placed) + "\t"
        check(any(l.startswith(expected) and l.endswith("\tMeet - abc-defg-hij") for l in q.lines),
              "list shows the window: %r" % q.lines)
    finally:
        browser.close()


def scenario_no_compositor_frames(args, server):
    """On Wayland, where the compositor does not tell where windows are, no
    frame position is made up: no RECT, an empty frame in `list`; the rest
    as usual."""
    browser = Browser(server.url("meet.html?go=now"))
    try:
        browser.settle()
        untold = {"SWAYSOCK": "", "I3SOCK": ""}
        q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "live"], untold)
        check(q.wait_for(lambda l: l.startswith("CAPTION\t"), 60) is not None, "captions read", q)
        passes = q.lines.count("MUTE\t0") + q.lines.count("MUTE\t1")
        while passes < 6 and q.wait_for(lambda l: l.startswith("MUTE\t"), 5) is not None:
            passes += 1
        q.stop()
        check(q.wait(5) == 0, "ended by STOP", q)
        check(passes >= 6, "passes went on", q)
        check(not any(l.startswith("RECT") for l in q.lines), "no RECT", q)

        q = Quorvel(args.quorvel, ["x", "y", "list"], untold)
        check(q.wait(90) == 0, "list ends with status 0")
        q.wait_for(lambda l: False, 0.2)
        expected = "WINDOW\t%s\t\tMeet - abc-defg-hij" % server.url("meet.html?go=now")
        check(expected in q.lines, "list shows the window with an empty frame: %r" % q.lines)
    finally:
        browser.close()


def scenario_frozen_compositor(args, server):
    """On Wayland, a compositor frozen (SIGSTOP) while it is asked where
    windows are: passes go on without RECT, STOP is honoured within 2 s, and
    RECT comes back once it thaws."""
    sway = compositor_pid()
    browser = Browser(server.url("meet.html?go=now"))
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "live"])
        check(q.wait_for(lambda l: l.startswith("RECT\t"), 60) is not None, "RECT before the freeze", q)
        os.kill(sway, signal.SIGSTOP)
        try:
            time.sleep(0.5)
            before = len(q.lines)
            time.sleep(3)
            during = q.lines[before:]
            check(sum(l.startswith("MUTE\t") for l in during) >= 5, "passes go on: %r" % during, q)
            check(sum(l.startswith("RECT\t") for l in during) <= 1, "no frame while it is frozen: %r" % during, q)
        finally:
            os.kill(sway, signal.SIGCONT)
        check(q.wait_for(lambda l: l.startswith("RECT\t"), 5) is not None, "RECT again after the thaw", q)
        os.kill(sway, signal.SIGSTOP)
        try:
            time.sleep(1)
            q.stop()
            status, took = ended_within(q, 10)
        finally:
            os.kill(sway, signal.SIGCONT)
        print("  STOP 1.0 s into a compositor freeze: ended after %.2f s, status %r" % (took, status), flush=True)
        check(status == 0 and took <= 2.0, "ended within 2 s, not %.2f s (status %r)" % (took, status), q)
    finally:
        browser.close()


def ended_within(q, seconds):
    """Waits for the end; the exit status and the time it took."""
    started = time.monotonic()
    status = q.wait(10)
    return status, time.monotonic() - started


def scenario_frozen(args, server):
    """A browser frozen (SIGSTOP) in the middle of observing: STOP, a signal or
    the end of input is still honoured within 2 s, the settings put back."""
    browser = Browser(server.url("meet.html?go=now"))
    try:
        browser.settle()
        endings = [("STOP", 1.0), ("SIGTERM", 3.0), ("end of input", 2.0), ("SIGINT", 0.3), ("STOP", 8.0)]
        for how, frozen_for in endings:
            set_enabled(False)  # as a user's desktop had it (dump, earlier, leaves it on)
            q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "live"])
            check(q.wait_for(lambda l: l.startswith("CAPTION\t"), 60) is not None, "observing before the freeze", q)
            browser.process.send_signal(signal.SIGSTOP)
            try:
                time.sleep(frozen_for)
                if how == "STOP":
                    q.stop()
                elif how == "end of input":
                    q.process.stdin.close()
                else:
                    q.process.send_signal(getattr(signal, how))
                status, took = ended_within(q, 10)
            finally:
                browser.process.send_signal(signal.SIGCONT)
            print("  %s %.1f s into the freeze: ended after %.2f s, status %r" % (how, frozen_for, took, status),
                  flush=True)
            check(status == 0, "%s: status 0, not %r" % (how, status), q)
            check(took <= 2.0, "%s: ended within 2 s, not %.2f s" % (how, took), q)
            check(not is_enabled(), "%s: accessibility switched back off" % how, q)

        # dump: frozen during its settle wait, then a signal.
        q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "dump"])
        time.sleep(0.8)
        browser.process.send_signal(signal.SIGSTOP)
        try:
            time.sleep(1.5)
            q.process.send_signal(signal.SIGTERM)
            status, took = ended_within(q, 10)
        finally:
            browser.process.send_signal(signal.SIGCONT)
        print("  dump, SIGTERM in a freeze: ended after %.2f s, status %r" % (took, status), flush=True)
        check(status is not None and took <= 2.0, "dump ended within 2 s of SIGTERM, not %.2f s" % took)
    finally:
        browser.close()


def scenario_browser_started_without_accessibility(args, server):
    """A browser started while accessibility was off never joins the desktop:
    the observer names it, once, and says how to fix it."""
    set_enabled(False)
    browser = Browser(server.url("meet.html?go=now"), accessible=False)
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "live"])
        time.sleep(8)
        q.stop()
        status = q.wait(5)
        err = q.stderr()
        told = [l for l in err.splitlines() if "is not on the accessibility desktop" in l]
        check(status == 0, "status 0, not %r" % status)
        check(len(told) == 1 and told[0].startswith("quorvel: chromium (process %d)" % browser.process.pid)
              and "ACCESSIBILITY_ENABLED=1" in told[0], "the browser named once with the way out: %r" % err)
    finally:
        browser.close()


def scenario_firefox_switched_on(args, server):
    """Firefox started while accessibility was off joins the desktop when the
    observer switches accessibility on; the switch is put back at the end."""
    set_enabled(False)
    browser = Browser(server.url("meet.html?go=now"), accessible=False)
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["Meet - abc-defg-hij", "abc-defg-hij", "live"])
        check(q.wait_for(lambda l: l.startswith("CAPTION\tAlice Martin\t"), 60) is not None,
              "the page is read once Firefox joined", q)
        check(is_enabled(), "accessibility switched on for Firefox", q)
        q.stop()
        check(q.wait(5) == 0, "status 0", q)
        check(not is_enabled(), "accessibility switched back off at the end", q)
        check("not on the accessibility desktop" not in q.stderr() and "has not joined" not in q.stderr(),
              "no hint: Firefox joined: %r" % q.stderr())
    finally:
        browser.close()


def scenario_untrusted(args):
    """Without an accessibility bus the observer is not trusted."""
    env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent"}
    q = Quorvel(args.quorvel, ["x", "y", "live"], env)
    status = q.wait(20)
    q.wait_for(lambda l: False, 0.2)
    check(status == 1, "status 1, not %r" % status)
    check(q.lines == ["INFO\taccessibility not trusted"], "the INFO line: %r" % q.lines)
    check("accessibility" in q.stderr(), "a hint on stderr")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--only", default="")
    parser.add_argument("--browser", default="chromium", choices=["chromium", "firefox"])
    args = parser.parse_args()
    global BROWSER
    BROWSER = args.browser
    args.quorvel = os.path.abspath(args.quorvel)
    if not chromium_binary():
        print("SKIP: no chromium")
        return 0
    server = FixtureServer()
    scenarios = [("meet", lambda: scenario_meet(args, server)),
                 ("meet-block-markup", lambda: scenario_meet(args, server, "block")),
                 ("teams", lambda: scenario_teams(args, server)),
                 ("teams-in-a-tab", lambda: scenario_teams_in_a_tab(args, server)),
                 ("teams-in-a-tab-block-markup", lambda: scenario_teams_in_a_tab(args, server, "block")),
                 ("teams-in-an-app-window", lambda: scenario_teams_in_a_tab(args, server, app=True)),
                 ("title-change", lambda: scenario_title_change(args, server)),
                 ("large-page-switched-on", lambda: scenario_large_page_switched_on(args)),
                 ("list-and-dump", lambda: scenario_list_and_dump(args, server)),
                 ("frozen", lambda: scenario_frozen(args, server)),
                 ("off-the-bus", lambda: scenario_browser_started_without_accessibility(args, server)),
                 ("untrusted", lambda: scenario_untrusted(args))]
    if on_sway():
        scenarios.append(("no-compositor-frames", lambda: scenario_no_compositor_frames(args, server)))
        scenarios.append(("frozen-compositor", lambda: scenario_frozen_compositor(args, server)))
    if BROWSER == "firefox":
        # Meet and Teams tabs in Firefox: the tables and the endings. The
        # browser-independent cases run with Chromium.
        # Firefox installs no web apps: Teams runs in its tabs.
        scenarios = [(name, run) for name, run in scenarios
                     if name not in ("teams", "teams-in-an-app-window", "off-the-bus", "untrusted")]
        scenarios.append(("switched-on", lambda: scenario_firefox_switched_on(args, server)))
    place_browser_windows()
    failed = run_scenarios(scenarios, args.only)
    server.close()
    return 1 if failed else 0


CRASH_SIGNALS = {signal.SIGSEGV, signal.SIGFPE, signal.SIGABRT, signal.SIGBUS, signal.SIGILL, signal.SIGTRAP}


def run_scenarios(scenarios, only=""):
    """Runs each (name, function) pair, or only the one named; a quorvel run
    that died by a crash signal fails its scenario. The number that failed."""
    runs = []

    def note_runs():
        runs.append(len(Quorvel.started))

    def no_crash(_):
        for q in Quorvel.started[runs.pop():]:
            status = q.process.poll()
            check(status is None or -status not in CRASH_SIGNALS,
                  "quorvel %s (%s)" % (describe_status(status), " ".join(q.process.args[1:])))

    def noting(run):
        def scenario():
            note_runs()
            run()
        return scenario

    return scenarios_runner.run([(name, noting(run)) for name, run in scenarios], only, (Failure,), no_crash)


def describe_status(status):
    """An exit status as people read it: a signal by its name."""
    if status is None:
        return "still running"
    if status < 0:
        try:
            return "killed by %s" % signal.Signals(-status).name
        except ValueError:
            return "killed by signal %d" % -status
    return "status %d" % status


if __name__ == "__main__":
    sys.exit(main())
