#!/usr/bin/env python3
"""What observing a real meeting page costs, with the AT-SPI mirror and
without it, on generated pages of several shapes and sizes in real Chromium.

Pages (--pages, comma-separated): meet-10, meet-50, meet-150 (Meet-like pages
of about 1,500, 5,000 and 15,000 elements with 10, 50 and 150 participants,
each with a tile and an entry in an open people list, the speaking mark
moving with each new speaker to a height of 0 to 5 levels above the name
label), teams (a Teams-like page of about 3,000 elements), and three other
shapes: meet-deep (5,000 elements, the caption region 30 levels down at the
end of the page), meet-far-mark (5,000 elements, the speaking mark 8 to 12
levels above the name label) and meet-300 (15,000 elements, 300 tiles in a
grid). A caption changes every 2 s (--interval).

For each page and backend it prints: accessibility-bus calls per steady
pass (page still), the browser's extra CPU while observed (all its processes,
against the same page watched only by the event listener below), quorvel's
own CPU and peak RSS, caption latency p50/p95, the browser's own event delay
for the same captions (tests/desktop/event_floor.py: a listener that reads
each caption's text the moment its event arrives) and quorvel's latency above
it, captions missed or stale, how many new speakers were
reported by a SAMPLE line (and how fast), and when the first line, the
first MUTE line and the first CAPTION line (the page shows captions from the
start) came. Exit status 1 when the mirror missed a caption or a
speaker, or showed one stale.

Runs inside tests/desktop/desktop-session:
    tests/desktop/desktop-session python3 tests/desktop/mirror_bench.py \\
        --quorvel build/quorvel --bench build/bench/quorvel_atspi_bench [--pages meet-10] [--phase 20] [--runs 1]
"""

import argparse
import bisect
import http.server
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_e2e  # noqa: E402
import meeting_page  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
PAGES = {
    "meet-10": dict(kind="meet", participants=10, elements=1500),
    "meet-50": dict(kind="meet", participants=50, elements=5000),
    "meet-150": dict(kind="meet", participants=150, elements=15000),
    "teams": dict(kind="teams", participants=20, elements=3000),
    # The Teams page in the first of three tabs, a second window of another
    # site beside it: about 3,000 + 3 x 5,000 elements in the browser, with
    # no variable set (the browser found as a Teams host).
    "teams-tabs": dict(kind="teams", participants=20, elements=3000, others=3),
    # Other shapes: the caption region 30 levels down at the end of the page;
    # the speaking mark 8 to 12 levels above the name label; 300 tiles in a grid.
    "meet-deep": dict(kind="meet", participants=50, elements=5000, caption_depth=30, captions_last=True),
    "meet-far-mark": dict(kind="meet", participants=50, elements=5000, heights=12, lowest_mark=8),
    "meet-300": dict(kind="meet", participants=300, elements=15000, grid=True),
    # A large call as it is drawn: rich tiles (about 56 elements, the mark 1
    # to 4 levels above the label) ten levels down, a long people list and
    # chat: about 15,000 elements in the browser's tree.
    "meet-rich": dict(kind="meet", participants=150, elements=17000, rich_tiles=True, tiles_depth=10),
}
SHAPE = ("caption_depth", "captions_last", "heights", "lowest_mark", "grid", "rich_tiles", "tiles_depth")
MEET = (["Meet - abc-defg-hij", "abc-defg-hij", "live"], {})
TEAMS = (["", "teams", "live"], {"TARVO_TEAMS_APP_HINTS": "Chromium"})
TEAMS_BY_DEFAULT = (["", "teams", "live"], {})


class Server:
    def __init__(self, page, others=None):
        """Serves `page`, and the pages of `others` at their paths."""
        self.go = False
        self.log = []
        server = self
        others = others or {}

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/go"):
                    self.send_response(200 if server.go else 404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = others.get(self.path, page).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                entry = json.loads(self.rfile.read(length) or b"{}")
                entry["t"] = entry.get("t", 0) / 1000.0
                server.log.append(entry)
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self):
        return "http://127.0.0.1:%d/meeting.html" % self.httpd.server_address[1]


class EventFloor:
    """The browser's own event delay: tests/desktop/event_floor.py reporting
    every text change as it arrives, beside the observer for the whole run
    (and in the unobserved phase, so that the browser's extra CPU is the
    observer's alone)."""

    def __init__(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "event_floor.py")
        self.process = subprocess.Popen(["/usr/bin/python3", script], stdout=subprocess.PIPE, text=True)
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            stamp, _, text = line.rstrip("\n").partition("\t")
            self.seen.append((float(stamp), text))

    def first_after(self, text, since, within=5.0):
        """When an event first showed the text (None: not within `within` s)."""
        seen = self.seen
        i = bisect.bisect_left(seen, (since, ""))
        while i < len(seen) and seen[i][0] <= since + within:
            if text in seen[i][1]:
                return seen[i][0]
            i += 1
        return None

    def close(self):
        chromium_e2e.end_process(self.process, 5)


def process_cpu(root, tree=True):
    """CPU seconds used so far by a process (and every process below it)."""
    children, stats = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid, ppid = int(name), int(fields[1])
        children.setdefault(ppid, []).append(pid)
        stats[pid] = (int(fields[11]) + int(fields[12])) / TICKS
    total, pending = 0.0, [root]
    while pending:
        pid = pending.pop()
        total += stats.get(pid, 0.0)
        if tree:
            pending.extend(children.get(pid, []))
    return total


def peak_rss_mib(pid, field="VmHWM:"):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return float("nan")


def pass_cost(bench, args, mirror, passes):
    out = subprocess.run([bench, args[0], args[1], str(passes)],
                         stdout=subprocess.PIPE, text=True, timeout=600,
                         env=dict(os.environ, QUORVEL_PLATFORM="native", QUORVEL_ATSPI_MIRROR=mirror,
                                  TARVO_TEAMS_APP_HINTS=chromium_e2e.browser_name())).stdout
    if os.environ.get("QUORVEL_BENCH_BREAKDOWN"):
        print(out, flush=True)
    calls = wall = None
    for line in out.splitlines():
        if "bus calls per pass" in line:
            calls = float(line.split()[-1])
        if "wall time per pass" in line:
            wall = float(line.split()[-2])
    return calls, wall


def observe(options, server, browser, invocation, mirror, seconds):
    """Runs `live` for `seconds` after its warm-up; returns its figures and
    the lines it wrote, with their arrival times."""
    args, env = invocation
    env = dict(env, QUORVEL_ATSPI_MIRROR=mirror)
    if "TARVO_TEAMS_APP_HINTS" in env:
        env["TARVO_TEAMS_APP_HINTS"] = chromium_e2e.browser_name()
    started = time.time()
    q = chromium_e2e.Quorvel(options.quorvel, args, env)
    stamped = []

    def stamp():
        seen = 0
        while q.process.poll() is None or seen < len(q.lines):
            while seen < len(q.lines):
                stamped.append((time.time(), q.lines[seen]))
                seen += 1
            time.sleep(0.002)

    threading.Thread(target=stamp, daemon=True).start()
    figures = {}
    try:
        q.wait_for(lambda l: l.startswith("CAPTION\t"), 180)
        time.sleep(3)  # the first passes fill the mirror
        browser_start, own_start = process_cpu(browser.process.pid), process_cpu(q.process.pid, tree=False)
        start = time.time()
        samples = []
        while time.time() - start < seconds:
            time.sleep(min(options.rss_every or seconds, max(0.0, seconds - (time.time() - start))))
            samples.append((time.time() - start, peak_rss_mib(q.process.pid, "VmRSS:")))
        end = time.time()
        figures["rss samples"] = samples
        figures["browser"] = (process_cpu(browser.process.pid) - browser_start) / (end - start)
        figures["own"] = (process_cpu(q.process.pid, tree=False) - own_start) / (end - start) * 100
        figures["rss"] = peak_rss_mib(q.process.pid)
    finally:
        q.stop()
        q.wait(10)
    figures["window"] = (start, end)
    first = next((t for t, line in stamped), None)
    first_mute = next((t for t, line in stamped if line.startswith("MUTE\t")), None)
    first_caption = next((t for t, line in stamped if line.startswith("CAPTION\t")), None)
    figures["first caption"] = first_caption - started if first_caption else float("nan")
    figures["first line"] = first - started if first else float("nan")
    figures["first mute"] = first_mute - started if first_mute else float("nan")
    # The page's mic is live from the start: every MUTE line after the first
    # two seconds says 0.
    mutes = [line for t, line in stamped if line.startswith("MUTE\t") and t - started > 2.0]
    figures["mutes"] = (len(mutes), sum(1 for line in mutes if line != "MUTE\t0"))
    return figures, list(stamped)


def caption_figures(log, stamped, window, floor, slack=1.0):
    """Latencies of the captions shown in the window, the browser's event
    delay for each and quorvel's latency above it, those missed, and the
    lines that showed a caption the page had replaced `slack` seconds before."""
    start, end = window
    captions = [e for e in log if e.get("kind") == "caption"]
    arrivals = []
    for t, line in stamped:
        if line.startswith("CAPTION\t"):
            _, speaker, text = line.split("\t", 2)
            arrivals.append((t, speaker, text))
    shown = [e for e in captions if start <= e["t"] <= end - 2.0]
    found, missed, delays, above = [], [], [], []
    by_caption = {}
    for t, speaker, text in arrivals:
        by_caption.setdefault((speaker, text), []).append(t)
    for entry in shown:
        times = by_caption.get((entry["speaker"], entry["text"]), [])
        at = bisect.bisect_left(times, entry["t"] - 0.05)
        hit = times[at] if at < len(times) else None
        if hit is None:
            missed.append(entry)
            continue
        found.append(max(0.0, hit - entry["t"]) * 1000)
        event = floor.first_after(entry["text"], entry["t"] - 0.05)
        if event is not None:
            delays.append(max(0.0, event - entry["t"]) * 1000)
            above.append((hit - event) * 1000)
    by_block, replaced_at, known = {}, {}, set()
    for entry in captions:
        by_block.setdefault(entry["block"], []).append(entry)
    for entries in by_block.values():
        for current, following in zip(entries, entries[1:] + [None]):
            key = (current["speaker"], current["text"])
            known.add(key)
            if following is not None:
                replaced_at[key] = following["t"]
    stale = []
    for t, speaker, text in arrivals:
        if not start <= t <= end:
            continue
        key = (speaker, text)
        if key not in known and not text.startswith("opening words"):
            stale.append((t, speaker, text, "never shown"))
        elif key in replaced_at and t - replaced_at[key] > slack:
            stale.append((t, speaker, text, "replaced %.2f s before" % (t - replaced_at[key])))
    return found, missed, shown, stale, delays, above


def speaker_figures(log, stamped, window, slack=1.0):
    """For each new speaker in the window: how long until a SAMPLE line named
    them (None: never while they spoke); and SAMPLE lines naming a speaker
    whose mark had moved on more than `slack` seconds before."""
    start, end = window
    turns = [e for e in log if e.get("kind") == "speaking"]
    samples = [(t, line.split("\t")[1]) for t, line in stamped if line.startswith("SAMPLE\t")]
    reported = []
    for turn, following in zip(turns, turns[1:] + [None]):
        if not start <= turn["t"] <= end - 2.0:
            continue
        until = following["t"] if following else end
        hit = next((t for t, name in samples if name == turn["speaker"] and turn["t"] - 0.05 <= t <= until), None)
        reported.append((turn.get("height"), None if hit is None else max(0.0, hit - turn["t"]) * 1000))
    stale = []
    for turn, following in zip(turns, turns[1:]):
        if turn["speaker"] == following["speaker"]:
            continue
        later = next((f["t"] for f in turns if f["t"] > following["t"] and f["speaker"] == turn["speaker"]), end)
        for t, name in samples:
            if name == turn["speaker"] and following["t"] + slack < t < later and start <= t <= end:
                stale.append((t, name))
    return reported, stale


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def measure_page(options, name, run_mirrors):
    spec = PAGES[name]
    if spec["kind"] == "meet":
        page = meeting_page.meet(spec["participants"], spec["elements"], interval_ms=options.interval,
                                 **{k: v for k, v in spec.items() if k in SHAPE})
        invocation = MEET
    else:
        page = meeting_page.teams(spec["elements"], spec["participants"], interval_ms=options.interval)
        invocation = TEAMS_BY_DEFAULT if spec.get("others") else TEAMS
    others = {}
    for i in range(spec.get("others", 0)):
        # The last opens a window of its own.
        opens = "/other-%d" % (i + 1) if i == spec["others"] - 2 else ""
        others["/other-%d" % i] = meeting_page.other(5000, "News %d" % i, opens)
    server = Server(page, others)
    base = server.url().rsplit("/", 1)[0]
    tabs = [base + "/other-%d" % i for i in range(max(0, spec.get("others", 0) - 1))]
    browser = chromium_e2e.Browser(server.url(), more_tabs=tabs)
    results = {}
    floor = None
    try:
        time.sleep(5 if spec["elements"] < 10000 else 10)
        if spec.get("others"):
            # Beside the call's window, not over it: Chromium stops showing
            # the page of a window another one covers whole (this X server
            # has no window manager to place it).
            subprocess.run(["xdotool", "search", "--name", "News %d" % (spec["others"] - 1), "windowmove", "%@",
                            "700", "500"], capture_output=True)
            time.sleep(2)
        for mirror in run_mirrors:  # the page is still: steady passes
            calls = wall = None
            for _ in range(30):
                calls, wall = pass_cost(options.bench, invocation[0], mirror, 10)
                if calls is not None:
                    break
                time.sleep(2)
            results[mirror] = {"calls": calls, "wall": wall}
        server.go = True
        floor = EventFloor()
        time.sleep(2)
        base_start = process_cpu(browser.process.pid)
        base_phase = min(options.phase, 60)
        time.sleep(base_phase)
        baseline = (process_cpu(browser.process.pid) - base_start) / base_phase
        for mirror in run_mirrors:
            figures, stamped = observe(options, server, browser, invocation, mirror, options.phase)
            found, missed, shown, stale, delays, above = caption_figures(server.log, stamped, figures["window"], floor)
            reported, stale_samples = speaker_figures(server.log, stamped, figures["window"])
            heard = [r for _, r in reported if r is not None]
            by_height = {}
            for height, r in reported:
                entry = by_height.setdefault(height, [0, 0])
                entry[0] += r is not None
                entry[1] += 1
            results[mirror].update({
                "cpu": (figures["browser"] - baseline) * 100, "own": figures["own"], "rss": figures["rss"],
                "p50": percentile(found, 50), "p95": percentile(found, 95),
                "floor p50": percentile(delays, 50), "floor p95": percentile(delays, 95), "floored": len(delays),
                "above p50": percentile(above, 50), "above p95": percentile(above, 95),
                "shown": len(shown), "missed": missed, "stale": stale,
                "speakers": len(reported), "speakers heard": len(heard), "sample p95": percentile(heard, 95),
                "stale samples": stale_samples, "by height": by_height,
                "first line": figures["first line"], "first mute": figures["first mute"],
                "first caption": figures["first caption"], "rss samples": figures["rss samples"],
                "mutes": figures["mutes"],
            })
    finally:
        if floor is not None:
            floor.close()
        browser.close()
        server.httpd.shutdown()
    return results, baseline


def report(name, results, baseline, run):
    spec = PAGES[name]
    print("\n%s (%d participants, about %d elements), run %d; browser CPU unobserved (event listener only) %.1f %% of a core"
          % (name, spec["participants"], spec["elements"], run, baseline * 100))
    columns = [m for m in ("1", "0") if m in results]
    print("%-44s" % "" + "".join("%18s" % ("mirror" if m == "1" else "no mirror") for m in columns))
    rows = [
        ("bus calls per steady pass", lambda r: "%.1f" % r["calls"] if r["calls"] is not None else "?"),
        ("wall time per steady pass (ms)", lambda r: "%.1f" % r["wall"] if r["wall"] is not None else "?"),
        ("extra browser CPU (% of a core)", lambda r: "%.1f" % r["cpu"]),
        ("quorvel's own CPU (% of a core)", lambda r: "%.1f" % r["own"]),
        ("quorvel's peak RSS (MiB)", lambda r: "%.1f" % r["rss"]),
        ("caption latency p50 / p95 (ms)", lambda r: "%.0f / %.0f" % (r["p50"], r["p95"])),
        ("browser's event delay p50 / p95 (ms)", lambda r: "%.0f / %.0f" % (r["floor p50"], r["floor p95"])),
        ("latency above the event p50 / p95 (ms)", lambda r: "%.0f / %.0f" % (r["above p50"], r["above p95"])),
        ("captions shown / missed / stale", lambda r: "%d/%d/%d" % (r["shown"], len(r["missed"]), len(r["stale"]))),
        ("new speakers with a SAMPLE / all", lambda r: "%d/%d" % (r["speakers heard"], r["speakers"])),
        ("new speakers heard, by mark height", lambda r: " ".join(
            "%s:%d/%d" % (h, *r["by height"][h]) for h in sorted(r["by height"], key=lambda h: (h is None, h)))),
        ("new speaker's first SAMPLE p95 (ms)", lambda r: "%.0f" % r["sample p95"]),
        ("SAMPLE lines for a past speaker", lambda r: "%d" % len(r["stale samples"])),
        ("MUTE lines after 2 s / wrong", lambda r: "%d/%d" % r["mutes"]),
        ("first line / MUTE / CAPTION (s)",
         lambda r: "%.2f/%.2f/%.2f" % (r["first line"], r["first mute"], r["first caption"])),
    ]
    for label, cell in rows:
        print("%-44s" % label + "".join("%18s" % cell(results[m]) for m in columns))
    samples = results["1"]["rss samples"]
    if len(samples) > 1:
        print("quorvel's RSS over the run (MiB): " + ", ".join("%.0f s %.1f" % sample for sample in samples))
    sys.stdout.flush()
    m = results["1"]
    failed = False
    for entry in m["missed"][:5]:
        print("MISSED %r" % entry)
        failed = True
    for entry in m["stale"][:5]:
        print("STALE %r" % (entry,))
        failed = True
    if m["mutes"][0] == 0 or m["mutes"][1]:
        print("MUTE: %d of %d lines after the first 2 s do not say 0" % (m["mutes"][1], m["mutes"][0]))
        failed = True
    if m["speakers heard"] < m["speakers"] or m["stale samples"]:
        print("SPEAKERS: %d of %d new speakers reported, %d stale SAMPLE lines"
              % (m["speakers heard"], m["speakers"], len(m["stale samples"])))
        failed = True
    return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--bench", required=True)
    parser.add_argument("--pages", default="meet-10")
    parser.add_argument("--phase", type=float, default=20,
                        help="seconds observed (and unobserved, up to 60) per page")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--interval", type=int, default=2000, help="ms between caption changes")
    parser.add_argument("--mirror-only", action="store_true", help="leave out the run without the mirror")
    parser.add_argument("--browser", default="chromium", choices=["chromium", "firefox"])
    parser.add_argument("--rss-every", type=float, default=0,
                        help="seconds between samples of quorvel's RSS while observed (a long meeting: "
                             "--interval 100 --phase 1200 --rss-every 60)")
    options = parser.parse_args()
    chromium_e2e.BROWSER = options.browser
    failed = False
    for name in options.pages.split(","):
        for run in range(1, options.runs + 1):
            results, baseline = measure_page(options, name, ("1",) if options.mirror_only else ("1", "0"))
            failed = report(name, results, baseline, run) or failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
