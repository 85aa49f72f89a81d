// The page in a real browser (Debian's chromium through playwright-core),
// served from 127.0.0.1: the whole program with a desktop keyboard, the
// pixels of the screen against the VGA colours and the font, which keys the
// page keeps from the browser, and the program on a phone with its row of
// keys and its own keyboard. Every step waits for what it expects on the
// screen, read back through the page's hook.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { cellAt, find, readScreen, screenRows, siteDir, start, waitForGone, waitForText } from "./lib.mjs";

// The 16 VGA colours, PC order.
const vga = [
  "000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
  "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff",
];
const colour = { black: 0, blue: 1, green: 2, red: 4, light_grey: 7, white: 15 };

let session;
before(async () => {
  session = await start();
});
after(async () => {
  await session?.stop();
});

async function openPage(options = {}) {
  const context = await session.browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(session.url);
  return { context, page, errors };
}

// Compares the screenshot with the font and the palette at the given cells
// (1-based column and row): every pixel of each cell must be its glyph's
// bit in the cell's foreground colour, else its background colour. The
// cells must be still (the program waits for a key), not blinking and not
// under the cursor.
async function checkPixels(page, cells) {
  const font = new Uint16Array(readFileSync(join(siteDir(), "font", "vga9x16.bin")).buffer.slice(0));
  const screen = await readScreen(page);
  const box = await page.locator("#screen").boundingBox();
  const shot = (await page.screenshot()).toString("base64");
  const expected = cells.map(({ x, y }) => {
    const c = cellAt(screen, x, y);
    assert.equal(c.blink, 0, `cell (${x}, ${y}) blinks`);
    assert.notDeepEqual([x, y], screen.cursor, `cell (${x}, ${y}) has the cursor`);
    const bits = [];
    for (let row = 0; row < 16; ++row) bits.push(font[c.code * 16 + row]);
    return { x, y, bits, fg: vga[c.fg], bg: vga[c.bg] };
  });
  const mismatches = await page.evaluate(
    async ({ shot, box, expected }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${shot}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0);
      const data = ctx.getImageData(0, 0, img.width, img.height).data;
      const ratio = img.width / window.innerWidth;
      const scale = (box.width * ratio) / 720;
      const hex = (v) => v.toString(16).padStart(2, "0");
      const found = [];
      for (const cell of expected) {
        for (let py = 0; py < 16; ++py) {
          for (let px = 0; px < 9; ++px) {
            const sx = Math.floor(box.x * ratio + ((cell.x - 1) * 9 + px + 0.5) * scale);
            const sy = Math.floor(box.y * ratio + ((cell.y - 1) * 16 + py + 0.5) * scale);
            const i = (sy * img.width + sx) * 4;
            const got = hex(data[i]) + hex(data[i + 1]) + hex(data[i + 2]);
            const want = (cell.bits[py] >> px) & 1 ? cell.fg : cell.bg;
            if (got !== want) found.push(`(${cell.x}, ${cell.y}) pixel ${px},${py}: ${got}, not ${want}`);
          }
        }
      }
      return found;
    },
    { shot, box, expected },
  );
  assert.deepEqual(mismatches.slice(0, 10), [], `${mismatches.length} pixels differ`);
}

// The colour of the screenshot's pixel at the centre of the VGA pixel
// (px, py) of cell (x, y).
async function pixelColour(page, x, y, px, py) {
  const box = await page.locator("#screen").boundingBox();
  const shot = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ shot, box, x, y, px, py }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${shot}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0);
      const ratio = img.width / window.innerWidth;
      const scale = (box.width * ratio) / 720;
      const sx = Math.floor(box.x * ratio + ((x - 1) * 9 + px + 0.5) * scale);
      const sy = Math.floor(box.y * ratio + ((y - 1) * 16 + py + 0.5) * scale);
      const d = ctx.getImageData(sx, sy, 1, 1).data;
      return [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, "0")).join("");
    },
    { shot, box, x, y, px, py },
  );
}

// Screenshots until the cell's lit pixel has shown both colours: the cell
// blinks on the screen, not only in the model.
async function checkBlinks(page, x, y, fg, bg) {
  const font = new Uint16Array(readFileSync(join(siteDir(), "font", "vga9x16.bin")).buffer.slice(0));
  const screen = await readScreen(page);
  const code = cellAt(screen, x, y).code;
  let lit = null;
  for (let py = 0; py < 16 && !lit; ++py) {
    for (let px = 0; px < 9 && !lit; ++px) if ((font[code * 16 + py] >> px) & 1) lit = [px, py];
  }
  assert.ok(lit, `cell (${x}, ${y}) has no lit pixel`);
  const seen = new Set();
  for (let i = 0; i < 40 && seen.size < 2; ++i) {
    seen.add(await pixelColour(page, x, y, ...lit));
    await page.waitForTimeout(60);
  }
  assert.deepEqual([...seen].sort(), [vga[fg], vga[bg]].sort(), `cell (${x}, ${y}) does not blink`);
}

// Cells of `text` on the screen, for the pixel check.
function cellsOf(screen, text) {
  const at = find(screen, text);
  assert.ok(at, `"${text}" is not on the screen`);
  return [...text].map((_, i) => ({ x: at.x + i, y: at.y }));
}

test("the whole program with a keyboard, from the intro to the credits and again", async () => {
  const { context, page, errors } = await openPage({ viewport: { width: 1600, height: 900 } });
  const k = page.keyboard;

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

  await k.press("Space");
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  await k.press("Enter"); // the first speed: 2 ms a step
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  screen = await readScreen(page);
  const start = find(screen, "START SUDBINKE");
  assert.equal(cellAt(screen, start.x, start.y).bg, colour.light_grey, "the highlight");
  assert.equal(cellAt(screen, start.x, start.y + 3).bg, colour.red, "the panel");
  await checkPixels(page, [...cellsOf(screen, "GLAVNI MENI"), ...cellsOf(screen, "START SUDBINKE")]);

  // The details form, with a Croatian letter typed as its bare letter.
  await k.press("Enter");
  await waitForText(page, "Neki Dan:");
  await k.type("Brenka");
  await k.press("Enter");
  await k.type("7");
  await k.press("Enter");
  await k.type("po");
  await page.evaluate(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "\u0111", code: "BracketRight", cancelable: true }));
  });
  await waitForText(page, "pod");
  await k.press("Enter");
  await waitForText(page, "Prijateljska Sudbinka");
  await k.type("@");
  await k.press("Enter");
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
  await k.press("Escape");
  await waitForGone(page, "REZULTATI IZRACUNAVANJA:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  // The history pager to its closing page.
  await k.press("ArrowDown");
  await k.press("Enter");
  await waitForText(page, "POVIJEST SUDBINKE:");
  await waitForText(page, "ESC - PREKID                                       ENTER - IDUCA STRANICA");
  await k.press("Enter");
  await waitForText(page, "@-MAIL ME ON: grumbalo@example.com");
  await k.press("Enter");
  await waitForGone(page, "POVIJEST SUDBINKE:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  // Out through the credits, which stay, with the offer to start again.
  await k.press("ArrowDown");
  await k.press("ArrowDown");
  await k.press("ArrowDown");
  await k.press("Enter");
  await waitForText(page, "BY: GrUmBaLo");
  await page.locator("#again").waitFor({ state: "visible" });
  screen = await readScreen(page);
  assert.ok(find(screen, "-----+---+--+-+| S U D B I N K A |+-+--+---+-----"), "the credits box");
  assert.ok(find(screen, "| Version: 1.1 b  |"), "the version");
  await checkPixels(page, cellsOf(screen, "| Version: 1.1 b  |"));

  await k.press("x");
  await page.locator("#again").waitFor({ state: "hidden" });
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  assert.deepEqual(errors, []);
  await context.close();
});

test("the page keeps from the browser only the keys the program reads", async () => {
  const { context, page } = await openPage();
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
    [{ key: "F5", code: "F5" }, false],
    [{ key: "F12", code: "F12" }, false],
    [{ key: "r", code: "KeyR", ctrlKey: true }, false],
    [{ key: "d", code: "KeyD", altKey: true }, false],
    [{ key: "ArrowLeft", code: "ArrowLeft", altKey: true }, false],
    [{ key: "c", code: "KeyC", metaKey: true }, false],
  ];
  const taken = await page.evaluate((cases) => {
    return cases.map(([init]) => {
      const e = new KeyboardEvent("keydown", { ...init, cancelable: true, bubbles: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    });
  }, cases);
  assert.deepEqual(
    taken.map((t, i) => [cases[i][0].key, cases[i][0].code, t]),
    cases.map(([init, want]) => [init.key, init.code, want]),
  );
  await context.close();
});

test("on a phone: the row of keys, the phone's keyboard, portrait and landscape", async () => {
  const { context, page, errors } = await openPage({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
  });
  const tap = (label) => page.locator("#keys button", { hasText: label }).first().tap();
  const tapScan = (scan) => page.locator(`#keys button[data-scan="${scan}"][data-code="0"]`).tap();

  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  assert.ok(await page.locator("#keys").isVisible(), "the row of keys shows on a touch screen");
  for (const size of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    await page.setViewportSize(size);
    await page.waitForTimeout(100);
    const box = await page.locator("#screen").boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0, `the screen starts inside ${size.width}x${size.height}`);
    assert.ok(box.x + box.width <= size.width + 0.5, `the screen fits ${size.width} wide`);
    assert.ok(box.y + box.height <= size.height + 0.5, `the screen fits ${size.height} high`);
    assert.ok(box.width > size.width * 0.6 || box.height > size.height * 0.5, "and fills it");
    const keys = await page.locator("#keys").boundingBox();
    assert.ok(keys.y + keys.height <= size.height + 0.5, "the row of keys is on the screen");
  }

  await tap("Enter");
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  await tap("Enter");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  // Alt+R opens the speed menu from the main menu.
  await tapScan(19);
  await waitForText(page, "Odaberite brzinu vaseg kompjutera:");
  await tap("Enter");
  await waitForGone(page, "Odaberite brzinu");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  await tap("Enter");
  await waitForText(page, "Neki Dan:");
  // The phone's keyboard: the input field gets the text, a word at a time
  // or as a keyboard composes it, Backspace included.
  await page.locator("#keyboard").tap();
  assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
  await page.keyboard.insertText("Brenx");
  await page.evaluate(() => {
    const field = document.getElementById("typing");
    field.value = field.value.slice(0, -1);
    field.dispatchEvent(new InputEvent("input", { inputType: "deleteContentBackward" }));
  });
  await page.keyboard.insertText("ka");
  await waitForText(page, "Brenka");
  await tap("Enter");
  await page.keyboard.insertText("7");
  await tap("Enter");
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
  await tap("Enter");
  await waitForText(page, "Prijateljska Sudbinka");
  await tap("@");
  await tap("Enter");
  await waitForText(page, "Brenka ce prohodati s tobom 01.01.2000 !!!");
  await tap("Esc");
  await waitForGone(page, "REZULTATI IZRACUNAVANJA:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  for (let i = 0; i < 3; ++i) await tapScan(80);
  await tap("Enter");
  await waitForText(page, "BY: GrUmBaLo");
  await page.locator("#again").tap();
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  assert.deepEqual(errors, []);
  await context.close();
});
