// What the tests share: the real binary on the in-memory desktop, and small
// stand-in helpers for what a real one does only when broken.

import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, "../../..");
export const binary = process.env.QUORVEL_BINARY ?? join(repo, "build/quorvel");

/** The environment that runs the binary on an example desktop. */
export function onDesktop(example) {
  return { QUORVEL_PLATFORM: "sim", QUORVEL_SIM: join(repo, "examples", example) };
}

/** A desktop description of our own, written to a file. */
export function desktopFile(description) {
  const folder = mkdtempSync(join(tmpdir(), "quorvel-client-"));
  const path = join(folder, "desktop.json");
  writeFileSync(path, JSON.stringify(description));
  return { QUORVEL_PLATFORM: "sim", QUORVEL_SIM: path };
}

/** A stand-in binary: a shell script. */
export function fakeBinary(script) {
  const folder = mkdtempSync(join(tmpdir(), "quorvel-fake-"));
  const path = join(folder, "quorvel");
  writeFileSync(path, `#!/bin/sh\n${script}\n`);
  chmodSync(path, 0o755);
  return path;
}

export function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: not within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export function once(emitter, name) {
  return new Promise((resolve) => emitter.once(name, resolve));
}
