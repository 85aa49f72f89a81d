// The browser benchmark: the built page in Debian's chromium, served from
// 127.0.0.1, through a fixed session (the intro, the speed menu, the main
// menu at step_delay 30 and at 2, a wait at the main menu, a love reading
// with its calculation effect), then one table of the figures against their
// goals.
//
//   node web/bench/bench.mjs [--short] [SITE]
//
// Times come from the page's own trace (window.sudbinkaTrace, on
// performance.now()): when a key reached the page, when the device
// presented, when the program began to wait for a key, when the page painted.
// A screen appears when the page paints it (the browser shows the canvas on
// its next display frame, as for any page); the goals are judged there.
// Main-thread CPU is chromium's own count of the time its renderer's main
// thread spent in tasks (TaskDuration of the DevTools performance metrics)
// over the wall-clock time. Bytes are everything the page loaded, compressed
// as a static host would serve it (gzip -9, and brotli). --short is the quick
// run continuous integration makes: fewer repetitions, shorter waits, no
// thresholds.
import { gzipSync, brotliCompressSync, constants } from "node:zlib";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { cpus } from "node:os";

import { start, siteDir, waitForText } from "../test/browser/lib.mjs";

const args = process.argv.slice(2);
const short = args.includes("--short");
const site = args.find((a) => !a.startsWith("--"));
if (site) process.env.SUDBINKA_SITE = site;

const intro_pauses = 2650;
const menu_steps = 159;
const rows = [];

function add(measure, measured, goal, met) {
  rows.push({ measure, measured, goal, met: met === undefined ? "-" : met ? "yes" : "no" });
}

const percent = (value, expected) => `${value >= expected ? "+" : ""}${(((value - expected) / expected) * 100).toFixed(2)}%`;
const ms = (v) => `${v.toFixed(1)} ms`;

const session = await start();
let failed = false;
try {
  const [vw, vh] = (process.env.BENCH_VIEWPORT ?? "1600x900").split("x").map(Number);
  const context = await session.browser.newContext({ viewport: { width: vw, height: vh } });
  await context.addInitScript(() => {
    window.sudbinkaTrace = [];
  });
  const page = await context.newPage();
  const loaded = new Set();
  page.on("response", (r) => loaded.add(new URL(r.url()).pathname));
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const cpu = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get("TaskDuration"), at: get("Timestamp") };
  };
  const busy = (a, b) => ((b.task - a.task) / (b.at - a.at)) * 100;
  const trace = () => page.evaluate(() => window.sudbinkaTrace.slice());
  const clearTrace = () => page.evaluate(() => (window.sudbinkaTrace.length = 0));
  // Waits for the program to wait for a key again, looking at the trace
  // four times a second: reading the whole screen through the test hook
  // while the program animates would cost the main thread more than the
  // program does.
  const untilKeyWait = (count = 1) =>
    page.waitForFunction(
      (count) => window.sudbinkaTrace.filter((e) => e[1] === "wait-key").length >= count,
      count,
      { polling: 250, timeout: 60_000 },
    );
  const keyWaitAfter = (events, t) => events.find((e) => e[1] === "wait-key" && e[0] > t);
  const paintAfter = (events, t) => events.find((e) => e[1] === "paint" && e[2] > 0 && e[0] >= t);

  // Opening the page: the first frame, and the intro from its first
  // present to its wait for a key.
  await page.goto(session.url);
  // The intro's CPU counts from the page's load event, after the page has
  // been read and the module compiled.
  let before = await cpu();
  await untilKeyWait();
  let after = await cpu();
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  let events = await trace();
  const firstPaint = events.find((e) => e[1] === "first-paint");
  add("first frame after the page is opened (performance.now at the first paint)", ms(firstPaint[0]), "under 300 ms", firstPaint[0] < 300);
  const introStart = events.find((e) => e[1] === "present" && e[2] > 0);
  const introEnd = keyWaitAfter(events, introStart[0]);
  const intro = introEnd[0] - introStart[0];
  const introShown = paintAfter(events, introEnd[0])[0] - paintAfter(events, introStart[0])[0];
  add("intro, first paint to the paint of its last text", `${ms(introShown)}, ${percent(introShown, intro_pauses)}`, `${intro_pauses} ms within 2%`, Math.abs(introShown - intro_pauses) <= intro_pauses * 0.02);
  add("intro, the program's first present to its wait for a key", `${ms(intro)}, ${percent(intro, intro_pauses)}`, "-");
  add("CPU, intro (from the page's load event)", `${busy(before, after).toFixed(2)}%`, "under 5%", busy(before, after) < 5);

  // Waiting on the intro's last screen, whose name blinks.
  const idleIntro = short ? 1000 : 2000;
  before = await cpu();
  await page.waitForTimeout(idleIntro);
  after = await cpu();
  add(`CPU while waiting for a key on the intro's last screen (${idleIntro / 1000} s; the name and the cursor blink)`, `${busy(before, after).toFixed(2)}%`, "about 0 (under 0.5%)", busy(before, after) < 0.5);

  // Bytes: everything the page loaded.
  let raw = 0;
  let gzip = 0;
  let brotli = 0;
  const files = [...loaded].filter((p) => p !== "/favicon.ico");
  for (const path of files) {
    const body = readFileSync(join(siteDir(), path === "/" ? "index.html" : path));
    raw += body.length;
    gzip += gzipSync(body, { level: 9 }).length;
    brotli += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  add(`bytes the page loads (${files.length} files: ${files.map((p) => p.replace(/^\//, "") || "index.html").join(", ")})`,
    `${(gzip / 1024).toFixed(1)} KiB gzip, ${(brotli / 1024).toFixed(1)} KiB brotli (${(raw / 1024).toFixed(1)} KiB raw)`,
    "under 200 KB compressed", gzip < 200_000);

  // A main menu paced at `delay`: from the Enter that leaves the speed menu
  // to the main menu's wait for a key.
  async function mainMenu(delay, moves) {
    await clearTrace();
    for (const key of moves) await page.keyboard.press(key);
    await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
    await page.waitForTimeout(100);
    await clearTrace();
    const a = await cpu();
    await page.keyboard.press("Enter");
    await untilKeyWait();
    const b = await cpu();
    await waitForText(page, "IZLAZAK IZ SUDBINKE");
    const ev = await trace();
    const key = ev.find((e) => e[1] === "key" && e[2] === "Enter");
    const wait = keyWaitAfter(ev, key[0]);
    await page.waitForTimeout(50);
    const shown = paintAfter(await trace(), wait[0]);
    return { took: wait[0] - key[0], shown: shown[0] - key[0], cpu: busy(a, b) };
  }

  // Speed menu from the intro: the last item is 30 ms a step.
  const at30 = await mainMenu(30, ["Space", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown"]);
  const goal30 = menu_steps * 30;
  add(`main menu appears, step_delay 30 (${menu_steps} paced steps): Enter to the paint of the finished menu`,
    `${ms(at30.shown)}, ${percent(at30.shown, goal30)}`, `${goal30} ms within 1%`, Math.abs(at30.shown - goal30) <= goal30 * 0.01);
  add("main menu at step_delay 30, Enter to the program's wait for a key", `${ms(at30.took)}, ${percent(at30.took, goal30)}`, "-");
  add("CPU, main menu appearing at step_delay 30", `${at30.cpu.toFixed(2)}%`, "under 5%", at30.cpu < 5);

  // Alt+R from the main menu, the first item: 2 ms a step.
  const runs = short ? 1 : 6;
  const at2 = [];
  for (let i = 0; i < runs; ++i) {
    at2.push(await mainMenu(2, ["Alt+r", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp"]));
  }
  const goal2 = menu_steps * 2;
  const mean = (xs) => xs.reduce((s, x) => s + x, 0) / xs.length;
  const shown2 = mean(at2.map((r) => r.shown));
  const worst2 = at2.map((r) => r.shown).reduce((w, v) => (Math.abs(v - goal2) > Math.abs(w - goal2) ? v : w));
  add(`main menu appears, step_delay 2 (${menu_steps} steps, ${runs} run${runs > 1 ? "s" : ""}): Enter to the paint of the finished menu`,
    `${ms(shown2)}, ${percent(shown2, goal2)} (worst ${percent(worst2, goal2)})`, `${goal2} ms within 3%`, Math.abs(worst2 - goal2) <= goal2 * 0.03);
  const took2 = mean(at2.map((r) => r.took));
  add("main menu at step_delay 2, Enter to the program's wait for a key (it runs ahead of the paints by less than a frame)", `${ms(took2)}, ${percent(took2, goal2)}`, "-");
  const cpu2 = mean(at2.map((r) => r.cpu));
  add("CPU, main menu appearing at step_delay 2", `${cpu2.toFixed(2)}%`, "under 5%", cpu2 < 5);

  // Waiting for a key at the main menu.
  const idle = short ? 1000 : 3000;
  before = await cpu();
  await page.waitForTimeout(idle);
  after = await cpu();
  const idleCpu = busy(before, after);
  add(`CPU while waiting for a key at the main menu (${idle / 1000} s; the cursor blinks)`, `${idleCpu.toFixed(2)}%`, "about 0 (under 0.5%)", idleCpu < 0.5);

  // A love reading: the calculation effect and its frames.
  await page.keyboard.press("Enter");
  await waitForText(page, "Neki Dan:");
  await page.waitForTimeout(100);
  await clearTrace();
  for (const letter of "Brenka") {
    await page.keyboard.press(letter);
    await page.waitForTimeout(50);
  }
  events = await trace();
  const echoes = events
    .filter((e) => e[1] === "key")
    .map((k) => paintAfter(events, k[0])[0] - k[0]);
  add(`a typed letter, the key to the paint of its echo (${echoes.length} letters)`,
    `${ms(echoes.reduce((a, b) => a + b, 0) / echoes.length)} (worst ${ms(Math.max(...echoes))})`, "-");
  await page.keyboard.type("\n7\npon\n");
  await waitForText(page, "Prijateljska Sudbinka");
  await page.waitForTimeout(100);
  await clearTrace();
  before = await cpu();
  await page.keyboard.press("Enter");
  // The reading waits for keys only after its stream has begun: the
  // first pause of the stream ends the measured part.
  await page.waitForFunction(
    () => {
      const t = window.sudbinkaTrace;
      const last = t.findLastIndex((e) => e[1] === "output");
      return last >= 0 && t.slice(last).filter((e) => e[1] === "present").length > 150;
    },
    null,
    { polling: 250, timeout: 60_000 },
  );
  after = await cpu();
  await waitForText(page, "Rezultat gatanja:");
  events = await trace();
  const outputs = events.filter((e) => e[1] === "output");
  const floodStart = outputs[0][0];
  const floodEnd = outputs[outputs.length - 1][0];
  const floodPaints = events.filter((e) => e[1] === "paint" && e[2] > 0 && e[0] >= floodStart && e[0] <= floodEnd).length;
  const floodTook = floodEnd - floodStart;
  const fps = ((floodPaints - 1) / floodTook) * 1000;
  add(`calculation effect: 50,000 characters in ${outputs.length} frames of the output speed`, `${ms(floodTook)} from its first frame to its last`, "about a second", floodTook > 900 && floodTook < 1100);
  add("calculation effect, frames painted a second", `${fps.toFixed(1)} (${floodPaints} paints)`, "30 or more", fps >= 29.5);
  add("CPU, love reading with the calculation effect", `${busy(before, after).toFixed(2)}%`, "under 5%", busy(before, after) < 5);
  await page.keyboard.press("Escape");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  await context.close();
} catch (e) {
  console.error(`bench: ${e.message}`);
  failed = true;
} finally {
  await session.stop();
}

const model = cpus()[0]?.model ?? "unknown";
console.log(`\nBrowser benchmark${short ? " (short)" : ""}: chromium ${process.env.CHROMIUM_VERSION ?? ""}on ${cpus().length} cores (${model})\n`);
console.log("| measure | measured | goal | met |");
console.log("|---|---|---|---|");
for (const r of rows) console.log(`| ${r.measure} | ${r.measured} | ${r.goal} | ${r.met} |`);
const missed = rows.filter((r) => r.met === "no");
if (failed) process.exit(1);
if (!short && missed.length > 0) {
  console.log(`\n${missed.length} goal(s) missed`);
  process.exit(1);
}
