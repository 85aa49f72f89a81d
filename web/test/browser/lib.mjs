// What the browser tests and the benchmark share: Debian's chromium found on
// PATH (never a downloaded browser), the page served from 127.0.0.1, and the
// screen read back through the page's read-only hook, window.sudbinkaScreen.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { serve } from "../../serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = join(here, "..", "..");

export const columns = 80;
export const rows = 25;

// The built page: SUDBINKA_SITE, else the native build's build/page/site.
export function siteDir() {
  const site = process.env.SUDBINKA_SITE ?? join(webDir, "..", "build", "page", "site");
  if (!existsSync(join(site, "sudbinka.wasm"))) {
    throw new Error(`no built page in ${site}: build it with web/build.sh, or set SUDBINKA_SITE`);
  }
  return site;
}

export function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("chromium is not installed; install it with: apt-get install chromium");
}

export async function loadPlaywright() {
  try {
    return await import("playwright-core");
  } catch {
    throw new Error("playwright-core is missing; install it with: npm ci --prefix web");
  }
}

// Chromium and the page's server, for one test file or one benchmark run.
export async function start() {
  const { chromium } = await loadPlaywright();
  const { server, url } = await serve(siteDir());
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ["--no-sandbox"],
  });
  return {
    browser,
    url,
    async stop() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

// The screen as text rows: each code page 437 code as the character of the
// same number, which is the text itself for the program's ASCII.
export function screenRows(screen) {
  const out = [];
  for (let y = 0; y < rows; ++y) {
    out.push(String.fromCharCode(...screen.codes.slice(y * columns, (y + 1) * columns)));
  }
  return out;
}

export async function readScreen(page) {
  return page.evaluate(() => window.sudbinkaScreen());
}

// Waits until `text` stands on one row of the screen.
export async function waitForText(page, text, timeout = 60_000) {
  try {
    await page.waitForFunction(
      ({ text, columns, rows }) => {
        const s = window.sudbinkaScreen && window.sudbinkaScreen();
        if (!s) return false;
        for (let y = 0; y < rows; ++y) {
          const row = String.fromCharCode(...s.codes.slice(y * columns, (y + 1) * columns));
          if (row.includes(text)) return true;
        }
        return false;
      },
      { text, columns, rows },
      { timeout, polling: 20 },
    );
  } catch (e) {
    const screen = await readScreen(page).catch(() => null);
    const shown = screen ? screenRows(screen).join("\n") : "(no screen)";
    throw new Error(`"${text}" did not appear within ${timeout} ms; the screen:\n${shown}`);
  }
}

export async function waitForGone(page, text, timeout = 60_000) {
  await page.waitForFunction(
    ({ text, columns, rows }) => {
      const s = window.sudbinkaScreen();
      for (let y = 0; y < rows; ++y) {
        const row = String.fromCharCode(...s.codes.slice(y * columns, (y + 1) * columns));
        if (row.includes(text)) return false;
      }
      return true;
    },
    { text, columns, rows },
    { timeout, polling: 20 },
  );
}

// The 1-based column and row where `text` starts, or null.
export function find(screen, text) {
  const lines = screenRows(screen);
  for (let y = 0; y < lines.length; ++y) {
    const x = lines[y].indexOf(text);
    if (x >= 0) return { x: x + 1, y: y + 1 };
  }
  return null;
}

export function cellAt(screen, x, y) {
  const i = (y - 1) * columns + (x - 1);
  return { code: screen.codes[i], fg: screen.fg[i], bg: screen.bg[i], blink: screen.blink[i] };
}
