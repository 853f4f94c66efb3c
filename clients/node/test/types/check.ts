// Compiled by types.test.mjs, never run: what a host writes must type-check,
// and each mistake marked below must not.
import { observe, scribe, type ObserverEvent } from "../../dist/index.js";

const helper = scribe();
helper.on("key", (event) => {
  const down: boolean = event.down;
  void down;
});
helper.on("restart", ({ code, signal, delayMs }) => void [code, signal, delayMs]);
helper.on("end", (ending) => void ending.reason);
// @ts-expect-error: no such event
helper.on("kye", () => {});
// @ts-expect-error: a key event has no `state`
helper.on("key", (event) => void event.state);
helper.setTrigger("F8");
// @ts-expect-error: not a trigger key
helper.setTrigger("F55");

const meeting = observe({ title: "", token: "teams", mode: "live" });
meeting.on("caption", (event) => void [event.speaker, event.text]);
meeting.on("mic_end", (event) => void event.type);
meeting.on("end", (ending) => void ending.crashes);
// @ts-expect-error: a caption has no `state`
meeting.on("caption", (event) => void event.state);
const each = (event: ObserverEvent) => void event.type;
meeting.on("event", each);
