// One quorvel child at a time: started, read line by line, stopped politely
// and then by signals, restarted after a crash with backoff until crashes
// come too often.

import { spawn, type ChildProcess } from "node:child_process";

export interface RestartPolicy {
  /** Crashes within `windowMs` after which the client gives up. */
  maxCrashes: number;
  windowMs: number;
  /** The wait before the first restart, doubled after each crash up to `maxDelayMs`. */
  initialDelayMs: number;
  maxDelayMs: number;
}

export interface StopGrace {
  /** How long the polite request (STOP, shutdown) has before SIGTERM. */
  politeMs: number;
  /** How long SIGTERM has before SIGKILL. */
  termMs: number;
}

export const defaultRestartPolicy: RestartPolicy = { maxCrashes: 5, windowMs: 180_000, initialDelayMs: 500, maxDelayMs: 8_000 };
export const defaultStopGrace: StopGrace = { politeMs: 2_000, termMs: 1_000 };

/** How a stop() ended the helper, and after how long. */
export interface StopResult {
  how: "exited" | "terminated" | "killed" | "not-running";
  code: number | null;
  signal: string | null;
  ms: number;
}

/** Why a supervised helper is over for good. */
export interface Ending {
  /**
   * stopped: by stop(); finished: it exited 0 by itself (GONE, the end of
   * list or dump); failed: it exited 1 (a usage error, no accessibility, no
   * platform), which a restart cannot mend; gave-up: it crashed too often.
   */
  reason: "stopped" | "finished" | "failed" | "gave-up";
  code: number | null;
  signal: string | null;
  /** Its last lines on standard error. */
  stderr: string[];
  crashes: number;
  /** Why it never started ("failed"): the system's error, with its code (ENOENT, EACCES, ...). */
  startError?: NodeJS.ErrnoException;
  /**
   * The observer said GONE (the meeting's window closed) before it ended;
   * false when it ended for another cause, such as its input closing.
   */
  gone: boolean;
}

export interface SupervisorOptions {
  binary: string;
  args: string[];
  env: NodeJS.ProcessEnv;
  restart: RestartPolicy;
  grace: StopGrace;
  /** Asks the child to end (STOP, shutdown, or closing its input). */
  askToEnd(child: ChildProcess): void;
  onLine(line: string): void;
  onStderr(line: string): void;
  /** A child was started (the first, or a restart). */
  onStart(restart: boolean): void;
  /** A child crashed and another will start after `delayMs`. */
  onCrash(code: number | null, signal: string | null, delayMs: number): void;
  onEnd(ending: Ending): void;
}

// A longer line is left out whole, and said so: counted in bytes, as the
// helper writes them (a caption of a long monologue can come near it).
export const maxLineBytes = 1 << 20;
const stderrKept = 20;

/**
 * Calls `onLine` for each whole line of a stream (UTF-8), without its line
 * feed; `onOverlong` with the size of each line left out.
 */
export function splitLines(
  stream: NodeJS.ReadableStream,
  onLine: (line: string) => void,
  onOverlong: (bytes: number) => void,
): void {
  let parts: Buffer[] = [];
  let partBytes = 0;
  let overlong = 0;  // bytes of a line being left out
  stream.on("data", (chunk: Buffer) => {
    let start = 0;
    for (let end = chunk.indexOf(10, start); end !== -1; end = chunk.indexOf(10, start)) {
      const piece = chunk.subarray(start, end);
      start = end + 1;
      if (overlong > 0 || partBytes + piece.length > maxLineBytes) {
        onOverlong(overlong + partBytes + piece.length);
      } else {
        const line = parts.length ? Buffer.concat([...parts, piece]).toString("utf8") : piece.toString("utf8");
        onLine(line.replace(/\r$/, ""));
      }
      parts = [];
      partBytes = 0;
      overlong = 0;
    }
    const rest = chunk.subarray(start);
    if (rest.length === 0) return;
    if (overlong > 0 || partBytes + rest.length > maxLineBytes) {
      overlong += partBytes + rest.length;
      parts = [];
      partBytes = 0;
    } else {
      parts.push(Buffer.from(rest));
      partBytes += rest.length;
    }
  });
}

export class Supervisor {
  private child: ChildProcess | null = null;
  private crashTimes: number[] = [];
  private restartTimer: NodeJS.Timeout | null = null;
  private stopping: Promise<StopResult> | null = null;
  private over = false;
  private readonly stderrTail: string[] = [];

  constructor(private readonly options: SupervisorOptions) {}

  start(): void {
    this.launch(false);
  }

  get running(): ChildProcess | null {
    return this.child;
  }

  /** Asks politely, then SIGTERM, then SIGKILL; resolves once it is gone. */
  stop(): Promise<StopResult> {
    if (this.stopping) return this.stopping;
    const started = Date.now();
    if (this.restartTimer) clearTimeout(this.restartTimer);
    const child = this.child;
    if (!child || this.over) {
      this.finish({ reason: "stopped", code: null, signal: null });
      this.stopping = Promise.resolve({ how: "not-running", code: null, signal: null, ms: 0 });
      return this.stopping;
    }
    this.stopping = new Promise((resolve) => {
      let stage: StopResult["how"] = "exited";
      const timers: NodeJS.Timeout[] = [];
      child.once("exit", (code, signal) => {
        for (const timer of timers) clearTimeout(timer);
        resolve({ how: stage, code, signal, ms: Date.now() - started });
      });
      timers.push(
        setTimeout(() => {
          stage = "terminated";
          child.kill("SIGTERM");
        }, this.options.grace.politeMs),
      );
      timers.push(
        setTimeout(() => {
          stage = "killed";
          child.kill("SIGKILL");
        }, this.options.grace.politeMs + this.options.grace.termMs),
      );
      try {
        this.options.askToEnd(child);
      } catch {
        // A closed input: the signals follow.
      }
    });
    return this.stopping;
  }

  private launch(restart: boolean): void {
    this.restartTimer = null;
    const child = spawn(this.options.binary, this.options.args, {
      env: this.options.env,
      stdio: ["pipe", "pipe", "pipe"],
    });
    this.child = child;
    // A helper that went away while we wrote: its exit tells the rest.
    child.stdin?.on("error", () => {});
    const overlong = (stream: string) => (bytes: number) =>
      this.options.onStderr(`quorvel client: a line of ${bytes} bytes on ${stream} was left out (more than ${maxLineBytes})`);
    splitLines(child.stdout!, (line) => this.options.onLine(line), overlong("standard output"));
    splitLines(
      child.stderr!,
      (line) => {
        this.stderrTail.push(line);
        if (this.stderrTail.length > stderrKept) this.stderrTail.shift();
        this.options.onStderr(line);
      },
      overlong("standard error"),
    );
    child.on("error", (error) => {
      // Not started at all (no such binary, not executable): nothing to restart.
      if (child.pid !== undefined || this.child !== child) return;
      this.child = null;
      this.stderrTail.push(`cannot start ${this.options.binary}: ${error.message}`);
      this.finish({ reason: "failed", code: null, signal: null, startError: error });
    });
    child.once("close", (code, signal) => this.exited(child, code, signal));
    this.options.onStart(restart);
  }

  private exited(child: ChildProcess, code: number | null, signal: string | null): void {
    if (this.child !== child) return;
    this.child = null;
    if (this.stopping) return this.finish({ reason: "stopped", code, signal });
    if (code === 0) return this.finish({ reason: "finished", code, signal });
    if (code === 1) return this.finish({ reason: "failed", code, signal });
    const now = Date.now();
    this.crashTimes = this.crashTimes.filter((t) => now - t < this.options.restart.windowMs);
    this.crashTimes.push(now);
    if (this.crashTimes.length >= this.options.restart.maxCrashes) {
      return this.finish({ reason: "gave-up", code, signal });
    }
    const policy = this.options.restart;
    const delayMs = Math.min(policy.maxDelayMs, policy.initialDelayMs * 2 ** (this.crashTimes.length - 1));
    this.options.onCrash(code, signal, delayMs);
    this.restartTimer = setTimeout(() => this.launch(true), delayMs);
  }

  private finish(partial: Omit<Ending, "stderr" | "crashes" | "gone">): void {
    // A spawn error can come after the close of its streams, or not at all
    // once the process exited: the first ending stands.
    if (this.over) return;
    this.over = true;
    this.options.onEnd({ ...partial, stderr: [...this.stderrTail], crashes: this.crashTimes.length, gone: false });
  }
}
