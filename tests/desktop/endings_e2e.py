#!/usr/bin/env python3
"""How a run ends when the observed browser goes away, in real Chromium or
Firefox: the Meet window closed with the browser's last window, the browser
quit, the browser killed while captions change ten times a second, a Teams
call in an app window that closes with its application. Each ends with GONE,
exit status 0 and the accessibility switch as it was before the run.

With --kill PEER, a peer of the observer is killed during a meeting instead
(the registry, the accessibility bus, the session bus, the display or
compositor): the observer reads on or writes GONE, and honours STOP within
2 s either way.

Runs inside tests/desktop/desktop-session or tests/desktop/wayland-session:
    tests/desktop/desktop-session python3 tests/desktop/endings_e2e.py --quorvel build/quorvel [--browser firefox]
    tests/desktop/desktop-session python3 tests/desktop/endings_e2e.py --quorvel build/quorvel --kill display
"""

import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_e2e  # noqa: E402
import meeting_page  # noqa: E402
import mirror_bench  # noqa: E402
from chromium_e2e import Browser, Quorvel, check, describe_status, is_enabled  # noqa: E402

MEET = ["Meet - abc-defg-hij", "abc-defg-hij", "live"]


def check_ending(q):
    """GONE last, status 0, the switch back off (it was off before the run)."""
    gone = q.wait_for("GONE", 30) is not None
    status = q.wait(10)
    check(gone, "GONE after the browser left (%s)" % describe_status(status), q)
    check(status == 0, "exit status 0 after GONE, not %s" % describe_status(status), q)
    check(q.lines and q.lines[-1] == "GONE", "GONE is the last line, not %r" % (q.lines[-1:],), q)
    check(not is_enabled(), "accessibility switched back off at the end", q)


def observe_meet(args, browser, first="CAPTION\tAlice Martin\tGood"):
    browser.settle()
    q = Quorvel(args.quorvel, MEET)
    check(q.wait_for(first, 60) is not None, "the observer sees the Meet page", q)
    check(is_enabled(), "the observer switched accessibility on", q)
    return q


def scenario_last_window_closed(args, server):
    """The Meet page is the browser's only window and closes itself: the
    browser quits with it and leaves the accessibility bus."""
    check(not is_enabled(), "accessibility is switched off before the run")
    server.go.discard("meet")
    browser = Browser(server.url("meet.html?close=3000"))
    try:
        q = observe_meet(args, browser)
        server.go.add("meet")
        check_ending(q)
    finally:
        browser.close()


def scenario_browser_quit(args, server):
    """The user quits the browser (SIGTERM: it closes its windows and leaves)."""
    server.go.discard("meet")
    browser = Browser(server.url("meet.html"))
    try:
        q = observe_meet(args, browser)
        server.go.add("meet")
        q.wait_for("CAPTION\tAlice Martin\tGood morning", 10)
        browser.process.send_signal(signal.SIGTERM)
        check_ending(q)
    finally:
        browser.close()


def scenario_browser_killed_mid_burst(args):
    """The browser is killed while its captions change ten times a second:
    the observer may be in the middle of a pass or of an event burst."""
    page = mirror_bench.Server(meeting_page.meet(10, 1500, interval_ms=100))
    browser = Browser(page.url())
    try:
        browser.settle()
        q = Quorvel(args.quorvel, MEET)
        check(q.wait_for(lambda line: line.startswith("CAPTION\t"), 60) is not None, "the first caption", q)
        page.go = True
        check(q.wait_for(lambda line: line.startswith("CAPTION\t") and " word" in line, 10) is not None,
              "the captions change", q)
        time.sleep(1.3)
        browser.process.send_signal(signal.SIGKILL)
        check_ending(q)
    finally:
        browser.close()
        page.httpd.shutdown()


def scenario_teams_app_closed(args, server):
    """A Teams call in an app window, the application's only window: the
    call window closes and the application quits with it."""
    server.go.discard("teams")
    browser = Browser(server.url("teams.html?close=2000"), app=True)
    try:
        browser.settle()
        q = Quorvel(args.quorvel, ["", "teams", "live"])  # no variable: the browser is where Teams runs
        check(q.wait_for(lambda l: l.startswith("INFO\tteams call window\t"), 60) is not None,
              "the Teams call window is found", q)
        check(q.wait_for("MUTE\t0", 10) is not None, "the mic state", q)
        server.go.add("teams")
        check_ending(q)
    finally:
        browser.close()


def ancestors():
    pids, pid = set(), os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            break
    return pids


def session_processes(command):
    """This session's processes named `command`: started by one of this
    test's ancestors (the session's display, bus or compositor), or by the
    session's bus (the accessibility bus and its registry)."""
    bus = ("DBUS_SESSION_BUS_ADDRESS=" + os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")).encode()
    mine, found = ancestors(), []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % name) as f:
                comm = f.read().strip()
            with open("/proc/%s/stat" % name) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/environ" % name, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if comm == command[:15] and (parent in mine or bus in environ):
            found.append(int(name))
    return found


# What dies, and how the run goes on: (process names, whether the page stays
# readable). The browser speaks to the observer over their own connection,
# so it stays readable without the registry or the accessibility bus.
PEERS = {
    "registry": (["at-spi2-registryd"], True),
    "accessibility-bus": (["dbus-daemon"], True),
    "session-bus": (["dbus-daemon"], False),
    "display": (["Xvfb", "sway"], False),
}


def scenario_peer_killed(args, peer):
    """A peer of the observer is killed during a meeting: the observer reads
    on while the page can be read, writes GONE when it cannot, and ends
    within 2 s of STOP whatever the peer's going did to the libraries, status
    0, the accessibility switch put back where a bus still answers."""
    names, readable = PEERS[peer]
    browser = Browser(args.server.url("meet.html?go=now"))
    try:
        q = observe_meet(args, browser, lambda line: line.startswith("CAPTION\t"))
        if peer == "accessibility-bus":
            victims = [pid for pid in session_processes("dbus-daemon")
                       if b"accessibility" in open("/proc/%d/cmdline" % pid, "rb").read()]
        elif peer == "session-bus":
            victims = [pid for pid in session_processes("dbus-daemon")
                       if b"--session" in open("/proc/%d/cmdline" % pid, "rb").read()]
        elif peer == "display" and os.environ.get("SWAYSOCK"):
            victims = [chromium_e2e.compositor_pid()]
        else:
            victims = [pid for name in names for pid in session_processes(name)]
        check(victims, "the %s's process found" % peer)
        before = len(q.lines)
        for pid in victims:
            os.kill(pid, signal.SIGKILL)
        time.sleep(4)
        if readable:
            check(q.process.poll() is None and any(l.startswith("MUTE\t") for l in q.lines[before:]),
                  "the page read on without the %s" % peer, q)
        if q.process.poll() is None:
            asked = time.monotonic()
            q.stop()
            status = q.wait(5)
            took = time.monotonic() - asked
            check(status == 0, "status 0 after STOP, not %s" % describe_status(status), q)
            check(took < 2.0, "STOP honoured in %.2f s" % took, q)
        else:
            status = q.wait(1)
            check(status == 0, "status 0, not %s" % describe_status(status), q)
            check(q.lines[-1:] == ["GONE"], "GONE last when nothing can be read, not %r" % q.lines[-1:], q)
        if peer in ("registry", "display"):
            check(not is_enabled(), "accessibility switched back off at the end", q)
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--only", default="")
    parser.add_argument("--browser", default="chromium", choices=["chromium", "firefox"])
    parser.add_argument("--kill", default="", choices=[""] + list(PEERS),
                        help="only: a peer killed during a meeting (the session is not usable after)")
    args = parser.parse_args()
    chromium_e2e.BROWSER = args.browser
    args.quorvel = os.path.abspath(args.quorvel)
    if not chromium_e2e.chromium_binary():
        print("SKIP: no chromium")
        return 0
    server = chromium_e2e.FixtureServer()
    args.server = server
    if args.kill:
        failed = chromium_e2e.run_scenarios([("%s-killed" % args.kill, lambda: scenario_peer_killed(args, args.kill))])
        server.close()
        return 1 if failed else 0
    scenarios = [("last-window-closed", lambda: scenario_last_window_closed(args, server)),
                 ("browser-quit", lambda: scenario_browser_quit(args, server)),
                 ("browser-killed-mid-burst", lambda: scenario_browser_killed_mid_burst(args))]
    if args.browser == "chromium":
        scenarios.append(("teams-app-closed", lambda: scenario_teams_app_closed(args, server)))
    chromium_e2e.place_browser_windows()
    failed = chromium_e2e.run_scenarios(scenarios, args.only)
    server.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
