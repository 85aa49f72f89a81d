// The service worker's version, as the build stamps it (stamp_worker.cmake):
// a change to any file the worker keeps, sudbinka.wasm and the rest, makes
// another version, so a new program with the same page files still
// replaces the old one offline; a file the worker keeps that the site
// lacks stops the build.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const web = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const worker = join(web, "service_worker.js");
const kept = JSON.parse(/const files = (\[[^\]]*\]);/.exec(readFileSync(worker, "utf8"))[1].replace(/,\s*\]/, "]"))
  .filter((f) => f !== "./");

function stamp(site) {
  const run = spawnSync("cmake", [`-DWORKER=${worker}`, `-DSITE=${site}`, "-P", join(web, "tools", "stamp_worker.cmake")], {
    encoding: "utf8",
  });
  if (run.status !== 0) return { error: run.stderr };
  return { version: /const version = "([^"]+)";/.exec(readFileSync(join(site, "service_worker.js"), "utf8"))[1] };
}

test("every file the worker keeps is in its version", (t) => {
  assert.ok(kept.includes("sudbinka.wasm") && kept.includes("sudbinka.js") && kept.includes("index.html"), `the worker keeps ${kept}`);
  const site = mkdtempSync(join(tmpdir(), "sudbinka-stamp-"));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  for (const f of kept) {
    mkdirSync(dirname(join(site, f)), { recursive: true });
    writeFileSync(join(site, f), `${f} as built\n`);
  }
  const first = stamp(site);
  assert.ok(first.version, first.error);
  assert.notEqual(first.version, "development");
  assert.equal(stamp(site).version, first.version, "the same files, the same version");
  const versions = new Set([first.version]);
  for (const f of kept) {
    writeFileSync(join(site, f), `${f} changed\n`);
    const next = stamp(site);
    assert.ok(next.version && !versions.has(next.version), `a change to ${f} left the version as it was`);
    versions.add(next.version);
  }
  rmSync(join(site, "sudbinka.wasm"));
  assert.match(stamp(site).error ?? "", /sudbinka\.wasm/, "a missing file stops the build");
});
