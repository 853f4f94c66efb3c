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

// A longer line is dropped whole: the helper never writes one.
const maxLineBytes = 1 << 20;
const stderrKept = 20;

/** Calls `onLine` for each whole line of a stream, without its line feed. */
function splitLines(stream: NodeJS.ReadableStream, onLine: (line: string) => void): void {
  let partial = "";
  let overlong = false;
  stream.setEncoding("utf8");
  stream.on("data", (chunk: string) => {
    const pieces = (partial + chunk).split("\n");
    partial = pieces.pop() ?? "";
    for (const piece of pieces) {
      if (!overlong) onLine(piece.replace(/\r$/, ""));
      overlong = false;
    }
    if (partial.length > maxLineBytes) {
      partial = "";
      overlong = true;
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
    splitLines(child.stdout!, (line) => this.options.onLine(line));
    splitLines(child.stderr!, (line) => {
      this.stderrTail.push(line);
      if (this.stderrTail.length > stderrKept) this.stderrTail.shift();
      this.options.onStderr(line);
    });
    child.on("error", (error) => {
      // Not started at all (no such binary, not executable): nothing to restart.
      if (child.pid !== undefined || this.child !== child) return;
      this.child = null;
      this.stderrTail.push(`cannot start ${this.options.binary}: ${error.message}`);
      this.finish({ reason: "failed", code: null, signal: null });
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

  private finish(partial: Omit<Ending, "stderr" | "crashes">): void {
    if (this.over) return;
    this.over = true;
    this.options.onEnd({ ...partial, stderr: [...this.stderrTail], crashes: this.crashTimes.length });
  }
}
