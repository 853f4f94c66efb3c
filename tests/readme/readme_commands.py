"""Runs every command of the README's shell blocks as written, in a copy of
the repository, and checks what each gives. A command missing from COMMANDS
fails the run: whoever adds one to the README says here how it is checked.

Run inside tests/desktop/desktop-session (an X display, session and
accessibility buses): some commands observe real Chromium.
    tests/desktop/desktop-session python3 tests/readme/readme_commands.py --repo DIR
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "desktop"))
import chromium_e2e as e  # noqa: E402


class Failure(Exception):
    pass


def commands_of(readme):
    """The command lines of every ```sh block, without their comments."""
    found, inside = [], False
    for line in open(readme, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("```"):
            inside = line.strip() == "```sh" if not inside else False
            continue
        if inside and line.strip():
            found.append(strip_comment(line).strip())
    return found


def strip_comment(line):
    quote = None
    for i, c in enumerate(line):
        if quote:
            quote = None if c == quote else quote
        elif c in "\"'":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1].isspace()):
            return line[:i]
    return line


def start(command, cwd):
    """The command through bash, as a user types it, in its own process group."""
    return subprocess.Popen(["bash", "-c", command], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True)


def run(command, cwd, timeout, stdin_text=""):
    """Runs it to its end with this input (then end of input); no status when
    it had to be killed after `timeout` seconds."""
    process = start(command, cwd)
    try:
        out, err = process.communicate(stdin_text, timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        out, err = process.communicate()
        return None, out, err
    return process.returncode, out, err


def run_held(command, cwd, timeout):
    """Runs it with its input held open, as a host holds it, until it ends by
    itself; no status when it had to be killed after `timeout` seconds."""
    process = start(command, cwd)
    collected = {}
    readers = [threading.Thread(target=lambda name=name: collected.__setitem__(name, getattr(process, name).read()))
               for name in ("stdout", "stderr")]
    for reader in readers:
        reader.start()
    try:
        status = process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        status = None
    for reader in readers:
        reader.join(10)
    process.stdin.close()
    return status, collected.get("stdout", ""), collected.get("stderr", "")


def expect(condition, command, message, out="", err=""):
    if not condition:
        raise Failure("%s: %s\n  stdout: %r\n  stderr: %r" % (command, message, out[-1500:], err[-1500:]))


class Context:
    def __init__(self, repo):
        self.repo = repo
        self.server = None
        self.opt_existed = os.path.exists("/opt/quorvel")

    def browser(self, page):
        if self.server is None:
            self.server = e.FixtureServer()
        return e.Browser(self.server.url(page))

    def close(self):
        if self.server:
            self.server.close()
        if not self.opt_existed:
            shutil.rmtree("/opt/quorvel", ignore_errors=True)


def plain(status=0, contains=(), timeout=900, stdin_text="", quiet_about=()):
    """`quiet_about`: texts that must not reach standard error."""
    def check(command, context):
        rc, out, err = run(command, context.repo, timeout, stdin_text=stdin_text)
        expect(rc == status, command, "exit status %r, not %r" % (rc, status), out, err)
        for text in contains:
            expect(text in out + err, command, "no %r" % text, out, err)
        for text in quiet_about:
            expect(text not in err, command, "%r on standard error" % text, out, err)
    return check


def held(contains, timeout=60):
    """An observer run as a host runs it: input held open until it ends by itself."""
    def check(command, context):
        rc, out, err = run_held(command, context.repo, timeout)
        expect(rc == 0, command, "exit status %r (none: still running after %d s)" % (rc, timeout), out, err)
        for text in contains:
            expect(text in out, command, "no %r" % text, out, err)
    return check


def for_a_while(contains, seconds=5):
    """A mode that runs until its parent goes: its first seconds."""
    def check(command, context):
        rc, out, err = run_held(command, context.repo, seconds)
        for text in contains:
            expect(text in out, command, "no %r within %d s" % (text, seconds), out, err)
    return check


def observing(page, until, settle=3):
    """`live` against real Chromium showing a fixture page: STOP once `until` is seen."""
    def check(command, context):
        browser = context.browser(page)
        try:
            time.sleep(settle)
            process = start(command, context.repo)
            seen, deadline = [], time.monotonic() + 60
            while time.monotonic() < deadline:
                line = process.stdout.readline()
                if not line:
                    break
                seen.append(line.rstrip("\n"))
                if until in seen[-1]:
                    break
            process.stdin.write("STOP\n")
            process.stdin.flush()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, 9)
            expect(any(until in line for line in seen), command, "no %r" % until, "\n".join(seen))
            expect(process.returncode == 0, command, "exit status %r after STOP" % process.returncode, "\n".join(seen))
        finally:
            browser.close()
    return check


def recording(command, context):
    browser = context.browser("launcher.html?open=" + "meet.html%3Fgo%3Dnow%26close%3D12000")
    try:
        time.sleep(3)
        rc, out, err = run(command, context.repo, 90)
    finally:
        browser.close()
    expect(rc == 0, command, "exit status %r" % rc, out, err)
    with open(os.path.join(context.repo, "meeting.json")) as f:
        description = json.load(f)
    expect(description.get("timeline"), command, "no timeline in meeting.json", "", err)


def scribe(command, context):
    rc, out, err = run(command, context.repo, 20, stdin_text='{"cmd":"set_trigger","key":"F5"}\n')
    expect(rc == 0, command, "exit status %r at the end of its input" % rc, out, err)
    expect('"event":"ready"' in out, command, "no ready event under an X display", out, err)


def installed(command, context):
    plain()(command, context)
    for path in ("/opt/quorvel/bin/quorvel", "/opt/quorvel/bin/quorvel-record", "/opt/quorvel/share/man/man1/quorvel.1.gz"):
        expect(os.path.exists(path), command, "nothing at %s" % path)


def packaged(command, context):
    plain()(command, context)
    expect(any(name.endswith(".deb") for name in os.listdir(os.path.join(context.repo, "build"))),
           command, "no .deb in build/")


def host_installs(client):
    """The install a host runs, with the artifact the README's command before
    made: in a fresh project, offline, then an example there with nothing
    configured (no QUORVEL_BINARY, no quorvel on PATH)."""
    def check(command, context):
        version = re.search(r"project\(quorvel VERSION ([0-9.]+)", open(os.path.join(context.repo, "CMakeLists.txt")).read())[1]
        project = os.path.join(context.repo, "host-project-" + client)
        os.makedirs(project, exist_ok=True)
        bare = {k: v for k, v in os.environ.items() if k != "QUORVEL_BINARY"}
        bare["PATH"] = os.path.dirname(shutil.which("node")) + ":/usr/bin:/bin"
        if client == "node":
            artifact = os.path.join(context.repo, "quorvel-%s.tgz" % version)
            steps = "npm init -y >/dev/null && npm install --offline --no-audit --no-fund %s" % artifact
            example = ("node", os.path.join(context.repo, "clients/node/examples/live.mjs"))
        else:
            artifact = os.path.join(context.repo, "clients/python/dist/quorvel-%s-py3-none-manylinux_2_34_x86_64.whl" % version)
            steps = "/usr/bin/python3 -m venv venv && venv/bin/pip install --quiet --no-index %s" % artifact
            example = ("venv/bin/python", os.path.join(context.repo, "clients/python/examples/live.py"))
            bare["PATH"] = os.path.join(project, "venv/bin") + ":" + bare["PATH"]
        expect(os.path.exists(artifact), command, "no %s made by the command before" % artifact)
        done = subprocess.run(["bash", "-c", steps], cwd=project, env=bare, capture_output=True, text=True, timeout=300)
        expect(done.returncode == 0, command, "the install failed", done.stdout, done.stderr)
        if client == "node":
            # The example imports "quorvel": it runs from the host's project.
            shutil.copy(example[1], project)
            example = ("node", "live.mjs")
        bare.update(QUORVEL_PLATFORM="sim", QUORVEL_SIM=os.path.join(context.repo, "examples/meet-demo.json"))
        ran = subprocess.run(list(example), cwd=project, env=bare, capture_output=True, text=True, timeout=120)
        expect(ran.returncode == 0 and "finished" in ran.stdout, command, "the example did not run to its end",
               ran.stdout, ran.stderr)
    return check


def covered_by_ci(command, context):
    print("  (run by .ci/run itself)")


MEET = "meet.html?go=now"
COMMANDS = [
    (r"scripts/demo", held(["CAPTION\tAlice Martin\tGood morning", "GONE"], timeout=900)),
    (r"scripts/test", covered_by_ci),
    (r"tests/desktop/wayland-session python3 tests/desktop/chromium_e2e\.py --quorvel build/quorvel", covered_by_ci),
    (r"tests/desktop/wayland-session python3 tests/desktop/wayland_scribe_e2e\.py --quorvel build/quorvel", covered_by_ci),
    (r"tests/desktop/portal-desktop-session gnome48 python3 tests/desktop/portal_desktop_e2e\.py --quorvel build/quorvel",
     covered_by_ci),
    (r"cmake -S \. -B build -G Ninja -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF", plain(contains=["-- quorvel: AT-SPI2"])),
    (r"cmake --build build", plain()),
    (r"cmake --install build --prefix /opt/quorvel", installed),
    (r"\(cd build && cpack -G DEB\)", packaged),
    (r"build/quorvel --version", plain(contains=["quorvel "])),
    (r"build/quorvel --help", plain(contains=["usage: quorvel <windowTitle>", "--scribe", "man quorvel"])),
    (r"\(cd clients/node && npm ci && scripts/pack \.\./\.\./build/quorvel \.\./\.\.\)",
     plain(contains=["quorvel-", ".tgz"], timeout=600)),
    (r"npm install /path/to/quorvel-X\.Y\.Z\.tgz", host_installs("node")),
    (r"\(cd clients/python && mkdir -p src/quorvel/_bin && strip -o src/quorvel/_bin/quorvel \.\./\.\./build/quorvel &&"
     r" /usr/bin/python3 -m pip wheel --no-deps --no-build-isolation -w dist \. && rm -r src/quorvel/_bin\)",
     plain(contains=["quorvel-"], timeout=600)),
    (r"pip install /path/to/quorvel-X\.Y\.Z-py3-none-manylinux_2_34_x86_64\.whl", host_installs("python")),
    (r'scripts/demo examples/teams-demo.json "" teams', held(["CAPTION\t", "MUTE\t"], timeout=300)),
    (r"QUORVEL_PLATFORM=sim QUORVEL_SIM=examples/mic-demo.json build/quorvel - - mic", for_a_while(["MIC\t"])),
    (r"QUORVEL_PLATFORM=sim QUORVEL_SIM=examples/meet-demo.json build/quorvel - - list", plain(contains=["WINDOW\t"])),
    (r'QUORVEL_PLATFORM=sim QUORVEL_SIM=examples/meet-demo.json build/quorvel "Meet - abc-defg-hij" abc-defg-hij dump',
     plain(contains=["INFO\tdump complete"])),
    (r'build/quorvel "Meet - abc-defg-hij" abc-defg-hij live', observing(MEET, "CAPTION\tAlice Martin\tGood morning")),
    (r'build/quorvel "" teams live',
     observing("launcher.html?open=" + "teams.html%3Fgo%3Dnow", "CAPTION\tAnn Lee\tLet us begin")),
    (r"scripts/real-browser-demo", plain(contains=["GONE"], timeout=600,
                                         quiet_about=["dbus-daemon", "AccessDenied", "SpiRegistry"])),
    (r"build/quorvel --scribe", scribe),
    (r'build/quorvel-record "Meet - abc-defg-hij" 60 > meeting\.json', recording),
    (r'QUORVEL_PLATFORM=sim QUORVEL_SIM=meeting\.json build/quorvel "Meet - abc-defg-hij" abc-defg-hij live',
     held(["CAPTION\tAlice Martin\tGood morning", "GONE"], timeout=120)),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repo", required=True, help="a copy of the repository to run the commands in")
    parser.add_argument("--readme", default=os.path.join(HERE, "..", "..", "README.md"))
    options = parser.parse_args()
    context = Context(os.path.abspath(options.repo))
    failed = 0
    try:
        for command in commands_of(options.readme):
            checks = [check for pattern, check in COMMANDS if re.fullmatch(pattern, command)]
            started = time.monotonic()
            try:
                if not checks:
                    raise Failure("%s: a README command nobody checks (add it to COMMANDS in %s)" % (command, __file__))
                checks[0](command, context)
                print("PASS %s (%.1f s)" % (command, time.monotonic() - started), flush=True)
            except (Failure, e.Failure, OSError, ValueError) as failure:
                failed += 1
                print("FAIL %s" % failure, flush=True)
    finally:
        context.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
