#!/usr/bin/env python3
"""What observing a real meeting page costs the browser, with the AT-SPI
mirror and without it, measured in one run on a generated page of about
1,500 elements with ten changing caption blocks.

Prints, for each backend: accessibility-bus calls and wall time per
steady-state pass, the browser's extra CPU while observed (all its
processes, from /proc/PID/stat, against the same page unobserved), and the
latency from the page changing a caption to the CAPTION line (p50, p95).
Then checks, over the observed time with the mirror, that every caption the
page showed was written and that no line showed a caption the page had
replaced more than a pass before. Exit status 1 when that check fails.

Runs inside tests/desktop/desktop-session:
    tests/desktop/desktop-session python3 tests/desktop/mirror_bench.py \\
        --quorvel build/quorvel --bench build/bench/quorvel_atspi_bench [--full] [--compare-minutes 10]
"""

import argparse
import http.server
import json
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_e2e  # noqa: E402
import meeting_page  # noqa: E402

TITLE, TOKEN = "Meet - abc-defg-hij", "abc-defg-hij"
TICKS = os.sysconf("SC_CLK_TCK")


class Server:
    def __init__(self, page):
        self.go = False
        self.log = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/go"):
                    self.send_response(200 if server.go else 404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = page.encode()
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


def browser_cpu(root):
    """CPU seconds used so far by the browser and every process below it."""
    children = {}
    stats = {}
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
        pending.extend(children.get(pid, []))
    return total


def pass_cost(bench, mirror, passes):
    out = subprocess.run([bench, TITLE, TOKEN, str(passes)], stdout=subprocess.PIPE, text=True, timeout=300,
                         env=dict(os.environ, QUORVEL_PLATFORM="native", QUORVEL_ATSPI_MIRROR=mirror)).stdout
    if os.environ.get("QUORVEL_BENCH_BREAKDOWN"):
        print(out, flush=True)
    calls = wall = None
    for line in out.splitlines():
        if "bus calls per pass" in line:
            calls = float(line.split()[-1])
        if "wall time per pass" in line:
            wall = float(line.split()[-2])
    return calls, wall


def observe(args, server, browser, mirror, seconds):
    """Runs `live` for the given time after its warm-up; returns CPU seconds,
    the CAPTION lines with their arrival times, and the measured window."""
    q = chromium_e2e.Quorvel(args.quorvel, [TITLE, TOKEN, "live"], {"QUORVEL_ATSPI_MIRROR": mirror})
    arrivals = []

    def stamp():
        seen = 0
        while q.process.poll() is None or seen < len(q.lines):
            while seen < len(q.lines):
                line = q.lines[seen]
                seen += 1
                if line.startswith("CAPTION\t"):
                    _, speaker, text = line.split("\t", 2)
                    arrivals.append((time.time(), speaker, text))
            time.sleep(0.002)

    threading.Thread(target=stamp, daemon=True).start()
    try:
        q.wait_for(lambda l: l.startswith("CAPTION\t"), 90)
        time.sleep(3)  # the first passes fill the mirror
        start_cpu, start = browser_cpu(browser.process.pid), time.time()
        time.sleep(seconds)
        end_cpu, end = browser_cpu(browser.process.pid), time.time()
    finally:
        try:
            q.process.stdin.write(b"STOP\n")
            q.process.stdin.flush()
        except OSError:
            pass
        q.wait(10)
    return end_cpu - start_cpu, list(arrivals), (start, end)


def latencies(log, arrivals, window):
    start, end = window
    shown = [e for e in log if start <= e["t"] <= end - 2.0]
    found, missed = [], []
    for entry in shown:
        hit = next((t for t, s, x in arrivals if s == entry["speaker"] and x == entry["text"] and t >= entry["t"] - 0.05),
                   None)
        if hit is None:
            missed.append(entry)
        else:
            found.append(max(0.0, hit - entry["t"]) * 1000)
    return found, missed, shown


def stale_lines(log, arrivals, window, slack=1.0):
    """Lines that showed a caption the page had already replaced (in the same
    block) more than `slack` seconds earlier, or one it never showed."""
    start, end = window
    by_block = {}
    for entry in log:
        by_block.setdefault(entry["block"], []).append(entry)
    replaced_at = {}
    known = set()
    for entries in by_block.values():
        for current, following in zip(entries, entries[1:] + [None]):
            key = (current["speaker"], current["text"])
            known.add(key)
            if following is not None:
                replaced_at[key] = following["t"]
    bad = []
    for t, speaker, text in arrivals:
        if not start <= t <= end:
            continue
        key = (speaker, text)
        if key not in known and not text.startswith("opening words"):
            bad.append((t, speaker, text, "never shown"))
        elif key in replaced_at and t - replaced_at[key] > slack:
            bad.append((t, speaker, text, "replaced %.2f s before" % (t - replaced_at[key])))
    return bad


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--bench", required=True)
    parser.add_argument("--full", action="store_true", help="60 s per CPU phase instead of 20 s")
    parser.add_argument("--compare-minutes", type=float, default=1.0,
                        help="how long the mirror's captions are compared with the page's")
    parser.add_argument("--elements", type=int, default=1500)
    args = parser.parse_args()
    phase = 60 if args.full else 20

    server = Server(meeting_page.generate(elements=args.elements))
    browser = chromium_e2e.Browser(server.url())
    results = {}
    try:
        browser.settle()
        # The page is still: steady-state passes.
        cost = {}
        for mirror in ("1",) if os.environ.get("QUORVEL_BENCH_COST_ONLY") else ("1", "0"):
            for _ in range(30):
                calls, wall = pass_cost(args.bench, mirror, 10)
                if calls is not None:
                    break
                time.sleep(2)
            cost[mirror] = (calls, wall)
        if os.environ.get("QUORVEL_BENCH_COST_ONLY"):
            return 0
        server.go = True
        time.sleep(2)
        base_start = browser_cpu(browser.process.pid)
        time.sleep(phase)
        baseline = (browser_cpu(browser.process.pid) - base_start) / phase
        for mirror, seconds in (("1", max(phase, args.compare_minutes * 60)), ("0", phase)):
            cpu, arrivals, window = observe(args, server, browser, mirror, seconds)
            found, missed, shown = latencies(server.log, arrivals, window)
            results[mirror] = {
                "calls": cost[mirror][0], "wall": cost[mirror][1],
                "cpu": (cpu / (window[1] - window[0]) - baseline) * 100,
                "p50": percentile(found[:50], 50), "p95": percentile(found[:50], 95),
                "shown": len(shown), "missed": missed, "stale": stale_lines(server.log, arrivals, window),
                "seconds": window[1] - window[0],
            }
    finally:
        browser.close()
        server.httpd.shutdown()

    m, n = results["1"], results["0"]
    print("observing a generated Meet page (%d elements, 10 caption blocks, a change every 0.7 s)" % args.elements)
    print("%-44s %12s %12s" % ("", "mirror", "no mirror"))
    rows = [("bus calls per steady-state pass", "calls", "%.1f"), ("wall time per steady-state pass (ms)", "wall", "%.1f"),
            ("extra browser CPU while observed (% core)", "cpu", "%.1f"),
            ("caption latency p50 (ms)", "p50", "%.0f"), ("caption latency p95 (ms)", "p95", "%.0f")]
    for label, key, fmt in rows:
        cell = lambda r: (fmt % r[key]) if r[key] is not None else "?"
        print("%-44s %12s %12s" % (label, cell(m), cell(n)))
    print("%-44s %12s %12s" % ("captions shown / missed / stale",
                                "%d/%d/%d" % (m["shown"], len(m["missed"]), len(m["stale"])),
                                "%d/%d/%d" % (n["shown"], len(n["missed"]), len(n["stale"]))))
    print("(browser CPU unobserved: %.1f %% of a core; mirror compared over %.0f s)" % (baseline * 100, m["seconds"]))
    if m["missed"] or m["stale"]:
        for entry in m["missed"][:5]:
            print("MISSED %r" % entry)
        for entry in m["stale"][:5]:
            print("STALE %r" % (entry,))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
