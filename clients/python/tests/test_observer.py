import asyncio
import json
import os
import signal

import pytest

from conftest import BINARY, REPO, on_desktop
from quorvel import (Caption, Changes, End, Err, Gone, Info, Mic, Mute, Node, QuorvelEnded, Rect, Restart, RestartPolicy, Sample,
                     SpeakerChange, StopGrace, Transcript, Unknown, Window, WindowRect, observe, observe_sync, parse_line)

MEETING = ("Meet - abc-defg-hij", "abc-defg-hij")


@pytest.mark.parametrize("line,expected", [
    ("CAPTION\tAlice\tGood morning", Caption("Alice", "Good morning")),
    ("SAMPLE\tAlice\t1", Sample("Alice")),
    ("MUTE\t1", Mute(True)), ("MUTE\t0", Mute(False)), ("MUTE\t?", Mute(None)),
    ("RECT\t-1440,0,1280,800", WindowRect(Rect(-1440, 0, 1280, 800))),
    ("INFO\tobserver attached", Info("observer attached")),
    ("INFO\tteams call window\ttitle=x", Info("teams call window", "title=x")),
    ("ERR\tmeet window not found\ttoken=x", Err("meet window not found", "token=x")),
    ("GONE", Gone()),
    ("WINDOW\thttps://a/\t\tInbox", Window("https://a/", None, "Inbox")),
    ("NODE\t3\tbutton\t\tdkjMxf kssMZb\tid1\tHi\turl=https://x/",
     Node(3, "button", "", ["dkjMxf", "kssMZb"], "id1", "Hi", "https://x/")),
    ("MIC\t8800\tus.zoom.xos\t/Applications/zoom.us.app\tzoom.us", Mic(8800, "us.zoom.xos", "/Applications/zoom.us.app", "zoom.us")),
    ("END", End()),
    ("CAPTION\tAlice\tGood\r", Caption("Alice", "Good")),
    # Not raised on: passed through.
    ("MUTE\tmaybe", Unknown("MUTE", ["maybe"])),
    ("RECT\t1,2,3", Unknown("RECT", ["1,2,3"])),
    ("NODE\tdeep\ta\tb\tc\td\te", Unknown("NODE", ["deep", "a", "b", "c", "d", "e"])),
    ("CAPTION\tAlice", Unknown("CAPTION", ["Alice"])),
    ("NEWKIND\ta", Unknown("NEWKIND", ["a"])),
])
def test_every_line_kind_parses_and_unknown_ones_pass_through(line, expected):
    assert parse_line(line) == expected


def test_a_live_meeting_gives_every_kind_of_its_events_then_ends_by_itself():
    async def run():
        observer = observe(*MEETING, "live", binary=BINARY, env=on_desktop("meet-demo.json"))
        seen = [event async for event in observer]
        return seen, await observer.ended
    seen, ending = asyncio.run(run())
    kinds = {type(e) for e in seen}
    assert {Info, Caption, Sample, Mute, WindowRect, Gone} <= kinds
    assert Mute(True) in seen and Mute(False) in seen
    assert seen[-1] == Gone()
    assert (ending.reason, ending.code, ending.gone) == ("finished", 0, True)
    transcript = Transcript()
    captions = [e for e in seen if isinstance(e, Caption)]
    for caption in captions:
        transcript.add(caption)
    assert 2 <= len(transcript.turns) < len(captions)


def test_a_helper_whose_input_closed_is_told_apart_from_a_meeting_that_ended(fake_binary):
    # The real helper, its input closed under it (not by stop()).
    closed_input = fake_binary('exec "%s" "$@" </dev/null' % BINARY)

    async def run():
        observer = observe(*MEETING, "live", binary=closed_input, env=on_desktop("meet-demo.json"))
        seen = [event async for event in observer]
        return seen, await observer.ended
    seen, ending = asyncio.run(run())
    assert Gone() not in seen
    assert (ending.reason, ending.code, ending.gone) == ("finished", 0, False)


@pytest.mark.parametrize("mode,example,kind", [("list", "meet-demo.json", Window), ("dump", "meet-demo.json", Node)])
def test_list_and_dump_give_their_records(mode, example, kind):
    async def run():
        return [e async for e in observe(*MEETING, mode, binary=BINARY, env=on_desktop(example))]
    assert any(isinstance(e, kind) for e in asyncio.run(run()))


def test_mic_polls_until_stopped():
    async def run():
        observer = observe(*MEETING, "mic", binary=BINARY, env=on_desktop("mic-demo.json"))
        seen = []
        async for event in observer:
            seen.append(event)
            if isinstance(event, End) and any(isinstance(e, Mic) for e in seen):
                break
        return seen, await observer.stop()
    seen, stopped = asyncio.run(run())
    assert any(isinstance(e, Mic) for e in seen)
    assert stopped.how != "killed"


@pytest.fixture
def endless(desktop_file):
    with open(os.path.join(REPO, "examples", "meet-demo.json")) as f:
        description = json.load(f)
    description.pop("timeline")
    return desktop_file(description)


async def first(events, kind):
    """The next event of `kind` from one iteration kept open (leaving a loop
    over the observer would stop it)."""
    while True:
        event = await events.__anext__()
        if isinstance(event, kind):
            return event


def test_stop_ends_a_healthy_observer_with_stop_quickly(endless):
    async def run():
        observer = observe(*MEETING, "live", binary=BINARY, env=endless)
        await asyncio.wait_for(first(observer.__aiter__(), Mute), 5)
        return await observer.stop(), await observer.ended
    stopped, ending = asyncio.run(run())
    assert (stopped.how, stopped.code, ending.reason) == ("exited", 0, "stopped")
    assert stopped.seconds < 1.0
    print("stop() of a healthy helper: %.3f s" % stopped.seconds)


def test_a_frozen_observer_is_escalated_within_the_grace(endless):
    async def run():
        observer = observe(*MEETING, "live", binary=BINARY, env=endless, grace=StopGrace(polite=0.4, term=0.4))
        await asyncio.wait_for(first(observer.__aiter__(), Mute), 5)
        os.kill(observer.pid, signal.SIGSTOP)
        return await observer.stop()
    stopped = asyncio.run(run())
    assert (stopped.how, stopped.signal) == ("killed", "SIGKILL")
    assert 0.8 <= stopped.seconds < 1.5
    print("stop() of a frozen helper (grace 0.4 + 0.4 s): %.3f s" % stopped.seconds)


def test_a_killed_observer_is_restarted(endless):
    async def run():
        restarts = []
        observer = observe(*MEETING, "live", binary=BINARY, env=endless,
                           restart=RestartPolicy(initial_delay=0.05, max_delay=0.1),
                           on_restart=lambda code, name, delay: restarts.append(name))
        events = observer.__aiter__()
        await asyncio.wait_for(first(events, Mute), 5)
        before = observer.pid
        os.kill(before, signal.SIGKILL)
        await asyncio.wait_for(first(events, Info), 5)  # the new helper attached
        after = observer.pid
        await asyncio.wait_for(first(events, Mute), 5)
        return before, after, restarts, await observer.stop()
    before, after, restarts, stopped = asyncio.run(run())
    assert restarts == ["SIGKILL"] and after != before and stopped.how == "exited"


def test_a_crash_loop_gives_up_with_its_reason_and_a_failure_is_not_restarted(fake_binary):
    crashing = fake_binary('echo "segfault in pass" >&2; kill -SEGV $$')

    async def run():
        observer = observe(*MEETING, "live", binary=crashing,
                           restart=RestartPolicy(initial_delay=0.01, max_delay=0.02, max_crashes=5))
        with pytest.raises(QuorvelEnded, match="crashed 5 times.*segfault in pass"):
            async for _ in observer:
                pass
        failed = observe("t", "k", "live", binary=BINARY, env={"QUORVEL_PLATFORM": "nonsense"})
        missing = observe(*MEETING, "live", binary="/nonexistent/quorvel")
        return await observer.ended, await failed.ended, await missing.ended
    gave_up, failed, missing = asyncio.run(run())
    assert (gave_up.reason, gave_up.signal, gave_up.crashes) == ("gave-up", "SIGSEGV", 5)
    assert "segfault in pass" in gave_up.stderr
    assert (failed.reason, failed.code, failed.crashes) == ("failed", 1, 0)
    assert any("QUORVEL_PLATFORM must be" in line for line in failed.stderr)
    assert missing.reason == "failed"


def test_changes_pass_on_only_what_changed():
    changes = Changes()
    lines = ["SAMPLE\tAnn\t1", "SAMPLE\tAnn\t1", "MUTE\t1", "MUTE\t1", "MUTE\t?", "RECT\t0,0,10,10", "RECT\t0,0,10,10",
             "SAMPLE\tBo\t1"]
    got = [c for c in (changes.of(parse_line(line)) for line in lines) if c]
    assert got == [SpeakerChange("Ann"), Mute(True), Mute(None), WindowRect(Rect(0, 0, 10, 10)), SpeakerChange("Bo")]


def test_transcript_replaces_a_turn_its_speaker_continues():
    transcript = Transcript()
    steps = [(("Ann", "Good"), "new"), (("Ann", "Good morning"), "replaced"), (("Bo", "Hi"), "new"),
             (("Ann", "Good morning all"), "replaced"), (("Ann", "Good morning all"), "same"), (("Ann", "Next"), "new")]
    for (speaker, text), result in steps:
        assert transcript.add(Caption(speaker, text)) == result
    assert str(transcript) == "Ann: Good morning all\nBo: Hi\nAnn: Next"


def test_the_synchronous_observer_for_scripts():
    events = list(observe_sync(*MEETING, "list", binary=BINARY, env=on_desktop("meet-demo.json")))
    assert any(isinstance(e, Window) for e in events)


def test_leaving_the_loop_early_stops_the_observer(fake_binary):
    chatty = fake_binary("""i=0; while [ $i -lt 3000 ]; do printf 'CAPTION\\tAnn\\tword %d\\n' $i; i=$((i+1)); done
while read line; do [ "$line" = STOP ] && exit 0; done""")

    async def run():
        meeting = observe("Meet - abc-defg-hij", "abc-defg-hij", "live", binary=chatty)
        seen = 0
        async for event in meeting:
            if isinstance(event, Caption):
                seen += 1
                if seen == 3:
                    break
        return await asyncio.wait_for(meeting.ended, 5)
    assert asyncio.run(run()).reason == "stopped"


def test_a_restart_is_marked_and_the_transcript_takes_no_repeat_for_a_new_turn(fake_binary, tmp_path):
    mark = tmp_path / "crashed"
    twice = fake_binary("""if [ ! -e "%s" ]; then touch "%s"; printf 'CAPTION\\tAnn\\thello\\nCAPTION\\tBob\\thi there\\nCAPTION\\tAnn\\tlet us begin\\n'; sleep 0.2; kill -SEGV $$; fi
printf 'CAPTION\\tAnn\\thello\\nCAPTION\\tBob\\thi there\\nCAPTION\\tAnn\\tlet us begin now\\nCAPTION\\tBob\\tsure\\nGONE\\n'""" % (mark, mark))

    async def run():
        meeting = observe("Meet - abc-defg-hij", "abc-defg-hij", "live", binary=twice,
                          restart=RestartPolicy(initial_delay=0.02))
        transcript, kinds = Transcript(), []
        async for event in meeting:
            kinds.append(type(event).__name__)
            if isinstance(event, Restart):
                transcript.restarted()
            if isinstance(event, Caption):
                transcript.add(event)
        return kinds, [(t.speaker, t.text) for t in transcript.turns]
    kinds, turns = asyncio.run(run())
    assert kinds.index("Restart") == 3, kinds
    assert turns == [("Ann", "hello"), ("Bob", "hi there"), ("Ann", "let us begin now"), ("Bob", "sure")]
