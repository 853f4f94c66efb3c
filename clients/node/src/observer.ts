// The meeting observer: `quorvel <title> <token> <mode>` as typed events.

import { EventEmitter } from "node:events";

import { defaultBinary } from "./packaged_binary.js";
import { QuorvelEnded } from "./errors.js";
import { EventQueue } from "./event_queue.js";
import { parseObserverLine, type ObserverEvent } from "./observer_lines.js";
import { helperEnvironment, restartPolicy, stopGrace, type HelperOptions } from "./options.js";
import { Supervisor, type Ending, type StopResult } from "./supervisor.js";

export type ObserverMode = "live" | "dump" | "list" | "mic";

type EventOfType<T extends ObserverEvent["type"]> = Extract<ObserverEvent, { type: T }>;

/** What an Observer emits, by name: each line kind by its type, and the helper's own "end". */
type LineEventMap = { [T in ObserverEvent["type"]]: [EventOfType<T>] };
export interface ObserverEventMap extends LineEventMap {
  event: [ObserverEvent];
  stderr: [string];
  end: [Ending];
}

export interface ObserveOptions extends HelperOptions {
  /** The meeting window's title ("Meet - abc-defg-hij"); may be empty. */
  title: string;
  /** A text its title or address contains (the meeting code); "teams" observes Teams. */
  token: string;
  mode: ObserverMode;
}

/**
 * A running observer. Events come as an async iterator (which ends with the
 * observer, and throws QuorvelEnded when it failed or crashed too often;
 * leaving the loop early stops the observer; for a host that never iterates
 * only the last 1,000 events are kept) and
 * as emitter events: "event" for every one, and each by its type ("caption",
 * "mute", ...); "stderr", "restart" ({code, signal, delayMs}) and "end" (an
 * Ending) besides.
 */
export class Observer extends EventEmitter<ObserverEventMap> implements AsyncIterable<ObserverEvent> {
  /** Resolves once the observer is over for good, with why. */
  readonly ended: Promise<Ending>;
  private readonly queue: EventQueue<ObserverEvent>;
  private readonly supervisor: Supervisor;

  constructor(options: ObserveOptions) {
    super();
    this.queue = new EventQueue<ObserverEvent>({
      // Leaving the loop ends the observer: nobody reads what it would say.
      onReturn: () => void this.stop(),
      onDropped: (why, dropped) =>
        this.emit(
          "stderr",
          why === "no reader"
            ? "quorvel client: events are not kept for iteration: no iterator was taken (listen with .on())"
            : `quorvel client: the iterator fell behind; ${dropped} oldest events let go`,
        ),
    });
    let settle!: (ending: Ending) => void;
    this.ended = new Promise((resolve) => (settle = resolve));
    // GONE is the helper's last word for a meeting that ended; a helper that
    // ends without it (its input closed, a restart's gap) did not see one.
    let saidGone = false;
    this.supervisor = new Supervisor({
      binary: options.binary ?? defaultBinary(),
      args: [options.title, options.token, options.mode],
      env: helperEnvironment(options),
      restart: restartPolicy(options),
      grace: stopGrace(options),
      // Only `live` reads STOP; the other modes end at the end of their input.
      askToEnd: (child) => {
        if (options.mode === "live") child.stdin?.write("STOP\n");
        child.stdin?.end();
      },
      onLine: (line) => {
        const event = parseObserverLine(line);
        saidGone = event.type === "gone";
        this.queue.push(event);
        this.emit("event", event);
        (this.emit as (name: string, event: ObserverEvent) => boolean)(event.type, event);
      },
      onStderr: (line) => {
        options.onStderr?.(line);
        this.emit("stderr", line);
      },
      onStart: () => {},
      onCrash: (code, signal, delayMs) => {
        saidGone = false;
        // In the stream too: a reader learns that what follows is said again.
        const marker: ObserverEvent = { type: "restart", code, signal, delayMs };
        this.queue.push(marker);
        this.emit("event", marker);
        this.emit("restart", marker);
      },
      onEnd: (finished) => {
        const ending = { ...finished, gone: saidGone };
        const failed = ending.reason === "failed" || ending.reason === "gave-up";
        this.queue.close(failed ? new QuorvelEnded(ending) : null);
        settle(ending);
        this.emit("end", ending);
      },
    });
    this.supervisor.start();
  }

  /** The running helper's process id (none between a crash and its restart). */
  get pid(): number | undefined {
    return this.supervisor.running?.pid;
  }

  /** STOP (or the end of input), then SIGTERM, then SIGKILL, each after its grace. */
  stop(): Promise<StopResult> {
    return this.supervisor.stop();
  }

  /** Events kept for the async iterator, not yet taken. */
  get bufferedEvents(): number {
    return this.queue.buffered;
  }

  [Symbol.asyncIterator](): AsyncIterator<ObserverEvent> {
    return this.queue[Symbol.asyncIterator]();
  }
}

export function observe(options: ObserveOptions): Observer {
  return new Observer(options);
}
