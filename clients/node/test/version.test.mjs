import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { clientVersion, supportsVersion } from "../dist/index.js";
import { repo } from "./helpers.mjs";

test("the client's version is the project's, and it speaks to helpers of the same minor release", () => {
  const project = /project\(quorvel VERSION ([0-9.]+)/.exec(readFileSync(join(repo, "CMakeLists.txt"), "utf8"))[1];
  const packaged = JSON.parse(readFileSync(join(repo, "clients/node/package.json"), "utf8")).version;
  assert.equal(clientVersion, project);
  assert.equal(packaged, project);
  const [major, minor] = project.split(".");
  const cases = [
    [`${major}.${minor}.0`, true],
    [`${major}.${minor}.17`, true],
    [`${major}.${Number(minor) + 1}.0`, false],
    [`${Number(major) + 1}.${minor}.0`, false],
    ["", false],
    ["0.6", false],
    ["v0.6.0", false],
  ];
  for (const [version, supported] of cases) assert.equal(supportsVersion(version), supported, version);
});

test("CommonJS hosts require() the same client (an Electron main process)", async () => {
  const { createRequire } = await import("node:module");
  const require = createRequire(import.meta.url);
  const cjs = require("../dist/cjs/index.js");
  assert.equal(typeof cjs.scribe, "function");
  assert.equal(typeof cjs.observe, "function");
  assert.equal(cjs.clientVersion, (await import("../dist/index.js")).clientVersion);
});
