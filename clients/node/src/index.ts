export { observe, Observer, type ObserveOptions, type ObserverEventMap, type ObserverMode } from "./observer.js";
export { parseObserverLine, parseRect, type ObserverEvent, type Rect } from "./observer_lines.js";
export {
  scribe,
  Scribe,
  type CallOptions,
  type PasteOptions,
  type PasteResult,
  type Ready,
  type Restart,
  type ScribeEvent,
  type ScribeEventMap,
  type ScribeOptions,
  type Snapshot,
  type Started,
} from "./scribe.js";
export { Transcript, Changes, type Change, type Turn } from "./transcript.js";
export { KeyName, triggerKeys, isTriggerKey, type PasteChord, type TriggerKey } from "./keys.js";
export { QuorvelError, QuorvelEnded, UnsupportedVersion } from "./errors.js";
export { clientVersion, supportsVersion } from "./version.js";
export { defaultBinary } from "./packaged_binary.js";
export type { Ending, RestartPolicy, StopGrace, StopResult } from "./supervisor.js";
export type { HelperOptions } from "./options.js";
