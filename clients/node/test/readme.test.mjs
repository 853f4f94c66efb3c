import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { repo } from "./helpers.mjs";

test("the README shows the examples as they are", () => {
  const readme = readFileSync(join(repo, "README.md"), "utf8");
  for (const example of ["live.mjs", "scribe.mjs"]) {
    const code = readFileSync(join(repo, "clients/node/examples", example), "utf8");
    assert.ok(readme.includes("```js\n" + code + "```"), example);
  }
});
