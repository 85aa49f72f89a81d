// The browser benchmark: the built page served from 127.0.0.1, in each of
// the three engines (chromium, Firefox ESR, WebKitGTK; lib.mjs drives them),
// through a fixed session (the intro, the speed menu, the main menu at
// step_delay 30 and at 2, waits for a key, a love reading with its
// calculation effect, the intro's wait again on a return visit, and the
// same waits on bare canvases that turn one cell or just the intro's
// blinking cells, the least a blink costs the browser), then one table a
// engine of the figures against their goals.
//
//   node web/bench/bench.mjs [--short] [--engine=NAME ...] [SITE]
//
// Times come from the page's own trace (window.sudbinkaTrace, on
// performance.now()): when a key reached the page, when the device
// presented, when the program began to wait for a key, when the page painted.
// A screen appears when the page paints it (the browser shows the canvas on
// its next display frame, as for any page); the goals are judged there.
//
// CPU comes from /proc, as the machine's own scheduler counted it. The
// page's main thread is the first thread of the busiest of the browser's
// page processes (chromium's renderers, Firefox's tab processes, WebKit's
// web process), which is the page's own: the others hold blank pages. The
// whole browser is every process under the one the benchmark started,
// each thread's own count where all of a process's threads lived through
// the window, else the process's utime and stime, split into the page
// processes, the GPU process (Firefox's compositing threads where it has
// none), the browser's own pages (chromium's WebUI, Firefox's extensions)
// and the rest (the browser's first process, its network and utility
// processes). WebKit draws through Xvfb, which is counted beside it, not in
// it. A figure is a share of one core over the wall-clock time measured.
//
// Bytes are everything the page loaded, compressed as a static host would
// serve it (gzip -9, and brotli). --short is the quick run continuous
// integration makes: fewer repetitions, shorter waits, no settling, no
// thresholds.
import { gzipSync, brotliCompressSync, constants } from "node:zlib";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { cpus } from "node:os";
import { execFileSync } from "node:child_process";

import { engines, siteDir, start, waitForText } from "../test/browser/lib.mjs";

const args = process.argv.slice(2);
const short = args.includes("--short");
const site = args.find((a) => !a.startsWith("--"));
if (site) process.env.SUDBINKA_SITE = site;
const chosen = args.filter((a) => a.startsWith("--engine=")).map((a) => a.slice("--engine=".length));
for (const name of chosen) {
  if (!engines.includes(name)) throw new Error(`--engine=${name}: not one of ${engines.join(", ")}`);
}

const intro_pauses = 2650;
const menu_steps = 159;

const percent = (value, expected) => `${value >= expected ? "+" : ""}${(((value - expected) / expected) * 100).toFixed(2)}%`;
const ms = (v) => `${v.toFixed(1)} ms`;
const share = (v) => `${v.toFixed(2)}%`;

// --- CPU from /proc -----------------------------------------------------------

const ticks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;

// A process's CPU in milliseconds: all its threads, living and ended.
function processCpu(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return ((Number(f[11]) + Number(f[12])) * 1000) / ticks;
  } catch {
    return null;
  }
}

// A thread's CPU in milliseconds, to the nanosecond the scheduler counts.
function threadCpu(pid, tid) {
  try {
    return Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]) / 1e6;
  } catch {
    return null;
  }
}

// Each living thread's CPU in milliseconds, by thread id: a process's own
// figure to the nanosecond, where its ticks would count 10 ms at a time.
function threadsCpu(pid) {
  const threads = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return threads;
  }
  for (const tid of tasks) {
    const ms = threadCpu(pid, tid);
    if (ms !== null) threads.set(tid, ms);
  }
  return threads;
}

// What a process used between two of its samples: its threads' own
// counts, unless a thread ended meanwhile, whose time is then only in the
// process's ticks. The ticks are the process's total rounded once, so a
// thread that came and went between the samples shows as ticks beyond
// the threads' counts by more than that rounding.
function processCpuBetween(p, q) {
  if (!q) return p.total;
  const ticked = p.total - q.total;
  let precise = 0;
  for (const [tid, ms] of q.threads) {
    const now = p.threads.get(tid);
    if (now === undefined) return ticked;
    precise += now - ms;
  }
  for (const [tid, ms] of p.threads) if (!q.threads.has(tid)) precise += ms;
  return ticked - precise > (2 * 1000) / ticks ? ticked : precise;
}

// Firefox composites in its first process when it has no GPU process, on
// threads of these names: counted as its GPU work.
const compositing = /^(Compositor|Renderer|SwComposite|WRRende|WRScene|Softwar)/;

function compositingCpu(pid) {
  let sum = 0;
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return 0;
  }
  for (const tid of tasks) {
    try {
      if (compositing.test(readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8"))) sum += threadCpu(pid, tid) ?? 0;
    } catch {
      // the thread has ended
    }
  }
  return sum;
}

// What every process of the session has used so far.
function cpuNow(session) {
  const processes = session.processes().map((p) => ({
    ...p,
    total: processCpu(p.pid),
    threads: threadsCpu(p.pid),
    main: p.role === "renderer" ? threadCpu(p.pid, p.pid) : 0,
    compositing: session.engine === "firefox" && p.role === "browser" ? compositingCpu(p.pid) : 0,
  }));
  return { at: performance.now(), processes };
}

// Shares of a core between two samples: the page's main thread, and the
// whole browser split by what its processes do. A process started between
// the two counts from zero; one that ended is lost (none does while the
// page waits).
function cpuBetween(a, b) {
  const wall = b.at - a.at;
  const before = new Map(a.processes.map((p) => [p.pid, p]));
  const by = { renderer: 0, ui: 0, gpu: 0, browser: 0, other: 0, display: 0, driver: 0 };
  let main = 0;
  for (const p of b.processes) {
    if (p.total === null) continue;
    const q = before.get(p.pid);
    const composited = p.compositing - (q?.compositing ?? 0);
    by[p.role] += processCpuBetween(p, q) - composited;
    by.gpu += composited;
    if (p.role === "renderer" && p.main !== null) main = Math.max(main, p.main - (q?.main ?? 0));
  }
  const pc = (v) => (v / wall) * 100;
  const whole = by.renderer + by.ui + by.gpu + by.browser + by.other;
  return {
    main: pc(main),
    task: a.task === undefined ? null : pc(b.task - a.task),
    whole: pc(whole),
    renderer: pc(by.renderer),
    ui: pc(by.ui),
    gpu: pc(by.gpu),
    rest: pc(by.browser + by.other),
    display: pc(by.display),
    wall,
  };
}

// The whole browser's share, process by process.
const split = (cpu) =>
  `page processes ${share(cpu.renderer)}, GPU ${share(cpu.gpu)}, the browser's own pages ${share(cpu.ui)}, the rest ${share(cpu.rest)}` +
  (cpu.display > 0 ? `; Xvfb beside it ${share(cpu.display)}` : "");

// --- one engine's session ---------------------------------------------------

async function bench(name) {
  const rows = [];
  const add = (measure, measured, goal, met) =>
    rows.push({ measure, measured, goal, met: met === undefined ? "-" : met ? "yes" : "no" });
  const session = await start(name);
  let failed = null;
  let settled = 0;
  try {
    // A browser does work of its own for a minute or so after it starts
    // (chromium readies its own pages, Firefox its extensions and
    // telemetry), which would blur what the page costs: the full run lets
    // it settle first, until five seconds in a row have cost it under half
    // a percent of a core, a minute after its start at the earliest.
    // WebKit's MiniBrowser starts only with its page.
    if (!short && name !== "webkit") {
      const began = performance.now();
      for (;;) {
        const a = cpuNow(session);
        await new Promise((done) => setTimeout(done, 5000));
        const quiet = cpuBetween(a, cpuNow(session)).whole < 0.5;
        settled = (performance.now() - began) / 1000;
        if ((quiet && settled >= 60) || settled >= 150) break;
      }
    }
    const [vw, vh] = (process.env.BENCH_VIEWPORT ?? "1600x900").split("x").map(Number);
    const page = await session.open({ width: vw, height: vh, prelude: "window.sudbinkaTrace = [];" });
    // Chromium also counts its renderer's tasks itself (TaskDuration of the
    // DevTools performance metrics), the figure this benchmark once judged.
    let cdp = null;
    if (name === "chromium") {
      cdp = await page.native.createCDPSession();
      await cdp.send("Performance.enable");
    }
    const sample = async () => {
      const s = cpuNow(session);
      if (cdp) s.task = (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value * 1000;
      return s;
    };
    const mainShare = (cpu) => share(cpu.main) + (cpu.task !== null ? ` (chromium's task time ${share(cpu.task)})` : "");
    // A wait's CPU: the full run takes five windows of `ms` and keeps the
    // one of the median whole-browser figure (the browser's own work, a
    // timer of its own or a cache write, comes in bursts that one window
    // may catch and the next not), naming them all.
    const windows = short ? 1 : 5;
    const waitCpu = async (ms) => {
      const runs = [];
      for (let i = 0; i < windows; ++i) {
        const a = await sample();
        await page.sleep(ms);
        runs.push(cpuBetween(a, await sample()));
      }
      const sorted = [...runs].sort((x, y) => x.whole - y.whole);
      const median = sorted[(sorted.length - 1) >> 1];
      median.windows = runs.length > 1 ? ` (median of ${runs.map((r) => share(r.whole)).join(", ")})` : "";
      return median;
    };
    const trace = () => page.evaluate(() => window.sudbinkaTrace.slice());
    const clearTrace = () => page.evaluate(() => (window.sudbinkaTrace.length = 0));
    // Waits for the program to wait for a key again, looking at the trace
    // four times a second: reading the whole screen through the test hook
    // while the program animates would cost the main thread more than the
    // program does.
    const untilKeyWait = (count = 1) =>
      page.waitFor((count) => window.sudbinkaTrace.filter((e) => e[1] === "wait-key").length >= count, count, {
        polling: 250,
        what: "the program's wait for a key",
      });
    // The first wait for a key, or paint that paints something, after the
    // event `after` in the trace's order: a browser whose clock counts whole
    // milliseconds gives neighbouring events the same time.
    const keyWaitAfter = (events, after) => events.find((e, i) => i > events.indexOf(after) && e[1] === "wait-key");
    const paintAfter = (events, after) => events.find((e, i) => i > events.indexOf(after) && e[1] === "paint" && e[2] > 0);

    // Opening the page: the first frame, and the intro from its first
    // present to its wait for a key. The intro's CPU counts from the moment
    // the page is open (its load event), once the module is compiled.
    let before = await sample();
    await untilKeyWait();
    let after = await sample();
    await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
    let events = await trace();
    const firstPaint = events.find((e) => e[1] === "first-paint");
    add("first frame after the page is opened (performance.now at the first paint)", ms(firstPaint[0]), "under 300 ms", firstPaint[0] < 300);
    const introStart = events.find((e) => e[1] === "present" && e[2] > 0);
    const introEnd = keyWaitAfter(events, introStart);
    const intro = introEnd[0] - introStart[0];
    const introShown = paintAfter(events, introEnd)[0] - paintAfter(events, introStart)[0];
    add("intro, first paint to the paint of its last text", `${ms(introShown)}, ${percent(introShown, intro_pauses)}`, `${intro_pauses} ms within 2%`, Math.abs(introShown - intro_pauses) <= intro_pauses * 0.02);
    add("intro, the program's first present to its wait for a key", `${ms(intro)}, ${percent(intro, intro_pauses)}`, "-");
    let cpu = cpuBetween(before, after);
    add("CPU of the page's main thread, intro (from the page's load event)", mainShare(cpu), "under 5%", cpu.main < 5);

    // Waiting on the intro's last screen, whose name blinks. The first
    // visit's own work comes first: the service worker installs once the
    // page has loaded and fills its cache, which the browser writes out in
    // the seconds after; that is the visit's cost, not the wait's.
    const workerReady = await page.evaluate(() =>
      navigator.serviceWorker
        ? Promise.race([navigator.serviceWorker.ready.then(() => true), new Promise((done) => setTimeout(() => done(false), 30_000))])
        : true,
    );
    await page.sleep(short ? 500 : 3000);
    const idleIntro = short ? 2000 : 10_000;
    cpu = await waitCpu(idleIntro);
    const introIdle = cpu;
    add(`CPU of the page's main thread, waiting for a key on the intro's last screen (${idleIntro / 1000} s; the name and the cursor blink)`, mainShare(cpu), "under 0.5%", cpu.main < 0.5);
    const unready = workerReady ? "" : " (its service worker was still not ready after 30 s)";
    add(`CPU of the whole browser, the same wait${unready}: ${split(cpu)}`, share(cpu.whole) + cpu.windows, "at most 1%", cpu.whole <= 1);

    // Bytes: everything the page loaded.
    const files = [
      "/",
      ...new Set(
        await page.evaluate(() =>
          performance.getEntriesByType("resource").map((e) => new URL(e.name, location.href)).filter((u) => u.origin === location.origin).map((u) => u.pathname),
        ),
      ),
    ].filter((p, i, all) => all.indexOf(p) === i && p !== "/index.html");
    let raw = 0;
    let gzip = 0;
    let brotli = 0;
    for (const path of files) {
      const body = readFileSync(join(siteDir(), path === "/" ? "index.html" : path));
      raw += body.length;
      gzip += gzipSync(body, { level: 9 }).length;
      brotli += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    }
    add(`bytes the page loads (${files.length} files: ${files.map((p) => p.replace(/^\//, "") || "index.html").join(", ")})`,
      `${(gzip / 1024).toFixed(1)} KiB gzip, ${(brotli / 1024).toFixed(1)} KiB brotli (${(raw / 1024).toFixed(1)} KiB raw)`,
      "under 200 KB compressed", gzip < 200_000);

    // A main menu paced at `delay`: from the Enter that leaves the speed
    // menu to the main menu's wait for a key.
    async function mainMenu(moves) {
      await clearTrace();
      for (const key of moves) await page.press(key);
      await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
      await page.sleep(100);
      await clearTrace();
      const a = await sample();
      await page.press("Enter");
      await untilKeyWait();
      const b = await sample();
      await waitForText(page, "IZLAZAK IZ SUDBINKE");
      const ev = await trace();
      const key = ev.find((e) => e[1] === "key" && e[2] === "Enter");
      const wait = keyWaitAfter(ev, key);
      await page.sleep(50);
      const later = await trace();
      const shown = paintAfter(later, later[ev.indexOf(wait)]);
      return { took: wait[0] - key[0], shown: shown[0] - key[0], cpu: cpuBetween(a, b) };
    }

    // Speed menu from the intro: the last item is 30 ms a step.
    const at30 = await mainMenu([" ", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown"]);
    const goal30 = menu_steps * 30;
    add(`main menu appears, step_delay 30 (${menu_steps} paced steps): Enter to the paint of the finished menu`,
      `${ms(at30.shown)}, ${percent(at30.shown, goal30)}`, `${goal30} ms within 1%`, Math.abs(at30.shown - goal30) <= goal30 * 0.01);
    add("main menu at step_delay 30, Enter to the program's wait for a key", `${ms(at30.took)}, ${percent(at30.took, goal30)}`, "-");
    add("CPU of the page's main thread, main menu appearing at step_delay 30", mainShare(at30.cpu), "under 5%", at30.cpu.main < 5);

    // Alt+R from the main menu, the first item: 2 ms a step.
    const runs = short ? 1 : 6;
    const at2 = [];
    for (let i = 0; i < runs; ++i) {
      at2.push(await mainMenu(["Alt+r", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp"]));
    }
    const goal2 = menu_steps * 2;
    const mean = (xs) => xs.reduce((s, x) => s + x, 0) / xs.length;
    const shown2 = mean(at2.map((r) => r.shown));
    const worst2 = at2.map((r) => r.shown).reduce((w, v) => (Math.abs(v - goal2) > Math.abs(w - goal2) ? v : w));
    add(`main menu appears, step_delay 2 (${menu_steps} steps, ${runs} run${runs > 1 ? "s" : ""}): Enter to the paint of the finished menu`,
      `${ms(shown2)}, ${percent(shown2, goal2)} (worst ${percent(worst2, goal2)})`, `${goal2} ms within 3%`, Math.abs(worst2 - goal2) <= goal2 * 0.03);
    const took2 = mean(at2.map((r) => r.took));
    add("main menu at step_delay 2, Enter to the program's wait for a key (it runs ahead of the paints by less than a frame)", `${ms(took2)}, ${percent(took2, goal2)}`, "-");
    const cpu2 = { main: mean(at2.map((r) => r.cpu.main)), task: cdp ? mean(at2.map((r) => r.cpu.task)) : null };
    add("CPU of the page's main thread, main menu appearing at step_delay 2", mainShare(cpu2), "under 5%", cpu2.main < 5);

    // Waiting for a key at the main menu: the figure a laptop's battery
    // sees is the whole browser's.
    const idle = short ? 2000 : 10_000;
    cpu = await waitCpu(idle);
    const menuIdle = cpu;
    add(`CPU of the page's main thread, waiting for a key at the main menu (${idle / 1000} s; the cursor blinks)`, mainShare(cpu), "under 0.5%", cpu.main < 0.5);
    add(`CPU of the whole browser, the same wait: ${split(cpu)}`, share(cpu.whole) + cpu.windows, "at most 1%", cpu.whole <= 1);

    // A love reading: the calculation effect and its frames.
    await page.press("Enter");
    await waitForText(page, "Neki Dan:");
    await page.sleep(100);
    await clearTrace();
    for (const letter of "Brenka") {
      await page.press(letter);
      await page.sleep(50);
    }
    events = await trace();
    const echoes = events
      .map((e, i) => [e, i])
      .filter(([e]) => e[1] === "key")
      .map(([k, i]) => events.find((e, j) => j > i && e[1] === "paint" && e[2] > 0)[0] - k[0]);
    add(`a typed letter, the key to the paint of its echo (${echoes.length} letters)`,
      `${ms(echoes.reduce((a, b) => a + b, 0) / echoes.length)} (worst ${ms(Math.max(...echoes))})`, "-");
    await page.type("\n7\npon\n");
    await waitForText(page, "Prijateljska Sudbinka");
    await page.sleep(100);
    await clearTrace();
    before = await sample();
    await page.press("Enter");
    // The reading waits for keys only after its stream has begun: the
    // first pause of the stream ends the measured part.
    await page.waitFor(
      () => {
        const t = window.sudbinkaTrace;
        const last = t.findLastIndex((e) => e[1] === "output");
        return last >= 0 && t.slice(last).filter((e) => e[1] === "present").length > 150;
      },
      null,
      { polling: 250, what: "the reading's stream" },
    );
    after = await sample();
    await waitForText(page, "Rezultat gatanja:");
    events = await trace();
    const outputs = events.filter((e) => e[1] === "output");
    const floodStart = outputs[0][0];
    const floodEnd = outputs[outputs.length - 1][0];
    const floodTook = floodEnd - floodStart;
    // The paints that show the effect: from the first after its first frame
    // to the one that shows its last, which comes as the program wakes
    // after that frame when the frame's end and the paint fall together.
    const lastShown = paintAfter(events, outputs[outputs.length - 1]);
    const shownPaints = events.filter((e) => e[1] === "paint" && e[2] > 0 && e[0] >= floodStart && e[0] <= lastShown[0]);
    const floodPaints = shownPaints.length;
    const fps = ((floodPaints - 1) / (shownPaints[floodPaints - 1][0] - shownPaints[0][0])) * 1000;
    add(`calculation effect: 50,000 characters in ${outputs.length} frames of the output speed`, `${ms(floodTook)} from its first frame to its last`, "about a second", floodTook > 900 && floodTook < 1100);
    add("calculation effect, frames painted a second", `${fps.toFixed(1)} (${floodPaints} paints)`, "30 or more", fps >= 29.5);
    cpu = cpuBetween(before, after);
    add("CPU of the page's main thread, love reading with the calculation effect", mainShare(cpu), "under 5%", cpu.main < 5);
    await page.press("Escape");
    await waitForText(page, "IZLAZAK IZ SUDBINKE");

    // The intro's wait once more, on a return visit: the page loaded again
    // (from its service worker's cache), with nothing of the first visit's
    // own work left to fall in its windows: the worker's install, the cache
    // the browser writes out after it, the browser's own pages readying
    // themselves in its first minutes.
    await page.evaluate(() => setTimeout(() => location.reload()));
    for (let tries = 1; ; ++tries) {
      await page.sleep(500);
      try {
        await untilKeyWait();
        break;
      } catch (e) {
        if (tries === 5) throw e; // else the reload took the page from under the look
      }
    }
    await page.sleep(short ? 500 : 3000);
    const returnIntro = await waitCpu(idleIntro);
    add(`CPU of the whole browser, waiting for a key on the intro's last screen again, the page reloaded (${idleIntro / 1000} s): ${split(returnIntro)}`, share(returnIntro.whole) + returnIntro.windows, "at most 1%", returnIntro.whole <= 1);

    // The browser's own floor: the same browser with the page gone to a
    // blank one, the same wait; then the least a blink can cost it, a
    // blank page whose canvas of the screen's size and kind turns one cell
    // at each turn of the phase, four times a second; and such a canvas
    // turning just the cells that blink at the intro's wait (the name's 16
    // on row 10 and the cursor's at the bottom right), which is what that
    // blink costs the browser with nothing of the page around it.
    const screenBox = await page.box("#screen");
    await page.evaluate(() => setTimeout(() => (location.href = "about:blank")));
    await page.sleep(1000);
    cpu = await waitCpu(idle);
    add(`CPU of the whole browser on a blank page instead (${idle / 1000} s): ${split(cpu)}`, share(cpu.whole) + cpu.windows, "-");
    const bareCanvas = async (cells) => {
      await page.evaluate(
        ({ box, cells }) => {
          // A document written anew keeps its window's timers: the last
          // canvas's turns stop here.
          clearTimeout(window.benchTurn);
          document.open();
          document.write(
            `<body style="margin:0;background:#000"><canvas width="720" height="400" style="position:absolute;left:${box.x}px;top:${box.y}px;` +
              `width:${box.width}px;height:${box.height}px;image-rendering:pixelated"></canvas></body>`,
          );
          document.close();
          const canvas = document.querySelector("canvas");
          const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
          context.fillStyle = "#0000aa";
          context.fillRect(0, 0, 720, 400);
          const turn = () => {
            const now = performance.now();
            context.fillStyle = Math.floor(now / 250) % 2 === 0 ? "#aaaaaa" : "#0000aa";
            for (const [column, row, count] of cells) context.fillRect(column * 9, row * 16, count * 9, 16);
            window.benchTurn = setTimeout(turn, (Math.floor(now / 250) + 1) * 250 - now + 1);
          };
          turn();
        },
        { box: screenBox, cells },
      );
      await page.sleep(1000);
      return waitCpu(idle);
    };
    const oneCell = await bareCanvas([[79, 24, 1]]);
    add(`CPU of the whole browser on a page that only turns one cell of such a canvas four times a second (${idle / 1000} s): ${split(oneCell)}`, share(oneCell.whole) + oneCell.windows, "-");
    const introCells = await bareCanvas([[24, 9, 16], [79, 24, 1]]);
    add(`CPU of the whole browser on a page that turns the intro's blinking cells (the name and the cursor) of such a canvas four times a second (${idle / 1000} s): ${split(introCells)}`, share(introCells.whole) + introCells.windows, "-");
    const times = (a, b) => `${(a / b).toFixed(2)}x`;
    // The goal is the wait's own cost, so the intro's is judged on the
    // return visit; the first visit's is shown beside it.
    add("the whole browser at the intro's wait of the return visit, against the page turning one cell", times(returnIntro.whole, oneCell.whole), "at most 1.2x", returnIntro.whole <= oneCell.whole * 1.2);
    add("the whole browser at the main menu's wait, against the page turning one cell", times(menuIdle.whole, oneCell.whole), "at most 1.2x", menuIdle.whole <= oneCell.whole * 1.2);
    add("the whole browser at the intro's wait of the first visit, against the page turning one cell", times(introIdle.whole, oneCell.whole), "-");
    add("the whole browser at the intro's wait of the return visit, against the bare canvas turning the same cells", times(returnIntro.whole, introCells.whole), "-");
    await page.close();
  } catch (e) {
    failed = e;
  } finally {
    await session.stop();
  }
  return { name, version: session.version, rows, failed, settled };
}

// --- all of them ------------------------------------------------------------

const model = cpus()[0]?.model ?? "unknown";
let status = 0;
for (const name of chosen.length > 0 ? chosen : engines) {
  const started = performance.now();
  const run = () => bench(name).catch((e) => ({ name, version: "", rows: [], failed: e }));
  let result = await run();
  if (result.failed) {
    // Once more, saying so: a session that broke off (a driver that lost its
    // browser on a busy machine) says nothing of the page until it does so
    // twice.
    console.error(`bench (${name}): broke off, run again: ${result.failed.stack || result.failed}`);
    result = await run();
  }
  const took = ((performance.now() - started) / 1000).toFixed(0);
  const settled = result.settled ? `, ${result.settled.toFixed(0)} s of it letting the browser settle` : "";
  console.log(`\nBrowser benchmark${short ? " (short)" : ""}: ${result.version || name}, ${name === "webkit" ? "MiniBrowser under Xvfb" : "headless"}, on ${cpus().length} cores (${model}); ${took} s${settled}\n`);
  console.log("| measure | measured | goal | met |");
  console.log("|---|---|---|---|");
  for (const r of result.rows) console.log(`| ${r.measure} | ${r.measured} | ${r.goal} | ${r.met} |`);
  if (result.failed) {
    console.error(`bench (${name}): ${result.failed.stack || result.failed.message || result.failed}`);
    status = 1;
  }
  const missed = result.rows.filter((r) => r.met === "no");
  if (!short && missed.length > 0) {
    console.log(`\n${name}: ${missed.length} goal(s) missed`);
    status = 1;
  }
}
process.exit(status);
