import asyncio
import json
import os
import re

import pytest

from conftest import BINARY, REPO, on_desktop
from quorvel import (CLIENT_VERSION, KeysUnavailable, PermissionMissing, QuorvelEnded, QuorvelError, Ready, RestartPolicy,
                     Snapshot, SyncScribe,
                     UnsupportedVersion, scribe, supports_version)

with open(os.path.join(REPO, "examples", "scribe-demo.json")) as f:
    DEMO = json.load(f)


def test_ready_then_each_command_answered_with_its_reply_or_a_typed_error():
    async def run():
        helper = scribe(binary=BINARY, env=on_desktop("scribe-demo.json"))
        ready = await asyncio.wait_for(helper.ready, 5)
        with pytest.raises(QuorvelError) as lost:
            await helper.paste_chord()  # no target yet
        snapshot = await helper.snapshot()
        await helper.set_clipboard("milk and eggs")
        pasted = await helper.paste_chord(submit=False)
        helper.set_trigger("F5")
        helper.arm_escape()
        confirmed = await helper.paste_chord(chord="ctrl+v", confirm=True)
        stopped = await helper.stop()
        return ready, lost.value.code, snapshot, pasted, confirmed, stopped, await helper.ended
    ready, lost, snapshot, pasted, confirmed, stopped, ending = asyncio.run(run())
    assert ready == Ready("sim", CLIENT_VERSION)
    assert lost == "target_lost"
    assert snapshot == Snapshot(True, "Notes")
    assert pasted.read is None
    assert confirmed.read in (True, False, None) and confirmed.chord == "ctrl+v"
    assert (stopped.how, ending.reason) == ("exited", "stopped")


def test_a_burst_of_1000_commands_gets_every_reply_matched():
    async def run():
        helper = scribe(binary=BINARY, env=on_desktop("scribe-demo.json"))
        await helper.ready

        async def ask(i):
            if i % 2:
                return "snapshot %s" % (await helper.snapshot()).app
            await helper.set_clipboard("text %d" % i)
            return "clipboard %d" % i
        answers = await asyncio.wait_for(asyncio.gather(*(ask(i) for i in range(1000))), 60)
        await helper.stop()
        return answers
    answers = asyncio.run(run())
    assert answers == ["snapshot Notes" if i % 2 else "clipboard %d" % i for i in range(1000)]


def test_keys_unavailable_comes_typed_and_commands_are_served(desktop_file):
    description = dict(DEMO, keyboard=dict(DEMO.get("keyboard", {}), unavailable={"reason": "no_display", "message": "no X"}))
    description.pop("timeline", None)

    async def run():
        helper = scribe(binary=BINARY, env=desktop_file(description))
        event = await asyncio.wait_for(helper.__aiter__().__anext__(), 5)
        await helper.set_clipboard("still served")
        await helper.stop()
        return event
    assert asyncio.run(run()) == KeysUnavailable("no_display", "no X")


def test_a_helper_of_another_version_is_refused_and_stopped(fake_binary):
    other = fake_binary("""echo '{"event":"ready","platform":"linux","version":"9.1.0"}'; while read line; do :; done""")

    async def run():
        helper = scribe(binary=other)
        with pytest.raises(UnsupportedVersion):
            await helper.ready
        return await helper.ended
    assert asyncio.run(run()).reason == "stopped"


def test_a_late_reply_is_not_taken_by_the_next_command(fake_binary):
    slow = fake_binary("""echo '{"event":"ready","platform":"x","version":"%s"}'
read first; sleep 0.3; echo '{"event":"clipboard_set"}'
read second; echo '{"event":"snapshot","id":1,"text_field":false,"app":"B"}'
while read line; do :; done""" % CLIENT_VERSION)

    async def run():
        helper = scribe(binary=slow, reply_timeout=0.1)
        await helper.ready
        with pytest.raises(QuorvelError) as late:
            await helper.set_clipboard("a")
        await asyncio.sleep(0.4)
        snapshot = await helper.snapshot()
        await helper.stop()
        return late.value.code, snapshot
    assert asyncio.run(run()) == ("timeout", Snapshot(False, "B"))


def test_a_crash_rejects_what_waits_and_the_restart_sets_the_trigger_again(fake_binary, tmp_path):
    log = tmp_path / "commands"
    helper_script = fake_binary("""echo '{"event":"ready","platform":"x","version":"%s"}'
while read line; do echo "$line" >> "%s"; case "$line" in *crash*) kill -KILL $$;; esac; done""" % (CLIENT_VERSION, log))

    async def run():
        helper = scribe(binary=helper_script, restart=RestartPolicy(initial_delay=0.02))
        await helper.ready
        helper.set_trigger("F7")
        helper.arm_enter()
        with pytest.raises(QuorvelError) as crashed:
            await helper.set_clipboard("crash now")
        for _ in range(100):
            await asyncio.sleep(0.02)
            lines = log.read_text().split("\n") if log.exists() else []
            if len([l for l in lines if "F7" in l]) == 2 and any("arm_enter" in l for l in lines[-3:]):
                break
        await helper.stop()
        return crashed.value.code, [json.loads(l) for l in log.read_text().strip().split("\n")]
    code, commands = asyncio.run(run())
    assert code == "helper_exited"
    restored = [c for c in commands if c["cmd"] != "shutdown"][-2:]
    assert restored == [{"cmd": "set_trigger", "key": "F7"}, {"cmd": "arm_enter"}]


def test_the_synchronous_helper_for_scripts():
    with SyncScribe(binary=BINARY, env=on_desktop("scribe-demo.json")) as helper:
        assert helper.started() == Ready("sim", CLIENT_VERSION)
        assert helper.ready().version == CLIENT_VERSION
        assert helper.snapshot() == Snapshot(True, "Notes")
        helper.set_clipboard("x")
        assert helper.paste_chord().read is None
        helper.set_trigger("F5")
        helper.arm_escape()
        helper.disarm_escape()
        helper.arm_enter()
        helper.disarm_enter()
        assert Ready("sim", CLIENT_VERSION) in list(helper.events(timeout=0.5))


def test_the_synchronous_helper_answers_lateness_and_the_end_as_the_async_one_does(fake_binary):
    silent = fake_binary("while read line; do :; done")
    with SyncScribe(binary=silent) as helper:
        with pytest.raises(QuorvelError) as late:
            helper.ready(timeout=0.2)
        assert late.value.code == "timeout"
    gone = fake_binary("""echo '{"event":"key","key":"F5","down":true}'; exit 0""")
    helper = SyncScribe(binary=gone)
    # Every event, then the end of them: the iteration stops with the helper.
    assert [type(e).__name__ for e in helper.events()] == ["Key"]
    assert helper.ended().reason == "finished"
    helper.stop()


@pytest.mark.parametrize("first,expected", [
    ('{"event":"ready","platform":"x","version":"%s"}' % CLIENT_VERSION, Ready("x", CLIENT_VERSION)),
    ('{"event":"keys_unavailable","reason":"no_portal","message":"m"}', KeysUnavailable("no_portal", "m")),
    ('{"event":"permission_missing","permission":"input"}', PermissionMissing("input")),
])
def test_started_settles_on_the_first_event_whichever_it_is(fake_binary, first, expected):
    helper_script = fake_binary("echo '%s'; while read line; do :; done" % first)

    async def run():
        helper = scribe(binary=helper_script)
        started = await asyncio.wait_for(helper.started, 5)
        waiting = not helper.ready.done()
        await helper.stop()
        return started, waiting
    started, ready_waits = asyncio.run(run())
    assert started == expected
    assert ready_waits == (not isinstance(expected, Ready))


def test_started_fails_when_the_helper_says_nothing_or_ends_first(fake_binary):
    async def run(script, **options):
        helper = scribe(binary=fake_binary(script), **options)
        try:
            await asyncio.wait_for(helper.started, 5)
        except (QuorvelError, QuorvelEnded) as error:
            return error
        finally:
            await helper.stop()
    silent = asyncio.run(run("while read line; do :; done", start_timeout=0.2))
    assert isinstance(silent, QuorvelError) and silent.code == "start_timeout"
    failed = asyncio.run(run("echo 'usage' >&2; exit 1"))
    assert isinstance(failed, QuorvelEnded) and failed.ending.reason == "failed"


def test_the_clients_version_is_the_projects_and_speaks_to_the_same_minor_release():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        project = re.search(r"project\(quorvel VERSION ([0-9.]+)", f.read()).group(1)
    with open(os.path.join(REPO, "clients", "python", "pyproject.toml")) as f:
        packaged = re.search(r'^version = "([0-9.]+)"', f.read(), re.M).group(1)
    assert CLIENT_VERSION == project == packaged
    major, minor, _ = project.split(".")
    cases = [("%s.%s.0" % (major, minor), True), ("%s.%s.9" % (major, minor), True),
             ("%s.%d.0" % (major, int(minor) + 1), False), ("%d.%s.0" % (int(major) + 1, minor), False),
             ("", False), ("0.6", False)]
    for version, supported in cases:
        assert supports_version(version) == supported, version


def test_a_helper_that_cannot_be_started_ends_with_the_systems_code_and_cause(tmp_path):
    not_executable = tmp_path / "quorvel"
    not_executable.write_text("#!/bin/sh\n")
    for path, code in (("/nonexistent/quorvel", "ENOENT"), (str(not_executable), "EACCES")):
        async def run():
            helper = scribe(binary=path)
            with pytest.raises(QuorvelEnded) as ended:
                await helper.ready
            return ended.value, await helper.ended
        error, ending = asyncio.run(run())
        assert error.code == code and isinstance(error.__cause__, OSError), path
        assert "could not be started" in str(error)
        assert ending.reason == "failed" and isinstance(ending.start_error, OSError)


def test_a_line_over_1_mib_is_left_out_and_said_so_counted_in_bytes(fake_binary):
    # 700,000 two-byte characters: 1.4 MB, though fewer characters than a MiB.
    long = fake_binary(r"""python3 -c 'import sys; sys.stdout.write("{\"event\":\"key\",\"key\":\"" + "\u00e9" * 700000 + "\"}\n")'"""
                       + """
echo '{"event":"ready","platform":"x","version":"%s"}'; while read line; do :; done""" % CLIENT_VERSION)
    notes, keys = [], []

    async def run():
        helper = scribe(binary=long, on_stderr=notes.append, on_event=lambda e: keys.append(e))
        try:
            await asyncio.wait_for(helper.ready, 5)
        finally:
            await helper.stop()
    asyncio.run(run())
    assert not [k for k in keys if not isinstance(k, Ready)]
    assert any("a line of 1400024 bytes on standard output was left out" in n for n in notes), notes


def test_every_public_name_is_exported():
    import quorvel
    assert sorted(quorvel.__all__) == sorted(set(quorvel.__all__))
    for name in quorvel.__all__:
        assert hasattr(quorvel, name), name
    assert os.path.exists(os.path.join(os.path.dirname(quorvel.__file__), "py.typed"))


def test_async_with_stops_the_helper_and_its_stderr_goes_to_the_quorvel_logger(fake_binary, caplog):
    talkative = fake_binary("""echo 'starting up' >&2; echo '{"event":"ready","platform":"x","version":"%s"}'
while read line; do case "$line" in *shutdown*) exit 0;; esac; done""" % CLIENT_VERSION)

    async def run():
        async with scribe(binary=talkative) as helper:
            await asyncio.wait_for(helper.ready, 5)
        return await helper.ended
    with caplog.at_level("INFO", logger="quorvel"):
        ending = asyncio.run(run())
    assert ending.reason == "stopped"
    assert "starting up" in [record.getMessage() for record in caplog.records if record.name == "quorvel"]
    with pytest.raises(TypeError):
        scribe(binray="/usr/bin/quorvel")  # a misspelt option is refused by name
