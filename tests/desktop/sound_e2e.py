#!/usr/bin/env python3
"""The real quorvel binary in `mic` mode against a real sound server.

Runs inside tests/desktop/sound-session (a private PulseAudio with a null
sink "spk" and a null source "mic"). Recorders start and stop; quorvel's MIC
and END lines are checked. Exit status 0 when every scenario passes.

    tests/desktop/sound-session python3 tests/desktop/sound_e2e.py --quorvel build/quorvel
"""

import argparse
import os
import queue
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios as scenarios_runner  # noqa: E402


class Quorvel:
    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary, "x", "y", "mic"], env=dict(os.environ, QUORVEL_PLATFORM="native", **env),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode().rstrip("\n")
            self.lines.append(line)
            self.queue.put(line)

    def poll(self, timeout=5):
        """The MIC lines of the next whole poll (up to its END)."""
        mics = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=0.1)
            except queue.Empty:
                continue
            if line == "END":
                return mics
            if line.startswith("MIC\t"):
                mics.append(line)
        raise Failure("no END within %s s; lines: %r" % (timeout, self.lines[-10:]))

    def fresh_poll(self):
        """A poll that starts after now."""
        while not self.queue.empty():
            self.queue.get()
        self.poll(5)  # may have begun before
        return self.poll(5)

    def close(self):
        self.process.kill()
        self.process.wait()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def recorder(device):
    return subprocess.Popen(["parecord", "-d", device, "/dev/null"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def scenario_recorders(args):
    empty = tempfile.mkdtemp()
    q = Quorvel(args.quorvel, {"QUORVEL_ASOUND_DIR": empty})
    try:
        check(q.queue.get(timeout=5) == "INFO\tmic monitor starting", "the INFO line first")
        check(q.poll() == [], "nothing capturing: END only")
        mic = recorder("mic")
        monitor = recorder("spk.monitor")
        corked = subprocess.Popen([args.corked_recorder, "mic"]) if args.corked_recorder else None
        time.sleep(0.5)
        lines = q.fresh_poll()
        expected = "MIC\t%d\t\t/usr/bin/pacat\tparecord" % mic.pid
        check(lines == [expected], "the microphone recorder, not the monitor or corked one: %r" % lines)
        mic.kill(); mic.wait()
        check(q.fresh_poll() == [], "the monitor and corked recorders alone are not listed")
        monitor.kill(); monitor.wait()
        if corked:
            corked.kill(); corked.wait()
        subprocess.check_call(shlex.split(os.environ["QUORVEL_SOUND_RESTART"]))
        again = recorder("mic")
        time.sleep(0.5)
        lines = q.fresh_poll()
        check(lines == ["MIC\t%d\t\t/usr/bin/pacat\tparecord" % again.pid], "after a server restart: %r" % lines)
        again.kill(); again.wait()
        check(not any(l.startswith("INFO\tno process objects") for l in q.lines[:3]), "no fallback while a server answers")
    finally:
        q.close()


def scenario_kernel_fallback(args):
    root = tempfile.mkdtemp()
    status = os.path.join(root, "card0", "pcm0c", "sub0")
    os.makedirs(status)
    with open(os.path.join(status, "status"), "w") as f:
        f.write("state: RUNNING\n")
    q = Quorvel(args.quorvel, {"QUORVEL_ASOUND_DIR": root, "PULSE_SERVER": "unix:/nonexistent/native"})
    try:
        check(q.queue.get(timeout=5) == "INFO\tmic monitor starting", "the INFO line first")
        check(q.queue.get(timeout=5) == "INFO\tno process objects — falling back to device-level input state",
              "the fallback announced")
        check(q.poll() == ["MIC\t0\tunknown\t\tMicrophone"], "a running capture device")
        with open(os.path.join(status, "status"), "w") as f:
            f.write("closed\n")
        check(q.fresh_poll() == [], "a closed one")
        check(sum(l.startswith("INFO\tno process") for l in q.lines) == 1, "announced once")
    finally:
        q.close()


def scenario_frozen_server(args):
    """A sound server that stops answering (SIGSTOP) costs each poll a bounded
    wait; polls go on, and see recorders again once it answers."""
    empty = tempfile.mkdtemp()
    with open(os.path.join(os.environ["QUORVEL_SOUND_ROOT"], "pulse.pid")) as f:
        server = int(f.read())
    q = Quorvel(args.quorvel, {"QUORVEL_ASOUND_DIR": empty})
    mic = None
    try:
        check(q.queue.get(timeout=5) == "INFO\tmic monitor starting", "the INFO line first")
        q.poll()
        os.kill(server, signal.SIGSTOP)
        try:
            started = time.monotonic()
            q.poll(timeout=8)
            q.poll(timeout=8)
            check(time.monotonic() - started < 12, "two polls with a frozen server within 12 s")
        finally:
            os.kill(server, signal.SIGCONT)
        mic = recorder("mic")
        time.sleep(0.5)
        lines = q.fresh_poll()
        check(lines == ["MIC\t%d\t\t/usr/bin/pacat\tparecord" % mic.pid], "after the server thawed: %r" % lines)
    finally:
        if mic:
            mic.kill(); mic.wait()
        q.close()


def scenario_server_killed(args):
    """The sound server dies (SIGKILL) during `mic`: polls go on, a running
    capture device still seen through the kernel's records. Last: the
    session has no server after it."""
    devices = tempfile.mkdtemp()
    status = os.path.join(devices, "card0", "pcm0c", "sub0")
    os.makedirs(status)
    with open(status + "/status", "w") as f:
        f.write("state: RUNNING\n")
    with open(os.path.join(os.environ["QUORVEL_SOUND_ROOT"], "pulse.pid")) as f:
        server = int(f.read())
    q = Quorvel(args.quorvel, {"QUORVEL_ASOUND_DIR": devices})
    try:
        check(q.queue.get(timeout=5) == "INFO\tmic monitor starting", "the INFO line first")
        q.poll()
        os.kill(server, signal.SIGKILL)
        q.poll(timeout=8)
        lines = q.poll(timeout=8)
        check(q.process.poll() is None, "polls go on without the server")
        check(lines == ["MIC\t0\tunknown\t\tMicrophone"], "the kernel's running device seen: %r" % lines)
        check(q.process.poll() is None, "still polling")
    finally:
        q.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorvel", required=True)
    parser.add_argument("--corked-recorder", default="")
    args = parser.parse_args()
    args.quorvel = os.path.abspath(args.quorvel)
    scenarios = [("recorders", scenario_recorders), ("kernel-fallback", scenario_kernel_fallback),
                 ("frozen-server", scenario_frozen_server), ("server-killed", scenario_server_killed)]
    failed = scenarios_runner.run([(name, lambda run=run: run(args)) for name, run in scenarios], "",
                                  (Failure, queue.Empty))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
