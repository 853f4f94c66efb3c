import assert from "node:assert/strict";
import { chmodSync, cpSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { packagedBinary } from "../dist/packaged_binary.js";

function packageWith(layout) {
  const root = mkdtempSync(join(tmpdir(), "quorvel-package-"));
  for (const [path, mode] of Object.entries(layout)) {
    mkdirSync(join(root, path, ".."), { recursive: true });
    writeFileSync(join(root, path), "#!/bin/sh\n");
    chmodSync(join(root, path), mode);
  }
  return root;
}

test("the helper inside the package is found from either build, and from an Electron app's unpacked copy", () => {
  const plain = packageWith({ "quorvel/native/linux-x64/quorvel": 0o755 });
  const electron = packageWith({ "app.asar.unpacked/node_modules/quorvel/native/linux-x64/quorvel": 0o755 });
  const unrunnable = packageWith({ "quorvel/native/linux-x64/quorvel": 0o644 });
  const cases = [
    ["the ESM build", join(plain, "quorvel/dist/index.js"), "linux", "x64", join(plain, "quorvel/native/linux-x64/quorvel")],
    ["the CommonJS build", join(plain, "quorvel/dist/cjs/index.js"), "linux", "x64", join(plain, "quorvel/native/linux-x64/quorvel")],
    ["inside app.asar", join(electron, "app.asar/node_modules/quorvel/dist/cjs/index.js"), "linux", "x64",
      join(electron, "app.asar.unpacked/node_modules/quorvel/native/linux-x64/quorvel")],
    ["another machine", join(plain, "quorvel/dist/index.js"), "linux", "arm64", undefined],
    ["another system", join(plain, "quorvel/dist/index.js"), "darwin", "x64", undefined],
    ["not executable", join(unrunnable, "quorvel/dist/index.js"), "linux", "x64", undefined],
    ["no file known", undefined, "linux", "x64", undefined],
  ];
  for (const [what, file, platform, arch, expected] of cases) {
    // undefined would ask for this module's own path: an empty one stands for "unknown".
    assert.equal(packagedBinary(file ?? "", platform, arch), expected, what);
  }
});

test("both builds find the helper packed beside them, with nothing configured", async (t) => {
  if (process.platform !== "linux" || process.arch !== "x64") return t.skip("packed for Linux x86_64 only");
  const root = packageWith({ "quorvel/native/linux-x64/quorvel": 0o755 });
  cpSync(new URL("../dist", import.meta.url), join(root, "quorvel/dist"), { recursive: true });
  cpSync(new URL("../package.json", import.meta.url), join(root, "quorvel/package.json"));
  const expected = join(root, "quorvel/native/linux-x64/quorvel");
  const esm = await import(pathToFileURL(join(root, "quorvel/dist/index.js")).href);
  const cjs = createRequire(import.meta.url)(join(root, "quorvel/dist/cjs/index.js"));
  assert.equal(esm.defaultBinary(), expected, "ESM");
  assert.equal(cjs.defaultBinary(), expected, "CommonJS");
  // A checkout carries no helper: PATH's is taken.
  assert.equal((await import("../dist/index.js")).defaultBinary(), "quorvel");
});
