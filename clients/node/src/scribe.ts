// The dictation helper: `quorvel --scribe`, its JSON commands as promises
// and its events as typed events.

import { EventEmitter } from "node:events";

import { defaultBinary } from "./packaged_binary.js";
import { QuorvelEnded, QuorvelError, UnsupportedVersion } from "./errors.js";
import { isTriggerKey, type PasteChord, type TriggerKey } from "./keys.js";
import { helperEnvironment, restartPolicy, stopGrace, type HelperOptions } from "./options.js";
import { Supervisor, type Ending, type StopResult } from "./supervisor.js";
import { supportedVersions, supportsVersion } from "./version.js";

export interface Ready {
  platform: string;
  version: string;
}

/** What the helper says without being asked. */
export type ScribeEvent =
  | ({ type: "ready" } & Ready)
  /** A permission the user can grant is missing; "ready" follows once it is. */
  | { type: "permission_missing"; permission: string }
  /** Nothing to grant: no display server, session or portal (see `reason`). */
  | { type: "keys_unavailable"; reason: string; message: string }
  /** `key` is the trigger's name or a KeyName. */
  | { type: "key"; key: string; down: boolean }
  | { type: "reset" }
  | { type: "pointer" }
  | { type: "unknown"; event: Record<string, unknown> };

/** How the helper started: its first event. */
export type Started =
  | ({ state: "ready" } & Ready)
  | { state: "permission_missing"; permission: string }
  | { state: "keys_unavailable"; reason: string; message: string };

export interface Snapshot {
  textField: boolean | null;
  app: string | null;
}

/** What any command takes. */
export interface CallOptions {
  /** Rejects the command with code "aborted" (its reply, when it comes, is let go). */
  signal?: AbortSignal;
  /** How long its reply may take; the client's default otherwise. */
  timeoutMs?: number;
}

export interface PasteOptions extends CallOptions {
  /** Press Return after the paste. */
  submit?: boolean;
  /** The chord; by default the helper chooses per application. */
  chord?: PasteChord;
  /** Also learn whether the target read the text, and its field took it in, within 0.5 s. */
  confirm?: boolean;
}

export interface PasteResult {
  /** With `confirm`: whether the target read the text (null: cannot be told). */
  read?: boolean | null;
  /** With `confirm`: whether the focused text field took the text in (null: it exposes no text, or is a password field). */
  landed?: boolean | null;
  chord?: string;
}

export interface ScribeOptions extends HelperOptions {
  /** How long a reply may take (default 5 s; a paste 10 s). */
  replyTimeoutMs?: number;
  /** How long the helper may take to say how it started (default 10 s). */
  startTimeoutMs?: number;
}

/** A crash the helper restarts after. */
export interface Restart {
  code: number | null;
  signal: string | null;
  delayMs: number;
}

/** What a Scribe emits, by name: `h.on("key", (e) => e.down)` is typed, `h.on("kye")` does not compile. */
export interface ScribeEventMap {
  event: [ScribeEvent];
  ready: [Extract<ScribeEvent, { type: "ready" }>];
  permission_missing: [Extract<ScribeEvent, { type: "permission_missing" }>];
  keys_unavailable: [Extract<ScribeEvent, { type: "keys_unavailable" }>];
  key: [Extract<ScribeEvent, { type: "key" }>];
  reset: [Extract<ScribeEvent, { type: "reset" }>];
  pointer: [Extract<ScribeEvent, { type: "pointer" }>];
  unknown: [Extract<ScribeEvent, { type: "unknown" }>];
  stderr: [string];
  restart: [Restart];
  end: [Ending];
}

type ReplyKind = "snapshot" | "clipboard_set" | "chord_sent";

/** A promise with its settling functions; a host that never awaits it sees no unhandled rejection. */
function settledOnce<T>(): { promise: Promise<T>; resolve: (value: T) => void; reject: (error: Error) => void } {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  promise.catch(() => {});
  return { promise, resolve, reject };
}

interface Pending {
  kind: ReplyKind;
  id?: number;
  resolve(event: Record<string, unknown>): void;
  reject(error: Error): void;
  timer: NodeJS.Timeout | undefined;
  done: boolean;
}

const helperEvents = new Set(["ready", "permission_missing", "keys_unavailable", "key", "reset", "pointer"]);

/**
 * A running dictation helper. Commands resolve with their reply or reject
 * with a QuorvelError carrying the protocol's code; replies are matched to
 * their command by order (the helper answers in command order) and, for
 * snapshots, by id. Emits "event" for every ScribeEvent and each by its type,
 * "stderr", "restart" and "end". After a crash it restarts with backoff and
 * sets the trigger and armed keys again.
 */
export class Scribe extends EventEmitter<ScribeEventMap> {
  /**
   * The first "ready": platform and version. Rejects on a version this client
   * does not speak. Comes only once keys can be watched: where a permission
   * is missing or no keys can be had, it waits; `started` does not.
   */
  readonly ready: Promise<Ready>;
  /**
   * The helper's first event, whichever it is: "ready", "permission_missing"
   * or "keys_unavailable". Rejects with code "start_timeout" when none comes
   * within `startTimeoutMs`, and as `ready` does when the helper ends first.
   */
  readonly started: Promise<Started>;
  readonly ended: Promise<Ending>;
  private readonly supervisor: Supervisor;
  private readonly pending: Pending[] = [];
  private readonly confirmations: Pending[] = [];
  private readonly replyTimeoutMs: number;
  private nextId = 1;
  private trigger: string | null = null;
  private armed = { escape: false, enter: false };
  private over = false;
  private noteStarted: (started: Started) => void;
  private failStart: (error: Error) => void;

  constructor(options: ScribeOptions = {}) {
    super();
    this.replyTimeoutMs = options.replyTimeoutMs ?? 5_000;
    const ready = settledOnce<Ready>();
    this.ready = ready.promise;
    const resolveReady = ready.resolve;
    const rejectReady = ready.reject;
    const started = settledOnce<Started>();
    this.started = started.promise;
    const resolveStarted = started.resolve;
    const rejectStarted = started.reject;
    const startTimeoutMs = options.startTimeoutMs ?? 10_000;
    const startTimer = setTimeout(
      () => rejectStarted(new QuorvelError("start_timeout", `quorvel said nothing within ${startTimeoutMs} ms`)),
      startTimeoutMs,
    );
    this.noteStarted = (started) => {
      clearTimeout(startTimer);
      resolveStarted(started);
    };
    this.failStart = (error) => {
      clearTimeout(startTimer);
      rejectStarted(error);
    };
    let settle!: (ending: Ending) => void;
    this.ended = new Promise((resolve) => (settle = resolve));

    this.supervisor = new Supervisor({
      binary: options.binary ?? defaultBinary(),
      args: ["--scribe"],
      env: helperEnvironment(options),
      restart: restartPolicy(options),
      grace: stopGrace(options),
      askToEnd: (child) => {
        child.stdin?.write('{"cmd":"shutdown"}\n');
        child.stdin?.end();
      },
      onLine: (line) => this.received(line, resolveReady, rejectReady),
      onStderr: (line) => {
        options.onStderr?.(line);
        this.emit("stderr", line);
      },
      onStart: (restart) => {
        if (restart) this.restoreState();
      },
      onCrash: (code, signal, delayMs) => {
        this.failAll(new QuorvelError("helper_exited", `quorvel ended (${signal ?? code}) before replying`));
        this.emit("restart", { code, signal, delayMs });
      },
      onEnd: (ending) => {
        this.over = true;
        const failed = ending.reason === "failed" || ending.reason === "gave-up";
        const why = failed ? new QuorvelEnded(ending) : new QuorvelError("not_running", "quorvel ended");
        rejectReady(why);
        this.failStart(why);
        this.failAll(new QuorvelError("helper_exited", "quorvel ended before replying"));
        settle(ending);
        this.emit("end", ending);
      },
    });
    this.supervisor.start();
  }

  /** The application in front becomes the dictation target. */
  async snapshot(options: CallOptions = {}): Promise<Snapshot> {
    const id = this.nextId++;
    const reply = await this.request({ cmd: "snapshot", id }, "snapshot", options.timeoutMs ?? this.replyTimeoutMs, options, id);
    return {
      textField: typeof reply.text_field === "boolean" ? reply.text_field : null,
      app: typeof reply.app === "string" ? reply.app : null,
    };
  }

  async setClipboard(text: string, options: CallOptions = {}): Promise<void> {
    await this.request({ cmd: "set_clipboard", text }, "clipboard_set", options.timeoutMs ?? this.replyTimeoutMs, options);
  }

  /** Pastes into the dictation target (take a snapshot first). */
  async pasteChord(options: PasteOptions = {}): Promise<PasteResult> {
    const command: Record<string, unknown> = { cmd: "paste_chord", submit: options.submit ?? false };
    if (options.chord) command.chord = options.chord;
    if (options.confirm) command.confirm = true;
    // The confirmation comes after the reply, in the order of the pastes;
    // its wait begins with the reply (a helper slow to reply has not pasted).
    const confirmation = options.confirm ? this.expectConfirmation() : null;
    try {
      await this.request(command, "chord_sent", options.timeoutMs ?? 2 * this.replyTimeoutMs, options);
    } catch (error) {
      if (confirmation) this.dropConfirmation(confirmation.pending);
      throw error;
    }
    if (!confirmation) return {};
    this.startConfirmationWait(confirmation.pending);
    const read = await confirmation.promise;
    return {
      read: typeof read.read === "boolean" ? read.read : null,
      landed: typeof read.landed === "boolean" ? read.landed : null,
      chord: String(read.chord ?? ""),
    };
  }

  /**
   * A W3C key code name ("F5"); null clears it. Set again after a restart.
   * Throws QuorvelError "unknown_key" for a name the helper does not know.
   */
  setTrigger(key: TriggerKey | null): void {
    if (key !== null && !isTriggerKey(key)) {
      throw new QuorvelError("unknown_key", `not a trigger key: ${JSON.stringify(key)} (F1 to F20, Digit0, Insert, ...)`);
    }
    this.trigger = key;
    this.send(key === null ? { cmd: "set_trigger" } : { cmd: "set_trigger", key });
  }

  armEscape(): void {
    this.arm("escape", true);
  }
  disarmEscape(): void {
    this.arm("escape", false);
  }
  armEnter(): void {
    this.arm("enter", true);
  }
  disarmEnter(): void {
    this.arm("enter", false);
  }

  /** The running helper's process id (none between a crash and its restart). */
  get pid(): number | undefined {
    return this.supervisor.running?.pid;
  }

  /** shutdown, then SIGTERM, then SIGKILL, each after its grace. */
  stop(): Promise<StopResult> {
    return this.supervisor.stop();
  }

  private arm(key: "escape" | "enter", on: boolean): void {
    this.armed[key] = on;
    this.send({ cmd: `${on ? "arm" : "disarm"}_${key}` });
  }

  private restoreState(): void {
    if (this.trigger !== null) this.send({ cmd: "set_trigger", key: this.trigger });
    if (this.armed.escape) this.send({ cmd: "arm_escape" });
    if (this.armed.enter) this.send({ cmd: "arm_enter" });
  }

  private send(command: Record<string, unknown>): boolean {
    const child = this.supervisor.running;
    if (!child?.stdin || this.over) return false;
    child.stdin.write(JSON.stringify(command) + "\n");
    return true;
  }

  private request(
    command: Record<string, unknown>,
    kind: ReplyKind,
    timeoutMs: number,
    options: CallOptions,
    id?: number,
  ): Promise<Record<string, unknown>> {
    return new Promise((resolve, reject) => {
      const { signal } = options;
      if (signal?.aborted) {
        reject(new QuorvelError("aborted", `${String(command.cmd)} aborted before it was sent`));
        return;
      }
      if (!this.send(command)) {
        reject(new QuorvelError("not_running", "quorvel is not running"));
        return;
      }
      // A late reply still belongs to this command: the entry stays, answered.
      const giveUp = (error: QuorvelError) => {
        if (pending.done) return;
        pending.done = true;
        clearTimeout(pending.timer);
        signal?.removeEventListener("abort", onAbort);
        reject(error);
      };
      const onAbort = () => giveUp(new QuorvelError("aborted", `${String(command.cmd)} aborted`));
      const pending: Pending = {
        kind,
        id,
        resolve: (event) => {
          signal?.removeEventListener("abort", onAbort);
          resolve(event);
        },
        reject: (error) => {
          signal?.removeEventListener("abort", onAbort);
          reject(error);
        },
        done: false,
        timer: setTimeout(
          () => giveUp(new QuorvelError("timeout", `no reply to ${String(command.cmd)} within ${timeoutMs} ms`)),
          timeoutMs,
        ),
      };
      signal?.addEventListener("abort", onAbort, { once: true });
      this.pending.push(pending);
    });
  }

  private expectConfirmation(): { pending: Pending; promise: Promise<Record<string, unknown>> } {
    let pending!: Pending;
    const promise = new Promise<Record<string, unknown>>((resolve, reject) => {
      pending = { kind: "chord_sent", resolve, reject, done: false, timer: undefined };
    });
    // Rejected while the paste's own reply is still awaited (the helper
    // ended): that rejection is the caller's; this one must not go unhandled.
    promise.catch(() => {});
    this.confirmations.push(pending);
    return { pending, promise };
  }

  private startConfirmationWait(pending: Pending): void {
    if (pending.done) return;
    pending.timer = setTimeout(() => {
      pending.done = true;
      pending.reject(new QuorvelError("timeout", "no paste_read within 5 s of chord_sent"));
    }, 5_000);
  }

  private dropConfirmation(pending: Pending): void {
    clearTimeout(pending.timer);
    const index = this.confirmations.indexOf(pending);
    if (index >= 0) this.confirmations.splice(index, 1);
  }

  private received(line: string, resolveReady: (ready: Ready) => void, rejectReady: (error: Error) => void): void {
    let event: Record<string, unknown>;
    try {
      const parsed: unknown = JSON.parse(line);
      if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) throw new Error("not an object");
      event = parsed as Record<string, unknown>;
    } catch {
      this.emit("stderr", `quorvel client: not a JSON event: ${line.slice(0, 200)}`);
      return;
    }
    const name = String(event.event);
    if (name === "snapshot" || name === "clipboard_set" || name === "chord_sent" || name === "error") {
      this.answer(name, event);
      return;
    }
    if (name === "paste_read") {
      const pending = this.confirmations.shift();
      if (pending && !pending.done) {
        clearTimeout(pending.timer);
        pending.done = true;
        pending.resolve(event);
      }
      return;
    }
    if (name === "ready") {
      const ready = { platform: String(event.platform ?? ""), version: String(event.version ?? "") };
      if (!supportsVersion(ready.version)) {
        const refused = new UnsupportedVersion(ready.version, supportedVersions);
        rejectReady(refused);
        this.failStart(refused);
        void this.stop();
        return;
      }
      resolveReady(ready);
    }
    const typed = this.typed(name, event);
    if (typed.type === "ready" || typed.type === "permission_missing" || typed.type === "keys_unavailable") {
      const { type, ...rest } = typed;
      this.noteStarted({ state: type, ...rest } as Started);
    }
    this.emit("event", typed);
    (this.emit as (name: string, event: ScribeEvent) => boolean)(typed.type, typed);
  }

  private typed(name: string, event: Record<string, unknown>): ScribeEvent {
    if (!helperEvents.has(name)) return { type: "unknown", event };
    switch (name) {
      case "ready":
        return { type: "ready", platform: String(event.platform ?? ""), version: String(event.version ?? "") };
      case "permission_missing":
        return { type: "permission_missing", permission: String(event.permission ?? "") };
      case "keys_unavailable":
        return { type: "keys_unavailable", reason: String(event.reason ?? ""), message: String(event.message ?? "") };
      case "key":
        return { type: "key", key: String(event.key ?? ""), down: event.down === true };
      default:
        return { type: name as "reset" | "pointer" };
    }
  }

  private answer(name: string, event: Record<string, unknown>): void {
    const pending = this.pending.shift();
    if (!pending) {
      this.emit("stderr", `quorvel client: a reply no command waits for: ${JSON.stringify(event)}`);
      return;
    }
    clearTimeout(pending.timer);
    if (pending.done) return;
    pending.done = true;
    if (name === "error") {
      pending.reject(new QuorvelError(String(event.code ?? "error"), String(event.message ?? "")));
    } else if (name !== pending.kind || (pending.id !== undefined && event.id !== pending.id)) {
      pending.reject(new QuorvelError("protocol", `expected ${pending.kind}, got ${JSON.stringify(event)}`));
    } else {
      pending.resolve(event);
    }
  }

  private failAll(error: Error): void {
    for (const list of [this.pending, this.confirmations]) {
      for (const pending of list.splice(0)) {
        clearTimeout(pending.timer);
        if (!pending.done) pending.reject(error);
        pending.done = true;
      }
    }
  }
}

export function scribe(options: ScribeOptions = {}): Scribe {
  return new Scribe(options);
}
