// The helper this package carries for the machine it runs on, so that a host
// needs no configuration: `native/<platform>-<arch>/quorvel` in the package.

import { accessSync, constants } from "node:fs";
import { dirname, join, sep } from "node:path";
import { fileURLToPath } from "node:url";

/** Where the packaged helpers sit, per platform and architecture. */
export const nativeFolder = "native";

/**
 * This file's path, in the ESM build and the CommonJS one alike (neither
 * `import.meta` nor `__dirname` exists in both): the first frame of V8's
 * structured stack trace names it.
 */
function thisFile(): string | undefined {
  const original = Error.prepareStackTrace;
  try {
    Error.prepareStackTrace = (_error, frames) => frames;
    const frames = new Error().stack as unknown as NodeJS.CallSite[] | undefined;
    const name = frames?.[0]?.getFileName();
    if (!name) return undefined;
    return name.startsWith("file:") ? fileURLToPath(name) : name;
  } catch {
    return undefined;
  } finally {
    Error.prepareStackTrace = original;
  }
}

function isExecutable(path: string): boolean {
  try {
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

/**
 * The packaged helper for `platform`-`arch`, found from `file` (this
 * module's path: `dist/` or `dist/cjs/` in the package); inside an Electron
 * app's archive, the copy unpacked beside it (`app.asar.unpacked`), since
 * nothing runs from inside the archive. Undefined when there is none.
 */
export function packagedBinary(
  file: string | undefined = thisFile(),
  platform: string = process.platform,
  arch: string = process.arch,
): string | undefined {
  if (!file) return undefined;
  let folder = dirname(file);
  for (let up = 0; up < 3; up += 1) {
    let candidate = join(folder, nativeFolder, `${platform}-${arch}`, "quorvel");
    const archive = `${sep}app.asar${sep}`;
    if (candidate.includes(archive)) candidate = candidate.replace(archive, `${sep}app.asar.unpacked${sep}`);
    if (isExecutable(candidate)) return candidate;
    folder = dirname(folder);
  }
  return undefined;
}

/** The helper a host runs when it names none: the packaged one, else `quorvel` on PATH. */
export function defaultBinary(): string {
  return packagedBinary() ?? "quorvel";
}
