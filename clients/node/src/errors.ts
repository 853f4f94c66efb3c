import type { Ending } from "./supervisor.js";

/**
 * A failed command. `code` is the helper's ("target_lost", "no_text_field",
 * ...) or the client's own: "timeout" (no reply in time), "aborted" (its
 * AbortSignal), "helper_exited" (the helper ended with the command
 * unanswered), "not_running", "start_timeout" (no first event in time),
 * "unknown_key" (setTrigger with a key the helper does not know).
 */
export class QuorvelError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
    this.name = "QuorvelError";
  }
}

/**
 * The helper is over for a reason a host must see: it failed, crashed too
 * often, or never started (then `code` is the system's, ENOENT or EACCES,
 * and `cause` its error).
 */
export class QuorvelEnded extends Error {
  readonly code: string | undefined;
  constructor(readonly ending: Ending) {
    const how = ending.signal ? `signal ${ending.signal}` : `status ${ending.code}`;
    const last = ending.stderr.length ? `: ${ending.stderr[ending.stderr.length - 1]}` : "";
    super(
      ending.startError
        ? `quorvel could not be started (${ending.startError.code ?? "error"})${last}`
        : ending.reason === "gave-up"
          ? `quorvel crashed ${ending.crashes} times in a row (last: ${how})${last}`
          : `quorvel ended (${how})${last}`,
      ending.startError ? { cause: ending.startError } : undefined,
    );
    this.name = "QuorvelEnded";
    this.code = ending.startError?.code;
  }
}

/** The helper speaks a version this client does not. */
export class UnsupportedVersion extends Error {
  constructor(
    readonly version: string,
    readonly supported: string,
  ) {
    super(`quorvel ${version} is not supported by this client (${supported})`);
    this.name = "UnsupportedVersion";
  }
}
