"""Records the real-browser demo page with quorvel-record while `live`
watches it, replays the recording on the in-memory desktop, and compares the
CAPTION, SAMPLE and MUTE lines of the two runs (timing aside)."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_e2e as e  # noqa: E402

ARGS = ["Meet - abc-defg-hij", "abc-defg-hij", "live"]


def sequences(lines):
    """Per kind, the lines in order with repeats in a row folded: what a host
    keeps of a run, whatever the pass timing."""
    kept = {}
    for line in lines:
        kind = line.split("\t", 1)[0]
        if kind not in ("CAPTION", "SAMPLE", "MUTE"):
            continue
        seq = kept.setdefault(kind, [])
        if not seq or seq[-1] != line:
            seq.append(line)
    # A closing window's tree is torn down a moment before it goes: whether a
    # pass falls into that moment (and finds no microphone) is timing.
    mute = kept.get("MUTE", [])
    while mute and mute[-1] == "MUTE\t?":
        mute.pop()
    return kept


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--keep", help="where to keep the recording")
    parser.add_argument("--browser", default="chromium", choices=["chromium", "firefox"])
    options = parser.parse_args()
    e.BROWSER = options.browser

    server = e.FixtureServer()
    browser = e.Browser(server.url("launcher.html?open=" + "meet.html%3Fclose%3D10000"))
    recording = options.keep or os.path.join(tempfile.mkdtemp(prefix="quorvel-record-"), "meet.json")
    try:
        browser.settle()
        live = e.Quorvel(options.quorvel, ARGS)
        e.check(live.wait_for("CAPTION\tAlice Martin\tGood", 60) is not None, "live sees the page", live)
        with open(recording, "w") as out:
            recorder = subprocess.Popen([options.recorder, "Meet - abc-defg-hij", "30"], stdout=out,
                                        stderr=subprocess.PIPE, env=dict(os.environ, QUORVEL_PLATFORM="native"))
            time.sleep(1.5)  # the recorder has read the page before it changes
            server.go.add("meet")
            e.check(live.wait_for("GONE", 30) is not None, "live: GONE after the window closed", live)
            live.wait(5)
            status = recorder.wait(30)
        e.check(status == 0, "the recorder ends with the window, status 0, not %r: %s"
                % (status, recorder.stderr.read().decode()[-1000:]))
    finally:
        browser.close()
        server.close()

    replay_env = {"QUORVEL_PLATFORM": "sim", "QUORVEL_SIM": recording}
    if options.browser == "firefox":
        # Firefox is a web host by default on Linux only; the in-memory desktop keeps the general list.
        replay_env["TARVO_HOST_APP_HINTS"] = "Firefox"
    replay = e.Quorvel(options.quorvel, ARGS, replay_env)
    e.check(replay.wait_for("GONE", 60) is not None, "replay: GONE when the recorded window closes", replay)
    replay.wait(5)

    recorded, replayed = sequences(live.lines), sequences(replay.lines)
    for kind in ("CAPTION", "SAMPLE", "MUTE"):
        e.check(recorded.get(kind), "the live run wrote %s lines" % kind)
        e.check(recorded.get(kind) == replayed.get(kind),
                "%s lines the same live and replayed:\n  live:     %r\n  replayed: %r"
                % (kind, recorded.get(kind), replayed.get(kind)))
    print("record and replay: %d CAPTION, %d SAMPLE, %d MUTE lines the same"
          % tuple(len(recorded[k]) for k in ("CAPTION", "SAMPLE", "MUTE")))


if __name__ == "__main__":
    main()
