// What both clients are told, and how the helper is started from it.

import { defaultRestartPolicy, defaultStopGrace, type RestartPolicy, type StopGrace } from "./supervisor.js";

export interface HelperOptions {
  /**
   * The quorvel binary: a path, or a name looked up on PATH. Default: the
   * helper inside this package for this machine (Linux x86_64), else
   * "quorvel" on PATH.
   */
  binary?: string;
  /** Added to the host's environment (QUORVEL_PLATFORM, QUORVEL_SIM, TARVO_*, ...). */
  env?: Record<string, string>;
  restart?: Partial<RestartPolicy>;
  grace?: Partial<StopGrace>;
  /** Each line the helper writes on standard error, for the host's log. */
  onStderr?: (line: string) => void;
}

export function helperEnvironment(options: HelperOptions): NodeJS.ProcessEnv {
  // The helper ends by itself when the host is gone.
  return { ...process.env, ...options.env, TARVO_PARENT_PID: String(process.pid) };
}

export function restartPolicy(options: HelperOptions): RestartPolicy {
  return { ...defaultRestartPolicy, ...options.restart };
}

export function stopGrace(options: HelperOptions): StopGrace {
  return { ...defaultStopGrace, ...options.grace };
}
