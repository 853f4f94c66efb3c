import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { Changes, observe, parseObserverLine, QuorvelEnded, Transcript } from "../dist/index.js";
import { binary, desktopFile, fakeBinary, onDesktop, once, repo, within } from "./helpers.mjs";

const meeting = { title: "Meet - abc-defg-hij", token: "abc-defg-hij" };

test("every line kind parses, malformed and unknown ones pass through", () => {
  const cases = [
    ["CAPTION\tAlice\tGood morning", { type: "caption", speaker: "Alice", text: "Good morning" }],
    ["SAMPLE\tAlice\t1", { type: "sample", name: "Alice" }],
    ["MUTE\t1", { type: "mute", state: true }],
    ["MUTE\t0", { type: "mute", state: false }],
    ["MUTE\t?", { type: "mute", state: null }],
    ["RECT\t-1440,0,1280,800", { type: "rect", x: -1440, y: 0, width: 1280, height: 800 }],
    ["INFO\tobserver attached", { type: "info", tag: "observer attached" }],
    ["INFO\tteams call window\ttitle=x", { type: "info", tag: "teams call window", detail: "title=x" }],
    ["ERR\tmeet window not found\ttoken=x", { type: "err", tag: "meet window not found", detail: "token=x" }],
    ["GONE", { type: "gone" }],
    ["WINDOW\thttps://a/\t\tInbox", { type: "window", document: "https://a/", frame: null, title: "Inbox" }],
    ["WINDOW\thttps://a/\t1,2,3,4\tT", { type: "window", document: "https://a/", frame: { x: 1, y: 2, width: 3, height: 4 }, title: "T" }],
    ["NODE\t3\tbutton\t\tdkjMxf kssMZb\tid1\tHi\turl=https://x/",
      { type: "node", depth: 3, role: "button", subrole: "", classes: ["dkjMxf", "kssMZb"], id: "id1", text: "Hi", url: "https://x/" }],
    ["MIC\t8800\tus.zoom.xos\t/Applications/zoom.us.app\tzoom.us",
      { type: "mic", pid: 8800, bundleId: "us.zoom.xos", path: "/Applications/zoom.us.app", name: "zoom.us" }],
    ["END", { type: "mic_end" }],
    ["CAPTION\tAlice\tGood\r", { type: "caption", speaker: "Alice", text: "Good" }],
    // Not thrown on: passed through.
    ["MUTE\tmaybe", { type: "unknown", kind: "MUTE", fields: ["maybe"] }],
    ["RECT\t1,2,3", { type: "unknown", kind: "RECT", fields: ["1,2,3"] }],
    ["NODE\tdeep\ta\tb\tc\td\te", { type: "unknown", kind: "NODE", fields: ["deep", "a", "b", "c", "d", "e"] }],
    ["CAPTION\tAlice", { type: "unknown", kind: "CAPTION", fields: ["Alice"] }],
    ["NEWKIND\ta\tb", { type: "unknown", kind: "NEWKIND", fields: ["a", "b"] }],
    ["", { type: "unknown", kind: "", fields: [] }],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseObserverLine(line), expected, JSON.stringify(line));
});

test("a live meeting on the example desktop gives every kind of its events, then ends by itself", async () => {
  const observer = observe({ ...meeting, mode: "live", binary, env: onDesktop("meet-demo.json") });
  const byEmitter = [];
  observer.on("event", (event) => byEmitter.push(event));
  const seen = [];
  for await (const event of observer) seen.push(event);
  const kinds = new Set(seen.map((e) => e.type));
  for (const kind of ["info", "caption", "sample", "mute", "rect", "gone"]) assert.ok(kinds.has(kind), kind);
  assert.ok(seen.some((e) => e.type === "mute" && e.state === true) && seen.some((e) => e.type === "mute" && e.state === false));
  assert.equal(seen.at(-1).type, "gone");
  assert.deepEqual(byEmitter, seen, "the emitter and the iterator see the same events");
  const ending = await observer.ended;
  assert.equal(ending.reason, "finished");
  assert.equal(ending.code, 0);
  assert.equal(ending.gone, true, "the meeting ended: GONE was the helper's last word");

  const transcript = new Transcript();
  for (const event of seen) if (event.type === "caption") transcript.add(event);
  assert.ok(transcript.turns.length >= 2, transcript.toString());
  assert.ok(transcript.turns.length < seen.filter((e) => e.type === "caption").length, "growing captions replace their turn");
});

test("a helper whose input closed ends without GONE, told apart from a meeting that ended", async () => {
  // The real helper, its input closed under it (not by stop()).
  const closedInput = fakeBinary(`exec "${binary}" "$@" </dev/null`);
  const observer = observe({ ...meeting, mode: "live", binary: closedInput, env: onDesktop("meet-demo.json") });
  const seen = [];
  for await (const event of observer) seen.push(event.type);
  const ending = await observer.ended;
  assert.ok(!seen.includes("gone"), seen.join(" "));
  assert.deepEqual([ending.reason, ending.code, ending.gone], ["finished", 0, false]);
});

test("list, dump and mic give their records", async () => {
  const runs = [
    ["list", "meet-demo.json", "window"],
    ["dump", "meet-demo.json", "node"],
    ["mic", "mic-demo.json", "mic"],
  ];
  for (const [mode, example, kind] of runs) {
    const observer = observe({ ...meeting, mode, binary, env: onDesktop(example) });
    const seen = [];
    for await (const event of observer) {
      seen.push(event);
      if (mode === "mic" && seen.some((e) => e.type === "mic") && event.type === "mic_end") break;
    }
    assert.ok(seen.some((e) => e.type === kind), `${mode}: ${JSON.stringify(seen.slice(0, 5))}`);
    if (mode === "mic") {
      const stopped = await observer.stop();
      assert.notEqual(stopped.how, "killed", "mic ends at the end of its input");
    } else {
      assert.equal((await observer.ended).reason, "finished");
    }
  }
});

// A meeting that goes on until it is stopped.
const endless = JSON.parse(readFileSync(join(repo, "examples/meet-demo.json"), "utf8"));
delete endless.timeline;

test("stop() ends a healthy observer with STOP, quickly", async () => {
  const observer = observe({ ...meeting, mode: "live", binary, env: desktopFile(endless) });
  await within(5000, once(observer, "mute"), "a first pass");
  const stopped = await observer.stop();
  assert.equal(stopped.how, "exited");
  assert.equal(stopped.code, 0);
  assert.ok(stopped.ms < 1000, `${stopped.ms} ms`);
  assert.equal((await observer.ended).reason, "stopped");
  console.log(`# stop() of a healthy helper: ${stopped.ms} ms`);
});

test("a frozen observer is escalated to SIGTERM, then SIGKILL, within the grace", async () => {
  const grace = { politeMs: 400, termMs: 400 };
  const observer = observe({ ...meeting, mode: "live", binary, env: desktopFile(endless), grace });
  await within(5000, once(observer, "mute"), "a first pass");
  process.kill(observer.pid, "SIGSTOP");
  const stopped = await observer.stop();
  assert.equal(stopped.how, "killed");
  assert.equal(stopped.signal, "SIGKILL");
  assert.ok(stopped.ms >= 800 && stopped.ms < 1500, `${stopped.ms} ms`);
  console.log(`# stop() of a frozen helper (grace 400 + 400 ms): ${stopped.ms} ms`);
});

test("a killed observer is restarted and goes on", async () => {
  const restart = { initialDelayMs: 50, maxDelayMs: 100 };
  const observer = observe({ ...meeting, mode: "live", binary, env: desktopFile(endless), restart });
  await within(5000, once(observer, "mute"), "a first pass");
  const first = observer.pid;
  process.kill(first, "SIGKILL");
  const restarted = await within(5000, once(observer, "restart"), "the restart");
  assert.equal(restarted.signal, "SIGKILL");
  await within(5000, once(observer, "info"), "the new helper attached");
  assert.notEqual(observer.pid, first);
  await within(5000, once(observer, "mute"), "passes again");
  assert.equal((await observer.stop()).how, "exited");
});

test("a crash loop gives up with its reason; a failure is not restarted", async () => {
  const crashing = fakeBinary('echo "segfault in pass" >&2; kill -SEGV $$');
  const restart = { initialDelayMs: 10, maxDelayMs: 20, maxCrashes: 5 };
  const observer = observe({ ...meeting, mode: "live", binary: crashing, restart });
  let restarts = 0;
  observer.on("restart", () => ++restarts);
  await assert.rejects(
    async () => {
      for await (const _ of observer);
    },
    (error) => error instanceof QuorvelEnded && /crashed 5 times/.test(error.message) && /segfault in pass/.test(error.message),
  );
  const ending = await observer.ended;
  assert.deepEqual([ending.reason, ending.signal, ending.crashes, restarts], ["gave-up", "SIGSEGV", 5, 4]);
  assert.ok(ending.stderr.includes("segfault in pass"));

  const usage = observe({ title: "t", token: "k", mode: "live", binary, env: { QUORVEL_PLATFORM: "nonsense" } });
  const failed = await usage.ended;
  assert.deepEqual([failed.reason, failed.code, failed.crashes], ["failed", 1, 0]);
  assert.match(failed.stderr.join("\n"), /QUORVEL_PLATFORM must be/);

  const missing = observe({ ...meeting, mode: "live", binary: "/nonexistent/quorvel" });
  assert.equal((await missing.ended).reason, "failed");
});

test("Changes passes on only what changed", () => {
  const changes = new Changes();
  const events = ["SAMPLE\tAnn\t1", "SAMPLE\tAnn\t1", "MUTE\t1", "MUTE\t1", "MUTE\t?", "RECT\t0,0,10,10", "RECT\t0,0,10,10", "SAMPLE\tBo\t1"];
  const got = events.map((line) => changes.of(parseObserverLine(line))).filter(Boolean);
  assert.deepEqual(got, [
    { type: "speaker", name: "Ann" },
    { type: "mute", state: true },
    { type: "mute", state: null },
    { type: "rect", x: 0, y: 0, width: 10, height: 10 },
    { type: "speaker", name: "Bo" },
  ]);
});

test("Transcript: a caption that begins with its speaker's latest text replaces it", () => {
  const transcript = new Transcript();
  const steps = [
    [["Ann", "Good"], "new"],
    [["Ann", "Good morning"], "replaced"],
    [["Bo", "Hi"], "new"],
    [["Ann", "Good morning all"], "replaced"], // still growing below Bo's turn
    [["Ann", "Good morning all"], "same"],
    [["Ann", "Next point"], "new"],
  ];
  for (const [[speaker, text], result] of steps) assert.equal(transcript.add({ speaker, text }), result, text);
  assert.equal(transcript.toString(), "Ann: Good morning all\nBo: Hi\nAnn: Next point");
});

test("leaving a for-await loop stops the observer; a host that never iterates keeps a bounded number of events", async () => {
  const chatty = fakeBinary(`i=0; while [ $i -lt 3000 ]; do echo "CAPTION	Ann	word $i"; i=$((i+1)); done
while read line; do [ "$line" = STOP ] && exit 0; done`);
  const meetingLoop = observe({ binary: chatty, ...meeting, mode: "live" });
  let seen = 0;
  for await (const event of meetingLoop) {
    if (event.type === "caption" && ++seen === 3) break;
  }
  const ending = await within(5000, meetingLoop.ended, "the helper ends after break");
  assert.equal(ending.reason, "stopped");

  const listened = observe({ binary: chatty, ...meeting, mode: "live" });
  const notes = [];
  listened.on("stderr", (line) => notes.push(line));
  let heard = 0;
  listened.on("caption", () => ++heard);
  await within(5000, new Promise((resolve) => {
    const check = setInterval(() => heard >= 3000 && (clearInterval(check), resolve()), 20);
  }), "3,000 captions heard");
  assert.ok(listened.bufferedEvents <= 1000, `kept ${listened.bufferedEvents} events for nobody`);
  assert.ok(notes.some((n) => n.includes("no iterator was taken")), JSON.stringify(notes));
  await listened.stop();
});

test("a restart is marked in the stream, and the transcript does not take the captions said again for new turns", async () => {
  const { mkdtempSync } = await import("node:fs");
  const { tmpdir } = await import("node:os");
  const mark = join(mkdtempSync(join(tmpdir(), "quorvel-restart-")), "crashed");
  // The first helper says two captions and crashes; the second says them
  // again (still on screen), then a new one, then the meeting ends.
  const twice = fakeBinary(`if [ ! -e "${mark}" ]; then touch "${mark}"; printf 'CAPTION\\tAnn\\thello\\nCAPTION\\tBob\\thi there\\nCAPTION\\tAnn\\tlet us begin\\n'; sleep 0.2; kill -SEGV $$; fi
printf 'CAPTION\\tAnn\\thello\\nCAPTION\\tBob\\thi there\\nCAPTION\\tAnn\\tlet us begin now\\nCAPTION\\tBob\\tsure\\nGONE\\n'`);
  const meetingRun = observe({ binary: twice, ...meeting, mode: "live", restart: { initialDelayMs: 20 } });
  const transcript = new Transcript();
  const types = [];
  for await (const event of meetingRun) {
    types.push(event.type);
    if (event.type === "restart") transcript.restarted();
    if (event.type === "caption") transcript.add(event);
  }
  assert.ok(types.indexOf("restart") === 3, JSON.stringify(types));
  assert.deepEqual(transcript.turns, [
    { speaker: "Ann", text: "hello" },
    { speaker: "Bob", text: "hi there" },
    { speaker: "Ann", text: "let us begin now" },
    { speaker: "Bob", text: "sure" },
  ]);
  const without = new Transcript();
  for (const [speaker, text] of [["Ann", "hello"], ["Bob", "hi there"], ["Ann", "let us begin"], ["Ann", "hello"], ["Bob", "hi there"]]) {
    without.add({ speaker, text });
  }
  assert.equal(without.turns.length, 4, "without the marker the repeat is a new turn (what a host saw before)");
});
