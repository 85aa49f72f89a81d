// What the browser tests and the benchmark share: the page served from
// 127.0.0.1, driven in one of three engines installed from Debian (never a
// downloaded browser), and the screen read back through the page's read-only
// hook, window.sudbinkaScreen. The same calls work in every engine; what an
// engine cannot do is said by `session.can`, never papered over.
//
//   engine()                          SUDBINKA_ENGINE: chromium (default), firefox or webkit
//   const session = await start(engine?, { keyboard })
//     session.engine, session.version
//     session.can.touch               touch taps and phone emulation (not webkit)
//     session.can.keyboard            keyboard: true: the browser runs with its window on an
//                                     Xvfb of its own (chromium, Firefox) and page.x sends X
//                                     key and mouse events, as a person's keyboard and mouse
//                                     do, so the browser's own shortcuts run
//     session.can.accessibility       the engine's own accessibility tree (chromium)
//     session.url                     the site's address
//     session.withhold(paths)         the server answers those paths with a network
//                                     error from now on ("*": every path; [] ends it)
//     await session.serveFrom(dir)    the server serves the files of dir from now on, as
//                                     a new version of the site would be (null: the site)
//     session.processes()             every process of the browser: [{ pid, role, command }],
//                                     role: renderer, ui, gpu, browser, other, display, driver
//     await session.open({ width, height, phone, scale, prelude }) -> page
//                                     a fresh page at the site, its own storage; phone:
//                                     touch, scale 3, mobile; prelude: script source
//                                     run before the page's own scripts (webkit: one
//                                     page at a time, a new one closes the last)
//     await session.stop()
//   page.engine, page.session
//   await page.press(key)             "Enter", "ArrowDown", " ", "a", "đ", "F5",
//                                     "Alt+r", "Control+s", "Shift+Tab"
//   await page.type(text)             a key press a character ("\n" is Enter)
//   await page.insertText(text)       text committed into the focused field, as a
//                                     phone keyboard or an input method does
//   await page.evaluate(fn, arg)      fn(arg) in the page (may be async); JSON in, JSON out
//   await page.waitFor(fn, arg, { timeout, polling, what })
//                                     until fn(arg) is truthy in the page; its value
//   await page.sleep(ms)              only where a test must let real time pass
//   await page.screenshot(selector?)  PNG of the viewport (a Buffer), or of the element's box
//                                     alone (quicker, for many in a row)
//   await page.pixels(selector?)      the same, decoded: { width, height, data (RGBA) }
//   await page.box(selector)          { x, y, width, height } in CSS pixels, or null
//   await page.visible(selector)
//   await page.click(selector)        a mouse click at the element's centre
//   await page.tap(selector)          a touch tap there (session.can.touch)
//   await page.clickAt(x, y)          a mouse click at that point of the viewport
//   await page.tapAt(x, y)            a touch tap there (session.can.touch)
//   await page.setSize(width, height) the viewport's new size
//   await page.accessibility()        the engine's accessibility tree, or null
//   await page.axe(options)           axe-core's violations on the page as it is: [{ id, impact,
//                                     help, targets }]
//   await page.errors()               the page's uncaught errors so far
//   await page.hide()                 the page out of view (document.hidden), as behind
//                                     another tab or in a minimised window
//   await page.show()                 back in view
//   await page.close()                a second time does nothing
//   page.native                       the client's own page (puppeteer's Page, selenium's
//                                     WebDriver) for what only one engine can do
//   await page.cdp()                  chromium: a DevTools protocol session of the page
//   page.x (session.can.keyboard)     X events through xdotool, to the page's window:
//     await page.x.key("F6", "ctrl+a", "shift+Tab")   keys by their X names, one after another
//     await page.x.type(text)                         text as typed keys
//     await page.x.click(selector)                    a click at the element's centre
//     await page.x.drag(selector, [fx, fy], [tx, ty]) a drag from one point of the element's
//                                                     box to another (fractions of its size)
//   screen helpers: readScreen(page), waitForText(page, text, timeout),
//   waitForGone(page, text, timeout), screenRows(screen), find(screen, text),
//   cellAt(screen, x, y), columns, rows; decodePng(png), engines, siteDir(), webDir
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createNetServer } from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";

import { serve } from "../../serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = join(here, "..", "..");

export const columns = 80;
export const rows = 25;
export const engines = ["chromium", "firefox", "webkit"];

// The built page: SUDBINKA_SITE, else the native build's build/page/site.
export function siteDir() {
  const site = process.env.SUDBINKA_SITE ?? join(webDir, "..", "build", "page", "site");
  if (!existsSync(join(site, "sudbinka.wasm"))) {
    throw new Error(`no built page in ${site}: build it with web/build.sh, or set SUDBINKA_SITE`);
  }
  return site;
}

export function engine() {
  const name = process.env.SUDBINKA_ENGINE ?? "chromium";
  if (!engines.includes(name)) throw new Error(`SUDBINKA_ENGINE=${name}: not one of ${engines.join(", ")}`);
  return name;
}

function which(names) {
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

function need(path, what) {
  if (!path) throw new Error(`${what} is not installed; install it with: apt-get install ${what}`);
  return path;
}

// What each engine needs from Debian: the browser, and for WebKit its
// driver, its MiniBrowser and a display.
export function browserPaths(name) {
  if (name === "chromium") return { browser: need(which(["chromium", "chromium-browser"]), "chromium") };
  if (name === "firefox") return { browser: need(which(["firefox-esr", "firefox"]), "firefox-esr") };
  const driver = need(which(["WebKitWebDriver"]), "webkit2gtk-driver");
  const lib = "/usr/lib/x86_64-linux-gnu";
  const dir = readdirSync(lib).filter((d) => /^webkit2?gtk-[\d.]+$/.test(d)).sort().reverse()
    .find((d) => existsSync(join(lib, d, "MiniBrowser")));
  if (!dir) throw new Error("WebKitGTK's MiniBrowser is missing; install it with: apt-get install libwebkit2gtk-4.1-0");
  return { driver, browser: join(lib, dir, "MiniBrowser"), xvfb: need(which(["Xvfb"]), "xvfb") };
}

async function load(module, what) {
  try {
    return await import(module);
  } catch {
    throw new Error(`${what} is missing; install the node modules with: npm ci --prefix web`);
  }
}

// --- the site's server ------------------------------------------------------
//
// The page's own server (serve.mjs) behind a front that adds two things a
// test needs in every engine alike: a prelude, a script put into index.html
// ahead of the page's own (engines without an init-script call get it the
// same way as the rest), and paths withheld to play a failed load or a lost
// connection.

async function siteServer() {
  const site = await serve(siteDir());
  let inner = site;
  const preludes = new Map();
  let withheld = new Set();
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, inner.url);
    if (withheld.has("*") || withheld.has(url.pathname.replace(/^\//, ""))) {
      request.socket.destroy();
      return;
    }
    const prelude = preludes.get(url.searchParams.get("prelude"));
    const from = inner;
    const upstream = await fetch(new URL(url.pathname, from.url), { method: request.method });
    let body = Buffer.from(await upstream.arrayBuffer());
    const headers = Object.fromEntries(upstream.headers);
    delete headers["content-encoding"];
    if (prelude !== undefined && (url.pathname === "/" || url.pathname === "/index.html")) {
      const html = body.toString("utf8");
      const at = html.indexOf("<head>") + "<head>".length;
      body = Buffer.from(`${html.slice(0, at)}\n<script>${prelude}</script>${html.slice(at)}`);
    }
    headers["content-length"] = String(body.length);
    response.writeHead(upstream.status, headers);
    response.end(request.method === "HEAD" ? undefined : body);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const url = `http://127.0.0.1:${server.address().port}/`;
  let next = 0;
  return {
    url,
    // The address of the page with `source` as its prelude.
    address(source) {
      if (!source) return url;
      const key = String(++next);
      preludes.set(key, source);
      return `${url}?prelude=${key}`;
    },
    withhold(paths) {
      withheld = new Set(paths);
    },
    async serveFrom(dir) {
      const next = dir ? await serve(dir) : site;
      const last = inner;
      inner = next;
      if (last !== site) await new Promise((done) => last.server.close(done));
    },
    async close() {
      server.closeAllConnections?.();
      await new Promise((done) => server.close(done));
      if (inner !== site) await new Promise((done) => inner.server.close(done));
      await new Promise((done) => site.server.close(done));
    },
  };
}

// Every page's own prelude: its uncaught errors kept for page.errors().
const errorPrelude = `window.__sudbinkaErrors = [];
window.addEventListener("error", (e) => window.__sudbinkaErrors.push(String(e.message || e.error)));
window.addEventListener("unhandledrejection", (e) => window.__sudbinkaErrors.push(String(e.reason && e.reason.message || e.reason)));`;

// A phone for Firefox: its driver sets the size and the scale but not the
// touch points a phone reports.
const touchPrelude = `Object.defineProperty(Navigator.prototype, "maxTouchPoints", { get: () => 5, configurable: true });`;

// --- processes --------------------------------------------------------------

// The children of every thread of `pid`: a browser starts its processes
// from more threads than its first.
function childrenOf(pid) {
  const out = [];
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return out;
  }
  for (const task of tasks) {
    try {
      out.push(...readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number));
    } catch {
      // the thread has ended
    }
  }
  return out;
}

function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean).join(" ");
  } catch {
    return "";
  }
}

// What a browser's process does, from its command line: "renderer" holds
// web pages (chromium's renderers, Firefox's tab processes, WebKit's web
// processes), "ui" the browser's own pages and extensions, "gpu"
// composites, "browser" is the browser's first process, "display" Xvfb,
// "driver" WebKitWebDriver, and "other" the rest (network, utilities).
function roleOf(command) {
  const type = /--type=([\w-]+)/.exec(command)?.[1];
  if (type === "renderer" && /--top-chrome-webui|--extension-process/.test(command)) return "ui";
  if (/-contentproc/.test(command) && / (extension|privilegedabout|privilegedmozilla)$/.test(command)) return "ui";
  if (type === "renderer" || / tab$/.test(command) || /WebKitWebProcess/.test(command)) return "renderer";
  if (type === "gpu-process" || / gpu$/.test(command) || /WebKitGPUProcess/.test(command)) return "gpu";
  if (/Xvfb/.test(command)) return "display";
  if (/WebKitWebDriver/.test(command)) return "driver";
  if (!type && !/-contentproc/.test(command) && !/WebKit\w+Process/.test(command)) return "browser";
  return "other";
}

// The process `root` and all below it.
export function processTree(roots) {
  const out = [];
  const todo = [...roots];
  while (todo.length > 0) {
    const pid = todo.shift();
    const command = commandOf(pid);
    if (!command) continue;
    out.push({ pid, role: roleOf(command), command });
    todo.push(...childrenOf(pid));
  }
  return out;
}

// --- keys -------------------------------------------------------------------

// "Alt+r" -> { modifiers: ["Alt"], key: "r" }; a lone "+" is the key itself.
function parseKey(combo) {
  if (combo === "Space") return { modifiers: [], key: " " };
  const parts = combo.length > 1 ? combo.split("+") : [combo];
  const key = parts.pop() || "+";
  return { modifiers: parts, key: key === "Space" ? " " : key };
}

// The WebDriver key codes of the named keys the program reads.
const webdriverKeys = {
  Enter: "\uE006", Escape: "\uE00C", Backspace: "\uE003", Tab: "\uE004", Delete: "\uE017",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015",
  Home: "\uE011", End: "\uE010", PageUp: "\uE00E", PageDown: "\uE00F", Insert: "\uE016",
  Shift: "\uE008", Control: "\uE009", Alt: "\uE00A", Meta: "\uE03D",
  F1: "\uE031", F2: "\uE032", F3: "\uE033", F4: "\uE034", F5: "\uE035", F6: "\uE036",
  F7: "\uE037", F8: "\uE038", F9: "\uE039", F10: "\uE03A", F11: "\uE03B", F12: "\uE03C",
};

// --- PNG --------------------------------------------------------------------

// A screenshot's pixels: 8-bit RGB or RGBA, not interlaced, as every engine
// writes them.
export function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      const colour = body[9];
      channels = colour === 6 ? 4 : colour === 2 ? 3 : 0;
      if (depth !== 8 || !channels || body[12] !== 0) throw new Error(`PNG of depth ${depth}, colour type ${colour}: not read here`);
    } else if (type === "IDAT") {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const data = new Uint8Array(width * height * 4);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = new Uint8Array(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      data[o] = out[x * channels];
      data[o + 1] = out[x * channels + 1];
      data[o + 2] = out[x * channels + 2];
      data[o + 3] = channels === 4 ? out[x * channels + 3] : 255;
    }
    previous = out;
  }
  return { width, height, data };
}

// --- what every engine's page does alike -------------------------------------

const axeSource = () => readFileSync(join(webDir, "node_modules", "axe-core", "axe.min.js"), "utf8");

// Polls fn(arg) inside the page until it is truthy or `timeout` passes; a
// promise fn returns that never settles counts as a falsy answer at the end.
async function pollInPage({ source, arg, timeout, polling }) {
  const fn = (0, eval)(`(${source})`);
  const end = performance.now() + timeout;
  for (;;) {
    let value;
    try {
      const left = Math.max(0, end - performance.now());
      value = await Promise.race([fn(arg), new Promise((done) => setTimeout(done, left))]);
    } catch {
      value = undefined;
    }
    if (value) return { value };
    if (performance.now() > end) return { timedOut: true };
    await new Promise((done) => setTimeout(done, polling));
  }
}

class Page {
  constructor(session) {
    this.session = session;
    this.engine = session.engine;
  }

  async waitFor(fn, arg = null, { timeout = 60_000, polling = 20, what = null } = {}) {
    const got = await this.evaluate(pollInPage, { source: fn.toString(), arg, timeout, polling });
    if (got.timedOut) throw new Error(`${what ?? `${fn}`} did not come within ${timeout} ms`);
    return got.value;
  }

  async type(text) {
    for (const c of text) await this.press(c === "\n" ? "Enter" : c);
  }

  async insertText(text) {
    await this.evaluate((text) => document.execCommand("insertText", false, text), text);
  }

  async sleep(ms) {
    await new Promise((done) => setTimeout(done, ms));
  }

  async pixels(selector) {
    return decodePng(await this.screenshot(selector));
  }

  async box(selector) {
    return this.evaluate((selector) => {
      const e = document.querySelector(selector);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, selector);
  }

  async visible(selector) {
    return this.evaluate((selector) => {
      const e = document.querySelector(selector);
      if (!e) return false;
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden";
    }, selector);
  }

  async centre(selector) {
    const box = await this.box(selector);
    if (!box) throw new Error(`no ${selector} on the page`);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  async errors() {
    return this.evaluate(() => window.__sudbinkaErrors ?? ["the page lost its error list (it was loaded anew?)"]);
  }

  async accessibility() {
    return null;
  }

  async axe(options = {}) {
    const loaded = await this.evaluate(() => typeof window.axe === "object");
    if (!loaded) await this.evaluate((source) => (0, eval)(source), axeSource());
    return this.evaluate(async (options) => {
      const result = await window.axe.run(document, options);
      return result.violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        help: v.help,
        targets: v.nodes.map((n) => n.target.join(" ")),
      }));
    }, options);
  }
}

// --- X events, as a person's keyboard and mouse send them ----------------------
//
// xdotool on the browser's own Xvfb: the events go to the window under the
// pointer, the page's (each page is a window of its own and the newest is on
// top), through the browser's own handling of shortcuts and focus, which the
// protocols' input calls bypass.

function xdotool(display) {
  const path = need(which(["xdotool"]), "xdotool");
  return (...args) =>
    new Promise((done, fail) => {
      const child = spawn(path, args, { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "ignore", "pipe"] });
      let errors = "";
      child.stderr.on("data", (d) => (errors += d));
      child.once("exit", (code) => (code === 0 ? done() : fail(new Error(`xdotool ${args.join(" ")}: ${code} ${errors.trim()}`))));
    });
}

class XInput {
  constructor(page, run) {
    this.page = page;
    this.run = run;
    this.origin = null;
  }

  // Where the page's viewport stands on the X screen: a pointer moved over
  // it tells, in the page's own mouse events.
  async locate() {
    if (this.origin) return this.origin;
    await this.page.evaluate(() => {
      window.__xOrigin = null;
      window.addEventListener("mousemove", (e) => (window.__xOrigin = [e.screenX - e.clientX, e.screenY - e.clientY]));
    });
    for (let i = 0; i < 50 && !this.origin; ++i) {
      await this.run("mousemove", String(200 + (i % 2) * 7), String(200 + (i % 2) * 5));
      await this.page.sleep(50);
      this.origin = await this.page.evaluate(() => window.__xOrigin);
    }
    if (!this.origin) throw new Error("the pointer moved on the X screen made no mouse event in the page");
    return this.origin;
  }

  async at(selector, [fx, fy] = [0.5, 0.5]) {
    const [ox, oy] = await this.locate();
    const box = await this.page.box(selector);
    if (!box) throw new Error(`no ${selector} on the page`);
    return [String(Math.round(ox + box.x + box.width * fx)), String(Math.round(oy + box.y + box.height * fy))];
  }

  async key(...keys) {
    for (const k of keys) await this.run("key", "--delay", "40", k);
  }

  async type(text) {
    await this.run("type", "--delay", "40", text);
  }

  async click(selector) {
    await this.run("mousemove", ...(await this.at(selector)));
    await this.run("click", "1");
  }

  async drag(selector, from, to) {
    const start = await this.at(selector, from);
    const end = await this.at(selector, to);
    await this.run("mousemove", ...start);
    await this.run("mousedown", "1");
    for (let k = 1; k <= 8; ++k) {
      const x = Math.round(Number(start[0]) + ((Number(end[0]) - Number(start[0])) * k) / 8);
      const y = Math.round(Number(start[1]) + ((Number(end[1]) - Number(start[1])) * k) / 8);
      await this.run("mousemove", String(x), String(y));
      await this.page.sleep(20);
    }
    await this.run("mouseup", "1");
  }
}

// --- chromium and Firefox, through puppeteer-core ----------------------------
//
// Chromium over its DevTools protocol, Firefox over WebDriver BiDi; each
// page in a browser context of its own.

class PuppeteerPage extends Page {
  constructor(session, context, page) {
    super(session);
    this.context = context;
    this.native = page;
  }

  async evaluate(fn, arg = null) {
    return this.native.evaluate(fn, arg);
  }

  async press(combo) {
    const { modifiers, key } = parseKey(combo);
    const keyboard = this.native.keyboard;
    for (const m of modifiers) await keyboard.down(m);
    if (this.engine === "chromium" && [...key].length === 1 && key.charCodeAt(0) > 0x7e) {
      // Beyond the US layout puppeteer knows: the key as a layout that has it sends it.
      const cdp = await this.cdp();
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key, text: key, unmodifiedText: key });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key });
    } else {
      await keyboard.press(key);
    }
    for (const m of modifiers.reverse()) await keyboard.up(m);
  }

  async cdp() {
    this.cdpSession ??= await this.native.createCDPSession();
    return this.cdpSession;
  }

  async screenshot(selector) {
    const clip = selector ? await this.box(selector) : undefined;
    return Buffer.from(await this.native.screenshot({ type: "png", clip }));
  }

  async click(selector) {
    const { x, y } = await this.centre(selector);
    await this.native.mouse.click(x, y);
  }

  async tap(selector) {
    if (!this.session.can.touch) throw new Error(`${this.engine} cannot tap`);
    const { x, y } = await this.centre(selector);
    await this.native.touchscreen.tap(x, y);
  }

  async clickAt(x, y) {
    await this.native.mouse.click(x, y);
  }

  async tapAt(x, y) {
    if (!this.session.can.touch) throw new Error(`${this.engine} cannot tap`);
    await this.native.touchscreen.tap(x, y);
  }

  async setSize(width, height) {
    await this.native.setViewport({ ...this.native.viewport(), width, height });
  }

  // Another tab of the page's own context in front of it.
  async hide() {
    this.cover ??= await this.context.newPage();
    await this.cover.bringToFront();
  }

  async show() {
    await this.native.bringToFront();
    await this.cover?.close();
    this.cover = null;
  }

  async accessibility() {
    if (!this.session.can.accessibility) return null;
    return this.native.accessibility.snapshot({ interestingOnly: true });
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    await this.context.close();
  }
}

async function startPuppeteer(name, server, { keyboard = false } = {}) {
  const { default: puppeteer } = await load("puppeteer-core", "puppeteer-core");
  const { browser: executablePath } = browserPaths(name);
  // With X events: the browser's windows on a display of its own, each at
  // its own size (the page's viewport is the window's).
  const xvfb = keyboard ? await startXvfb(need(which(["Xvfb"]), "xvfb")) : null;
  const run = keyboard ? xdotool(xvfb.display) : null;
  const shown = keyboard ? { headless: false, defaultViewport: null, env: { ...process.env, DISPLAY: xvfb.display } } : { headless: true };
  let browser;
  try {
    browser = await puppeteer.launch(
      name === "chromium"
        ? {
            browser: "chrome",
            executablePath,
            ...shown,
            args: [
              ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
              ...(keyboard ? ["--window-position=0,0", "--window-size=1280,900", "--no-first-run", "--password-store=basic"] : []),
            ],
            protocolTimeout: 300_000,
          }
        : {
            browser: "firefox",
            executablePath,
            ...shown,
            args: keyboard ? ["--width=1280", "--height=900"] : [],
            protocol: "webDriverBiDi",
            protocolTimeout: 300_000,
            // Touch events for the phone's pages; a desktop page gets none.
            extraPrefsFirefox: { "dom.w3c_touch_events.enabled": 1 },
          },
    );
  } catch (e) {
    xvfb?.process.kill();
    throw e;
  }
  const version = await browser.version();
  const session = {
    engine: name,
    version,
    can: { touch: !keyboard, accessibility: name === "chromium", keyboard },
    url: server.url,
    withhold: (paths) => server.withhold(paths),
    serveFrom: (dir) => server.serveFrom(dir),
    processes: () => processTree([browser.process().pid]),
    async open({ width = 1280, height = 720, phone = false, scale = phone ? 3 : 1, prelude = "" } = {}) {
      const context = await browser.createBrowserContext();
      const native = await context.newPage();
      if (!keyboard) await native.setViewport({ width, height, deviceScaleFactor: scale, isMobile: phone, hasTouch: phone });
      const page = new PuppeteerPage(session, context, native);
      if (keyboard) page.x = new XInput(page, run);
      const preludes = [errorPrelude, phone && name === "firefox" ? touchPrelude : "", prelude];
      await native.goto(server.address(preludes.join("\n")));
      return page;
    },
    async stop() {
      await browser.close();
      await server.close();
      xvfb?.process.kill();
    },
  };
  return session;
}

// --- WebKit, through WebKitWebDriver -----------------------------------------
//
// WebKitGTK's MiniBrowser under an Xvfb of its own, driven over classic
// WebDriver by selenium-webdriver. Each page is a driver session of its own
// (a new MiniBrowser), which takes about half a second.

function freePort() {
  return new Promise((done, fail) => {
    const s = createNetServer();
    s.once("error", fail);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
  });
}

// Starts Xvfb on a display it picks itself; resolves to it and its number.
function startXvfb(path) {
  return new Promise((done, fail) => {
    const xvfb = spawn(path, ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let text = "";
    let errors = "";
    xvfb.stderr.on("data", (d) => (errors += d));
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) done({ process: xvfb, display: `:${text.trim()}` });
    });
    xvfb.once("exit", (code) => fail(new Error(`Xvfb stopped (${code}): ${errors.trim()}`)));
  });
}

async function waitForDriver(url, driver) {
  const end = Date.now() + 30_000;
  while (Date.now() < end) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver stopped (${driver.exitCode})`);
    try {
      const r = await fetch(`${url}/status`);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((done) => setTimeout(done, 50));
  }
  throw new Error("WebKitWebDriver did not answer within 30 s");
}

class WebDriverPage extends Page {
  constructor(session, driver, input) {
    super(session);
    this.native = driver;
    this.input = input;
  }

  async evaluate(fn, arg = null) {
    const got = await this.native.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn.toString()})(arguments[0])).then(
         (value) => done({ value: value === undefined ? null : value }),
         (e) => done({ error: String((e && e.stack) || e) }));`,
      arg,
    );
    if (got.error) throw new Error(`in the page: ${got.error}`);
    return got.value;
  }

  async press(combo) {
    const { modifiers, key } = parseKey(combo);
    const code = (k) => webdriverKeys[k] ?? k;
    let actions = this.native.actions();
    for (const m of modifiers) actions = actions.keyDown(code(m));
    actions = actions.keyDown(code(key)).keyUp(code(key));
    for (const m of [...modifiers].reverse()) actions = actions.keyUp(code(m));
    await actions.perform();
  }

  async screenshot(selector) {
    const shot = selector
      ? await (await this.native.findElement({ css: selector })).takeScreenshot()
      : await this.native.takeScreenshot();
    return Buffer.from(shot, "base64");
  }

  async click(selector) {
    const element = await this.native.findElement({ css: selector });
    await this.native.actions().move({ origin: element }).press().release().perform();
  }

  async tap() {
    throw new Error("webkit cannot tap: its driver has no touch here");
  }

  async clickAt(x, y) {
    const at = { x: Math.round(x), y: Math.round(y), origin: "viewport" };
    await this.native.actions().move(at).press().release().perform();
  }

  async tapAt() {
    throw new Error("webkit cannot tap: its driver has no touch here");
  }

  // The window's outer size is what the driver sets: the viewport is that
  // less MiniBrowser's own bars, measured once set.
  async setSize(width, height) {
    const window = this.native.manage().window();
    for (let tries = 0; tries < 3; ++tries) {
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      const outer = await window.getRect();
      await window.setRect({ width: outer.width + width - inner[0], height: outer.height + height - inner[1] });
    }
    const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    if (inner[0] !== width || inner[1] !== height) throw new Error(`webkit's viewport stays ${inner.join("x")}, not ${width}x${height}`);
  }

  // MiniBrowser's window minimised; set to its size again, it comes back.
  async hide() {
    const window = this.native.manage().window();
    this.shownRect ??= await window.getRect();
    await window.minimize();
  }

  async show() {
    if (!this.shownRect) return;
    const { width, height } = this.shownRect;
    this.shownRect = null;
    await this.native.manage().window().setRect({ width, height });
  }

  async close() {
    if (!this.session.pages.delete(this)) return;
    await this.native.quit();
  }
}

async function startWebKit(server) {
  const { Builder } = await load("selenium-webdriver", "selenium-webdriver");
  const paths = browserPaths("webkit");
  const xvfb = await startXvfb(paths.xvfb);
  const port = await freePort();
  const driver = spawn(paths.driver, [`--port=${port}`], {
    env: { ...process.env, DISPLAY: xvfb.display },
    stdio: ["ignore", "ignore", "pipe"],
  });
  driver.stderr.on("data", () => {});
  const driverUrl = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(driverUrl, driver);
  } catch (e) {
    xvfb.process.kill();
    driver.kill();
    throw e;
  }
  const session = {
    engine: "webkit",
    version: "WebKitGTK", // its own number once a page is open
    can: { touch: false, accessibility: false },
    url: server.url,
    pages: new Set(),
    withhold: (paths) => server.withhold(paths),
    serveFrom: (dir) => server.serveFrom(dir),
    // The driver's tree holds MiniBrowser and its processes; Xvfb draws
    // what it shows.
    processes: () => processTree([driver.pid, xvfb.process.pid]),
    async open({ width = 1280, height = 720, phone = false, scale = 1, prelude = "" } = {}) {
      if (phone) throw new Error("webkit cannot be a phone here: its driver has no touch");
      if (scale !== 1) throw new Error("webkit's scale is its display's: 1 here");
      // The driver keeps one session at a time: a page a failed test left
      // open goes first.
      for (const left of [...session.pages]) await left.close().catch(() => {});
      const native = await new Builder()
        .usingServer(driverUrl)
        .withCapabilities({
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: paths.browser, args: ["--automation"] },
        })
        .build();
      await native.manage().setTimeouts({ script: 600_000, pageLoad: 120_000 });
      session.version = `WebKitGTK ${(await native.getCapabilities()).get("browserVersion")}`;
      const page = new WebDriverPage(session, native);
      session.pages.add(page);
      await native.get("about:blank");
      await page.setSize(width, height);
      await native.get(server.address([errorPrelude, prelude].join("\n")));
      return page;
    },
    async stop() {
      for (const page of [...session.pages]) await page.close().catch(() => {});
      driver.kill();
      await new Promise((done) => (driver.exitCode !== null ? done() : driver.once("exit", done)));
      xvfb.process.kill();
      await server.close();
    },
  };
  return session;
}

// One browser of the engine and the site's server, for one test file or one
// benchmark run.
export async function start(name = engine(), options = {}) {
  if (options.keyboard && name === "webkit") throw new Error("webkit: no X events here (chromium and Firefox have them)");
  const server = await siteServer();
  try {
    return name === "webkit" ? await startWebKit(server) : await startPuppeteer(name, server, options);
  } catch (e) {
    await server.close();
    throw e;
  }
}

// --- the screen ----------------------------------------------------------------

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

function onScreen({ text, columns, rows }) {
  const s = window.sudbinkaScreen && window.sudbinkaScreen();
  if (!s) return false;
  for (let y = 0; y < rows; ++y) {
    const row = String.fromCharCode(...s.codes.slice(y * columns, (y + 1) * columns));
    if (row.includes(text)) return true;
  }
  return false;
}

async function failWithScreen(page, message) {
  const screen = await readScreen(page).catch(() => null);
  const shown = screen ? screenRows(screen).join("\n") : "(no screen)";
  return new Error(`${message}; the screen:\n${shown}`);
}

// Waits until `text` stands on one row of the screen.
export async function waitForText(page, text, timeout = 60_000) {
  try {
    await page.waitFor(onScreen, { text, columns, rows }, { timeout });
  } catch {
    throw await failWithScreen(page, `"${text}" did not appear within ${timeout} ms`);
  }
}

// Waits until `text` is on no row of the screen.
export async function waitForGone(page, text, timeout = 60_000) {
  try {
    await page.waitFor(
      (arg) => window.sudbinkaScreen && window.sudbinkaScreen() && !(0, eval)(`(${arg.test})`)(arg),
      { text, columns, rows, test: onScreen.toString() },
      { timeout },
    );
  } catch {
    throw await failWithScreen(page, `"${text}" stayed on the screen for ${timeout} ms`);
  }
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
