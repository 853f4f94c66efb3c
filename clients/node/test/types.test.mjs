import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

test("the emitters and setTrigger are typed: a misspelt event or key does not compile", () => {
  const tsc = join(here, "../node_modules/typescript/bin/tsc");
  let output = "";
  try {
    execFileSync(process.execPath, [tsc, "-p", join(here, "types/tsconfig.json")], { encoding: "utf8" });
  } catch (error) {
    output = String(error.stdout ?? error);
  }
  assert.equal(output, "", output);
});
