import { scribe } from "quorvel";

const helper = scribe();
console.log(await helper.started); // { state: "ready", ... }, or why keys cannot be watched yet
helper.setTrigger("F5");
helper.on("key", (key) => console.log(key));
const target = await helper.snapshot();
console.log(target);
await helper.setClipboard("milk and eggs");
console.log(await helper.pasteChord({ submit: false, confirm: true })); // { read, landed, chord }
console.log(await helper.stop());
