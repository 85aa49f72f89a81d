// The page in a real browser, in the engine SUDBINKA_ENGINE names (lib.mjs),
// served from 127.0.0.1: the whole program with a desktop keyboard, the
// pixels of the screen against the VGA colours and the font, the blink's
// rate on the screen, the main menu's pacing timed at its paints, axe-core's
// checks on the screens a visitor stops at, which keys the page keeps from
// the browser, and the program on a phone with its row of keys and its own
// keyboard. Every step waits for what it expects on the screen, read back
// through the page's hook.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { cellAt, decodePng, find, readScreen, siteDir, start, waitForGone, waitForText } from "./lib.mjs";

// The 16 VGA colours, PC order.
const vga = [
  "000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
  "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff",
];
const colour = { black: 0, blue: 1, green: 2, red: 4, light_grey: 7, white: 15 };
const font = () => new Uint16Array(readFileSync(join(siteDir(), "font", "vga9x16.bin")).buffer.slice(0));

// The main menu's paced steps: its panels' growth and its rule line.
const menuSteps = 159;

let session;
before(async () => {
  session = await start();
});
after(async () => {
  await session?.stop();
});

// The screenshot's colour at the centre of VGA pixel (px, py) of cell (x, y).
function colourAt(image, geometry, x, y, px, py) {
  const { box, ratio } = geometry;
  const scale = (box.width * ratio) / 720;
  const sx = Math.floor(box.x * ratio + ((x - 1) * 9 + px + 0.5) * scale);
  const sy = Math.floor(box.y * ratio + ((y - 1) * 16 + py + 0.5) * scale);
  const i = (sy * image.width + sx) * 4;
  const hex = (v) => v.toString(16).padStart(2, "0");
  return hex(image.data[i]) + hex(image.data[i + 1]) + hex(image.data[i + 2]);
}

// Where the screen stands in the screenshot: its box in CSS pixels and the
// device pixels a CSS pixel takes.
async function geometry(page, image) {
  const box = await page.box("#screen");
  const width = await page.evaluate(() => window.innerWidth);
  return { box, ratio: image.width / width };
}

// Compares the screenshot with the font and the palette at the given cells
// (1-based column and row): every pixel of each cell must be its glyph's
// bit in the cell's foreground colour, else its background colour. The
// cells must be still (the program waits for a key), not blinking and not
// under the cursor.
async function checkPixels(page, cells) {
  const glyphs = font();
  const screen = await readScreen(page);
  const image = await page.pixels();
  const where = await geometry(page, image);
  const mismatches = [];
  for (const { x, y } of cells) {
    const c = cellAt(screen, x, y);
    assert.equal(c.blink, 0, `cell (${x}, ${y}) blinks`);
    assert.notDeepEqual([x, y], screen.cursor, `cell (${x}, ${y}) has the cursor`);
    for (let py = 0; py < 16; ++py) {
      for (let px = 0; px < 9; ++px) {
        const got = colourAt(image, where, x, y, px, py);
        const want = (glyphs[c.code * 16 + py] >> px) & 1 ? vga[c.fg] : vga[c.bg];
        if (got !== want) mismatches.push(`(${x}, ${y}) pixel ${px},${py}: ${got}, not ${want}`);
      }
    }
  }
  assert.deepEqual(mismatches.slice(0, 10), [], `${mismatches.length} pixels differ`);
}

// Screenshots a lit pixel of cell (x, y) until it has turned between its
// two colours three times, and checks that it blinks at the PC's rate: each
// phase seen whole lasts about a quarter second, at most 300 ms plus what
// the screenshots themselves blur (twice the longest step between two of
// them, which must be short enough to tell a quarter second from a second).
// Pixel (px, py) of cell (x, y) as the page's canvas holds it, read inside
// the page every 10 ms for 3 s.
async function sampleCanvas(page, x, y, px, py) {
  return page.evaluate(async ([x, y, px, py]) => {
    const canvas = document.getElementById("screen");
    const scale = canvas.width / 720;
    const g = canvas.getContext("2d");
    const sx = Math.floor(((x - 1) * 9 + px + 0.5) * scale);
    const sy = Math.floor(((y - 1) * 16 + py + 0.5) * scale);
    const hex = (v) => v.toString(16).padStart(2, "0");
    const out = [];
    const began = performance.now();
    while (performance.now() - began < 3000) {
      const d = g.getImageData(sx, sy, 1, 1).data;
      out.push({ at: performance.now(), colour: hex(d[0]) + hex(d[1]) + hex(d[2]) });
      await new Promise((done) => setTimeout(done, 10));
    }
    return out;
  }, [x, y, px, py]);
}

async function checkBlinks(page, x, y, fg, bg) {
  const glyphs = font();
  const code = cellAt(await readScreen(page), x, y).code;
  let lit = null;
  for (let py = 0; py < 16 && !lit; ++py) {
    for (let px = 0; px < 9 && !lit; ++px) if ((glyphs[code * 16 + py] >> px) & 1) lit = [px, py];
  }
  assert.ok(lit, `cell (${x}, ${y}) has no lit pixel`);

  // A busy machine can make the screenshots come too slowly to tell a
  // quarter second from a second; such a sampling shows nothing either way,
  // so it is made again, three times at most.
  let samples, step;
  for (let attempt = 1; ; ++attempt) {
    // Screenshots of the screen alone, decoded after, so that they come
    // quickly.
    const shots = [];
    const began = performance.now();
    while (performance.now() - began < 3000) {
      const asked = performance.now();
      const png = await page.screenshot("#screen");
      shots.push({ at: (asked + performance.now()) / 2, png });
    }
    const first = decodePng(shots[0].png);
    const { width } = await page.box("#screen");
    const where = { box: { x: 0, y: 0, width }, ratio: first.width / width };
    const all = shots.map(({ at, png }) => ({ at, colour: colourAt(decodePng(png), where, x, y, ...lit) }));
    // A screenshot may show the frame before the one the screen's model has
    // just reached (WebKit's can): the samples start at the first that shows
    // one of the cell's colours, within half a second.
    const colours = [vga[fg], vga[bg]];
    const from = all.findIndex((s) => colours.includes(s.colour));
    assert.ok(from >= 0 && all[from].at - all[0].at < 500, `cell (${x}, ${y}) does not show its colours: ${all.slice(0, 5).map((s) => s.colour)}`);
    samples = all.slice(from);

    const seen = [...new Set(samples.map((s) => s.colour))].sort();
    assert.deepEqual(seen, [...colours].sort(), `cell (${x}, ${y}) does not blink between its colours`);
    step = Math.max(...samples.slice(1).map((s, i) => s.at - samples[i].at));
    if (step < 175 || attempt === 3) break;
  }
  if (step >= 175) {
    // The engine's screenshots stay too slow here to tell a quarter second
    // from a second (WebKit on a busy two-core machine): the canvas the page
    // paints the blink on is read inside the page instead, every 10 ms.
    samples = await sampleCanvas(page, x, y, ...lit);
    const seen = [...new Set(samples.map((s) => s.colour))].sort();
    assert.deepEqual(seen, [vga[fg], vga[bg]].sort(), `cell (${x}, ${y}) does not blink between its colours on the canvas`);
    step = Math.max(...samples.slice(1).map((s, i) => s.at - samples[i].at));
  }
  assert.ok(step < 175, `screenshots came ${step.toFixed(0)} ms apart: too slowly to time the blink`);
  // Runs of one colour; the first and the last are cut by the sampling.
  const starts = samples.filter((s, i) => i === 0 || s.colour !== samples[i - 1].colour).map((s) => s.at);
  const phases = starts.slice(1, -1).map((at, i) => starts[i + 2] - at);
  assert.ok(phases.length >= 2, `cell (${x}, ${y}) turned only ${starts.length - 1} times in 3 s`);
  const longest = Math.max(...phases);
  assert.ok(longest <= 300 + 2 * step,
    `a blink phase of cell (${x}, ${y}) lasted ${longest.toFixed(0)} ms (screenshots ${step.toFixed(0)} ms apart): not a quarter second`);
}

// Cells of `text` on the screen, for the pixel check.
function cellsOf(screen, text) {
  const at = find(screen, text);
  assert.ok(at, `"${text}" is not on the screen`);
  return [...text].map((_, i) => ({ x: at.x + i, y: at.y }));
}

// axe-core finds nothing to fault on the page as it stands.
async function checkAxe(page, where) {
  const violations = await page.axe();
  assert.deepEqual(violations, [], `axe-core on ${where}`);
}

// The time from the key `key` to the paint of the screen the program then
// waits on, from the page's trace (in its order: a browser may give two
// events the same time).
function keyToWaitingPaint(trace, key) {
  const pressed = trace.findLastIndex((e) => e[1] === "key" && e[2] === key);
  assert.ok(pressed >= 0, `no ${key} in the page's trace`);
  const waits = trace.findIndex((e, i) => i > pressed && e[1] === "wait-key");
  assert.ok(waits >= 0, "the program does not wait for a key after it");
  const painted = trace.find((e, i) => i > waits && e[1] === "paint" && e[2] > 0);
  assert.ok(painted, "no paint after the program waits");
  return painted[0] - trace[pressed][0];
}

test("the whole program with a keyboard, from the intro to the credits and again", async (t) => {
  const page = await session.open({ width: 1600, height: 900, prelude: "window.sudbinkaTrace = [];" });
  t.after(() => page.close());

  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  let screen = await readScreen(page);
  assert.ok(find(screen, "| S U D B I N K A  V 1.1b    |"), "the name box");
  assert.ok(find(screen, "| By: GrUmBaLo      (C) 1997.|"), "the credits in the box");
  const name = find(screen, "S U D B I N K A  V");
  const nameCell = cellAt(screen, name.x, name.y);
  assert.equal(nameCell.blink, 1, "the name blinks");
  await checkBlinks(page, name.x, name.y, nameCell.fg, nameCell.bg);
  assert.deepEqual(screen.cursor, [80, 25], "the intro waits with the cursor in the last cell");
  assert.ok(screen.firstPaint > 0, "the page has painted");
  await checkPixels(page, [
    ...cellsOf(screen, "By: GrUmBaLo"),
    ...cellsOf(screen, "(C) 1997."),
    { x: 1, y: 1 },
    { x: 40, y: 3 },
  ]);
  await checkAxe(page, "the intro");

  await page.press(" ");
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  // The first speed: 2 ms a step. The finished main menu is painted no
  // sooner than its steps' chained deadlines allow, 318 ms after the key
  // (less a millisecond a browser's timer may fire early); pauses timed
  // from their own start would let the program run ahead of them between
  // paints and show it in a few tens of milliseconds. The upper bound only
  // catches a pacing gone wholly wrong.
  await page.press("Enter");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  await page.waitFor(() => window.sudbinkaTrace.some((e) => e[1] === "wait-key"), null, { what: "the main menu's wait" });
  await page.sleep(100);
  const paced = keyToWaitingPaint(await page.evaluate(() => window.sudbinkaTrace), "Enter");
  const chained = menuSteps * 2;
  assert.ok(paced >= chained - 2 && paced <= 2 * chained + 100,
    `the main menu at 2 ms a step was painted ${paced.toFixed(1)} ms after the key, not ${chained} ms`);

  screen = await readScreen(page);
  const start = find(screen, "START SUDBINKE");
  assert.equal(cellAt(screen, start.x, start.y).bg, colour.light_grey, "the highlight");
  assert.equal(cellAt(screen, start.x, start.y + 3).bg, colour.red, "the panel");
  await checkPixels(page, [...cellsOf(screen, "GLAVNI MENI"), ...cellsOf(screen, "START SUDBINKE")]);
  await checkAxe(page, "the main menu");

  // The details form, with a Croatian letter typed as its bare letter: the
  // cell the cursor stands on gets a d and the cursor moves one on.
  await page.press("Enter");
  await waitForText(page, "Neki Dan:");
  await checkAxe(page, "the details form");
  await page.type("Brenka\n7\npo");
  await page.waitFor(() => {
    const s = window.sudbinkaScreen();
    return s.cursor[0] === 38 && s.cursor[1] === 18;
  }, null, { what: "the cursor after \"po\" in the day's bar" });
  screen = await readScreen(page);
  const [cx, cy] = screen.cursor;
  assert.equal(cellAt(screen, cx, cy).code, " ".charCodeAt(0), "the cell after \"po\" is blank");
  await page.evaluate(() => {
    const target = document.activeElement ?? window;
    target.dispatchEvent(new KeyboardEvent("keydown", { key: "\u0111", code: "BracketRight", cancelable: true, bubbles: true }));
  });
  await page.waitFor(({ cx, cy }) => {
    const s = window.sudbinkaScreen();
    return s.codes[(cy - 1) * 80 + cx - 1] === "d".charCodeAt(0) && s.cursor[0] === cx + 1;
  }, { cx, cy }, { what: "the typed \u0111 as a d with the cursor after it" });

  await page.press("Enter");
  await waitForText(page, "Prijateljska Sudbinka");
  await page.press("@");
  await page.press("Enter");
  await waitForText(page, "MOLIM SACEKAJTE... IZRACUNAVAM...");
  await waitForText(page, "Brenka ce prohodati s tobom 01.01.2000 !!!");
  screen = await readScreen(page);
  const prophecy = find(screen, "Brenka ce prohodati");
  assert.deepEqual(cellAt(screen, prophecy.x, prophecy.y), {
    code: "B".charCodeAt(0),
    fg: colour.black,
    bg: colour.green,
    blink: 1,
  });
  // The stream runs on (short pauses): the page blinks the bar itself.
  await checkBlinks(page, prophecy.x, prophecy.y, colour.black, colour.green);
  await page.press("Escape");
  await waitForGone(page, "REZULTATI IZRACUNAVANJA:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  // The history pager to its closing page.
  await page.press("ArrowDown");
  await page.press("Enter");
  await waitForText(page, "POVIJEST SUDBINKE:");
  await waitForText(page, "ESC - PREKID                                       ENTER - IDUCA STRANICA");
  await page.press("Enter");
  await waitForText(page, "@-MAIL ME ON: grumbalo@example.com");
  await page.press("Enter");
  await waitForGone(page, "POVIJEST SUDBINKE:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  // Out through the credits, which stay, with the offer to start again.
  for (let i = 0; i < 3; ++i) await page.press("ArrowDown");
  await page.press("Enter");
  await waitForText(page, "BY: GrUmBaLo");
  await page.waitFor(() => !document.getElementById("again").hidden, null, { what: "the offer to start again" });
  screen = await readScreen(page);
  assert.ok(find(screen, "-----+---+--+-+| S U D B I N K A |+-+--+---+-----"), "the credits box");
  assert.ok(find(screen, "| Version: 1.1 b  |"), "the version");
  await checkPixels(page, cellsOf(screen, "| Version: 1.1 b  |"));
  await checkAxe(page, "the credits");

  await page.press("x");
  await page.waitFor(() => document.getElementById("again").hidden, null, { what: "the offer gone" });
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  assert.deepEqual(await page.errors(), []);
});

test("the page keeps every key from the browser but the browser's own few", async (t) => {
  const page = await session.open();
  t.after(() => page.close());
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  const cases = [
    [{ key: "ArrowUp", code: "ArrowUp" }, true],
    [{ key: "ArrowDown", code: "ArrowDown" }, true],
    [{ key: "Enter", code: "Enter" }, true],
    [{ key: "Escape", code: "Escape" }, true],
    [{ key: "Backspace", code: "Backspace" }, true],
    [{ key: " ", code: "Space" }, true],
    [{ key: "s", code: "KeyS", ctrlKey: true }, true],
    [{ key: "r", code: "KeyR", altKey: true }, true],
    [{ key: "F6", code: "F6" }, true],
    [{ key: "a", code: "KeyA", ctrlKey: true }, true],
    [{ key: "c", code: "KeyC", ctrlKey: true }, true],
    [{ key: "d", code: "KeyD", altKey: true }, true],
    [{ key: "F5", code: "F5" }, false],
    [{ key: "F11", code: "F11" }, false],
    [{ key: "F12", code: "F12" }, false],
    [{ key: "w", code: "KeyW", ctrlKey: true }, false],
    [{ key: "T", code: "KeyT", ctrlKey: true, shiftKey: true }, false],
    [{ key: "n", code: "KeyN", ctrlKey: true }, false],
    [{ key: "ArrowLeft", code: "ArrowLeft", altKey: true }, false],
    [{ key: "c", code: "KeyC", metaKey: true }, false],
  ];
  const taken = await page.evaluate((cases) => {
    const target = document.activeElement ?? window;
    return cases.map(([init]) => {
      const e = new KeyboardEvent("keydown", { ...init, cancelable: true, bubbles: true });
      target.dispatchEvent(e);
      return e.defaultPrevented;
    });
  }, cases);
  assert.deepEqual(
    taken.map((t, i) => [cases[i][0].key, cases[i][0].code, t]),
    cases.map(([init, want]) => [init.key, init.code, want]),
  );
  // While part of the screen is selected, Ctrl+C is the browser's copy and
  // keeps the selection; a key of the program's clears it.
  const withSelection = await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById("rows").children[3]);
    const selection = document.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    const target = document.getElementById("screen");
    const press = (init) => {
      const e = new KeyboardEvent("keydown", { ...init, cancelable: true, bubbles: true });
      target.dispatchEvent(e);
      return [e.defaultPrevented, !selection.isCollapsed];
    };
    return [press({ key: "c", code: "KeyC", ctrlKey: true }), press({ key: "ArrowDown", code: "ArrowDown" })];
  });
  assert.deepEqual(withSelection, [
    [false, true],
    [true, false],
  ], "Ctrl+C with a selection, then ArrowDown: [kept from the browser, the selection still there]");
});

test("on a phone: the row of keys, the phone's keyboard, portrait and landscape", async (t) => {
  if (!session.can.touch) {
    t.skip(`${session.engine}'s driver cannot touch here; the phone is checked in the other engines`);
    return;
  }
  const page = await session.open({ width: 390, height: 844, phone: true });
  t.after(() => page.close());
  const key = (code, scan = 0) => page.tap(`#keys button[data-code="${code}"][data-scan="${scan}"]`);
  const enter = () => key(13);

  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  assert.ok(await page.visible("#keys"), "the row of keys shows on a touch screen");
  for (const [width, height] of [[390, 844], [844, 390]]) {
    await page.setSize(width, height);
    // The screen is fitted to its room once the page has seen the change.
    const { box, keys } = await page.waitFor(
      ({ width, height }) => {
        const r = document.getElementById("screen").getBoundingClientRect();
        const k = document.getElementById("keys").getBoundingClientRect();
        const fits = r.x >= 0 && r.y >= 0 && r.right <= width + 0.5 && r.bottom <= height + 0.5;
        return window.innerWidth === width && fits && { box: { x: r.x, y: r.y, width: r.width, height: r.height }, keys: { y: k.y, height: k.height } };
      },
      { width, height },
      { what: `the screen inside ${width}x${height}` },
    );
    assert.ok(box.width > width * 0.6 || box.height > height * 0.5, `the screen fills ${width}x${height}`);
    assert.ok(keys.y + keys.height <= height + 0.5, "the row of keys is on the screen");
  }

  await enter();
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  await enter();
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  // Alt+R opens the speed menu from the main menu.
  await key(0, 19);
  await waitForText(page, "Odaberite brzinu vaseg kompjutera:");
  await enter();
  await waitForGone(page, "Odaberite brzinu");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  await enter();
  await waitForText(page, "Neki Dan:");
  // The phone's keyboard: the input field gets the text, a word at a time
  // or as a keyboard composes it, Backspace included.
  await page.tap("#keyboard");
  assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
  await page.insertText("Brenx");
  await page.evaluate(() => {
    const field = document.getElementById("typing");
    field.value = field.value.slice(0, -1);
    field.dispatchEvent(new InputEvent("input", { inputType: "deleteContentBackward" }));
  });
  await page.insertText("ka");
  await waitForText(page, "Brenka");
  await enter();
  await page.insertText("7");
  await enter();
  await page.evaluate(() => {
    const field = document.getElementById("typing");
    field.dispatchEvent(new CompositionEvent("compositionstart"));
    for (const word of [" p", " po", " pon"]) {
      field.value = word;
      field.dispatchEvent(new InputEvent("input", { inputType: "insertCompositionText", isComposing: true }));
    }
    field.dispatchEvent(new CompositionEvent("compositionend"));
  });
  await waitForText(page, "pon");
  await enter();
  await waitForText(page, "Prijateljska Sudbinka");
  await key(64);
  await enter();
  await waitForText(page, "Brenka ce prohodati s tobom 01.01.2000 !!!");
  await key(27);
  await waitForGone(page, "REZULTATI IZRACUNAVANJA:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  for (let i = 0; i < 3; ++i) await key(0, 80);
  await enter();
  await waitForText(page, "BY: GrUmBaLo");
  await page.tap("#again");
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  assert.deepEqual(await page.errors(), []);
});
