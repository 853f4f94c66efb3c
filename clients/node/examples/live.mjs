import { Changes, observe, Transcript } from "quorvel";

const meeting = observe({ title: "Meet - abc-defg-hij", token: "abc-defg-hij", mode: "live" });
const transcript = new Transcript();
const changes = new Changes();
for await (const event of meeting) {
  if (event.type === "restart") transcript.restarted(); // a new helper says again what is on screen
  if (event.type === "caption" && transcript.add(event) !== "same") console.log(transcript.turns.at(-1));
  const change = changes.of(event); // the speaker, the mute state and the frame, when they change
  if (change) console.log(change);
}
console.log((await meeting.ended).reason);
