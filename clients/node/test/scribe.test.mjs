import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { clientVersion, QuorvelError, scribe, UnsupportedVersion } from "../dist/index.js";
import { binary, desktopFile, fakeBinary, onDesktop, once, repo, within } from "./helpers.mjs";

const demo = JSON.parse(readFileSync(join(repo, "examples/scribe-demo.json"), "utf8"));

test("ready, then each command answered with its own reply or a typed error", async () => {
  const helper = scribe({ binary, env: onDesktop("scribe-demo.json") });
  const ready = await within(5000, helper.ready, "ready");
  assert.deepEqual(ready, { platform: "sim", version: clientVersion });

  // No target yet: the protocol's code, as a typed rejection.
  await assert.rejects(helper.pasteChord(), (e) => e instanceof QuorvelError && e.code === "target_lost");
  assert.deepEqual(await helper.snapshot(), { textField: true, app: "Notes" });
  await helper.setClipboard("milk and eggs");
  assert.deepEqual(await helper.pasteChord({ submit: false }), {});
  helper.setTrigger("F5");
  helper.armEscape();
  helper.disarmEscape();
  const confirmed = await helper.pasteChord({ chord: "ctrl+v", confirm: true });
  assert.ok([true, false, null].includes(confirmed.read), JSON.stringify(confirmed));
  assert.equal(confirmed.chord, "ctrl+v");
  const stopped = await helper.stop();
  assert.equal(stopped.how, "exited");
  assert.equal((await helper.ended).reason, "stopped");
});

test("a burst of 1,000 commands gets every reply matched to its command", async () => {
  const helper = scribe({ binary, env: onDesktop("scribe-demo.json") });
  await within(5000, helper.ready, "ready");
  const asked = [];
  for (let i = 0; i < 1000; ++i) {
    if (i % 3 === 0) asked.push(helper.snapshot().then((s) => `snapshot ${s.app}`));
    else if (i % 3 === 1) asked.push(helper.setClipboard(`text ${i}`).then(() => `clipboard ${i}`));
    else asked.push(helper.setClipboard(i % 2 ? "" : `t${i}`).then(() => `clipboard ${i}`, (e) => `${e.code} ${i}`));
  }
  const answers = await within(60000, Promise.all(asked), "1,000 replies");
  answers.forEach((answer, i) => {
    if (i % 3 === 0) assert.equal(answer, "snapshot Notes");
    else if (i % 3 === 1) assert.equal(answer, `clipboard ${i}`);
    // An empty text is written too: the helper refuses only a missing one.
    else assert.equal(answer, `clipboard ${i}`);
  });
  await helper.stop();
});

test("the helper's own events come typed: keys_unavailable where no display server is", async () => {
  const description = { ...demo, keyboard: { ...(demo.keyboard ?? {}), unavailable: { reason: "no_display", message: "no X display" } } };
  delete description.timeline;
  const helper = scribe({ binary, env: desktopFile(description) });
  const event = await within(5000, once(helper, "keys_unavailable"), "keys_unavailable");
  assert.deepEqual(event, { type: "keys_unavailable", reason: "no_display", message: "no X display" });
  // Commands are served all the same.
  await helper.setClipboard("still served");
  await helper.stop();
});

test("a helper of a version this client does not speak is refused and stopped", async () => {
  const other = fakeBinary('echo \'{"event":"ready","platform":"linux","version":"9.1.0"}\'; while read line; do :; done');
  const helper = scribe({ binary: other });
  await assert.rejects(helper.ready, (e) => e instanceof UnsupportedVersion && e.version === "9.1.0");
  assert.equal((await helper.ended).reason, "stopped");
});

test("a reply that does not come in time rejects with timeout, and a late one is not taken by the next command", async () => {
  // Answers the first command after 300 ms, the second at once.
  const slow = fakeBinary(`echo '{"event":"ready","platform":"x","version":"${clientVersion}"}'
read first; sleep 0.3; echo '{"event":"clipboard_set"}'
read second; echo '{"event":"snapshot","id":1,"text_field":false,"app":"B"}'
while read line; do :; done`);
  const helper = scribe({ binary: slow, replyTimeoutMs: 100 });
  await helper.ready;
  await assert.rejects(helper.setClipboard("a"), (e) => e.code === "timeout");
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.deepEqual(await helper.snapshot(), { textField: false, app: "B" });
  await helper.stop();
});

test("a crash rejects what waits and restarts the helper with its trigger set again", async () => {
  const log = fakeBinary(`echo '{"event":"ready","platform":"x","version":"${clientVersion}"}'
while read line; do echo "$line" >> "$QUORVEL_TEST_LOG"; case "$line" in *crash*) kill -KILL $$;; esac; done`);
  const folder = (await import("node:fs")).mkdtempSync(join((await import("node:os")).tmpdir(), "quorvel-log-"));
  const path = join(folder, "commands");
  const helper = scribe({ binary: log, env: { QUORVEL_TEST_LOG: path }, restart: { initialDelayMs: 20 } });
  await helper.ready;
  helper.setTrigger("F7");
  helper.armEnter();
  const waiting = helper.setClipboard("crash now");
  await assert.rejects(waiting, (e) => e.code === "helper_exited");
  await within(3000, once(helper, "ready"), "ready again");
  await new Promise((resolve) => setTimeout(resolve, 100));
  const commands = readFileSync(path, "utf8").trim().split("\n").map((l) => JSON.parse(l));
  assert.deepEqual(commands.slice(-2), [{ cmd: "set_trigger", key: "F7" }, { cmd: "arm_enter" }]);
  await helper.stop();
});

test("a frozen helper and a confirmed paste: a timeout rejection, never an unhandled one", async () => {
  const frozen = fakeBinary(`echo '{"event":"ready","platform":"x","version":"${clientVersion}"}'; while read line; do :; done`);
  const unhandled = [];
  const note = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", note);
  try {
    // The paste's reply may take 2 x 2.6 s: longer than the 5 s a confirmation waits.
    const helper = scribe({ binary: frozen, replyTimeoutMs: 2600 });
    await helper.ready;
    await assert.rejects(helper.pasteChord({ confirm: true }), (e) => e.code === "timeout" && /paste_chord/.test(e.message));
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual(unhandled, []);
    await helper.stop();
  } finally {
    process.off("unhandledRejection", note);
  }
});

test("started settles on the helper's first event, whichever it is, and times out when none comes", async () => {
  const cases = [
    [`{"event":"permission_missing","permission":"accessibility"}`, { state: "permission_missing", permission: "accessibility" }],
    [`{"event":"keys_unavailable","reason":"no_display","message":"no X display"}`,
      { state: "keys_unavailable", reason: "no_display", message: "no X display" }],
    [`{"event":"ready","platform":"x","version":"${clientVersion}"}`, { state: "ready", platform: "x", version: clientVersion }],
  ];
  for (const [first, expected] of cases) {
    const helper = scribe({ binary: fakeBinary(`echo '${first}'; while read line; do :; done`) });
    assert.deepEqual(await within(3000, helper.started, first), expected);
    await helper.stop();
  }
  const silent = scribe({ binary: fakeBinary("while read line; do :; done"), startTimeoutMs: 200 });
  await assert.rejects(silent.started, (e) => e instanceof QuorvelError && e.code === "start_timeout");
  await silent.stop();
});

test("a helper that cannot be started ends with the system's code and cause", async () => {
  const { writeFileSync, mkdtempSync } = await import("node:fs");
  const { tmpdir } = await import("node:os");
  const notExecutable = join(mkdtempSync(join(tmpdir(), "quorvel-noexec-")), "quorvel");
  writeFileSync(notExecutable, "#!/bin/sh\n");
  for (const [path, code] of [["/nonexistent/quorvel", "ENOENT"], [notExecutable, "EACCES"]]) {
    const helper = scribe({ binary: path });
    await assert.rejects(helper.ready, (e) => e.code === code && e.cause?.code === code && /could not be started/.test(e.message));
    const ending = await helper.ended;
    assert.equal(ending.reason, "failed");
    assert.equal(ending.startError?.code, code);
  }
});

test("a line over 1 MiB is left out and said so, counted in bytes", async () => {
  // 700,000 two-byte characters: 1.4 MB, though fewer characters than a MiB.
  const long = fakeBinary(`python3 -c 'import sys; sys.stdout.write("{\\"event\\":\\"key\\",\\"key\\":\\"" + "\\u00e9" * 700000 + "\\"}\\n")'
echo '{"event":"ready","platform":"x","version":"${clientVersion}"}'; while read line; do :; done`);
  const helper = scribe({ binary: long });
  try {
    const notes = [];
    helper.on("stderr", (line) => notes.push(line));
    const keys = [];
    helper.on("key", (event) => keys.push(event));
    await within(5000, helper.ready, "ready after the long line");
    assert.deepEqual(keys, []);
    // {"event":"key","key":" (22 bytes), the text, "} (2 bytes).
    assert.ok(notes.some((n) => n.includes("a line of 1400024 bytes on standard output was left out")), JSON.stringify(notes));
  } finally {
    await helper.stop();
  }
});

test("a command takes its own timeout and an AbortSignal; a reply after either goes to nobody", async () => {
  // Answers each command after 300 ms.
  const slow = fakeBinary(`echo '{"event":"ready","platform":"x","version":"${clientVersion}"}'
while read line; do sleep 0.3; case "$line" in *snapshot*) echo '{"event":"snapshot","id":'"$(echo "$line" | sed 's/.*"id":\\([0-9]*\\).*/\\1/')"',"text_field":true,"app":"A"}';; *) echo '{"event":"clipboard_set"}';; esac; done`);
  const helper = scribe({ binary: slow });
  try {
    await helper.ready;
    await assert.rejects(helper.setClipboard("a", { timeoutMs: 100 }), (e) => e.code === "timeout" && /100 ms/.test(e.message));
    const controller = new AbortController();
    const aborted = helper.setClipboard("b", { signal: controller.signal });
    setTimeout(() => controller.abort(), 50);
    await assert.rejects(aborted, (e) => e.code === "aborted");
    await assert.rejects(helper.snapshot({ signal: AbortSignal.abort() }), (e) => e.code === "aborted" && /before it was sent/.test(e.message));
    // The two late replies are let go; this snapshot gets its own.
    assert.deepEqual(await helper.snapshot({ timeoutMs: 3000 }), { textField: true, app: "A" });
  } finally {
    await helper.stop();
  }
});
