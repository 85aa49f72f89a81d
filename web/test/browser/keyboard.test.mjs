// The page as a person's keyboard and mouse reach it: the browser's window
// on a virtual X display, the keys and the pointer sent as X events
// (xdotool), so the browser's own shortcuts run as they do for a user (F6
// moving the focus to the toolbar, Ctrl+A selecting the page), which the
// protocol-driven tests never see. In chromium and Firefox; WebKit's
// MiniBrowser is driven only over WebDriver here.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { engine, find, readScreen, start, waitForText } from "./lib.mjs";

const intro = "Pritisnite bilo koju tipku za nastavak!";
const hidden = "Brenka ce prohodati s tobom 01.01.2000 !!!";

const name = engine();
const skip = name === "webkit" ? "webkit: its MiniBrowser takes no X key events here; chromium and Firefox run these" : false;

let session;
before(async () => {
  if (!skip) session = await start(name, { keyboard: true });
});
after(async () => {
  await session?.stop();
});

// Where the focus is, and whether the page's window has it at all: a key
// the browser took for its toolbar leaves the page without it.
const focus = (page) => page.evaluate(() => [document.hasFocus(), document.activeElement?.id || document.activeElement?.tagName]);

async function assertScreenHasKeys(page, what) {
  // The browser's own answer to a key can come a moment after the key.
  await page.sleep(300);
  assert.deepEqual(await focus(page), [true, "screen"], `${what}: the screen keeps the focus`);
}

// The background of the cell where `text` starts: light grey is the
// highlighted item.
async function highlighted(page, text) {
  const screen = await readScreen(page);
  const at = find(screen, text);
  return at ? screen.bg[(at.y - 1) * 80 + at.x - 1] === 7 : false;
}

test("F6, Ctrl+A and Tab from a real keyboard: the program's keys stay the program's", { skip }, async () => {
  const page = await session.open();
  try {
    await waitForText(page, intro);
    // A click on the screen gives it the focus, and with it the window.
    await page.evaluate(() => document.getElementById("blinking").focus());
    await page.x.click("#screen");
    await page.waitFor(() => document.hasFocus() && document.activeElement?.id === "screen", null, {
      what: "the screen taking the focus at a click",
    });
    await page.x.key("space");
    await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
    await page.x.key("Return");
    await waitForText(page, "IZLAZAK IZ SUDBINKE");

    // Tab away to the controls, where a key is not the program's, and back.
    await page.x.key("Tab");
    await page.waitFor(() => document.activeElement?.id === "blinking", null, { what: "Tab moving to the first control" });
    await page.x.key("shift+Tab");
    await page.waitFor(() => document.activeElement?.id === "screen", null, { what: "Shift+Tab back to the screen" });
    await page.x.key("Return");
    await waitForText(page, "Neki Dan:");

    // In the form: Ctrl+A selects nothing of the page, F6 keeps the focus,
    // and the typing goes on.
    await page.x.type("Bre");
    await page.x.key("ctrl+a");
    await assertScreenHasKeys(page, "Ctrl+A in the form");
    assert.equal(await page.evaluate(() => document.getSelection().toString()), "", "Ctrl+A selected the page");
    assert.equal(await page.evaluate(() => document.getElementById("rows").classList.contains("selecting")), false);
    await page.x.key("F6");
    await assertScreenHasKeys(page, "F6 in the form");
    await page.x.type("nka");
    await page.x.key("Return");
    await waitForText(page, "Brenka");
    await page.x.type("7");
    await page.x.key("Return");
    await page.x.type("pon");
    await page.x.key("Return");
    await waitForText(page, "Prijateljska Sudbinka");

    // In the reading-type menu F6 is '@': the hidden prophecy comes.
    await page.x.key("F6");
    await assertScreenHasKeys(page, "F6 in the reading-type menu");
    await page.x.key("Return");
    await waitForText(page, hidden);
    await page.x.key("Escape");
    await waitForText(page, "IZLAZAK IZ SUDBINKE");
    assert.deepEqual(await page.errors(), []);
  } finally {
    await page.close();
  }
});

test("a mouse drag selects the screen's text, and typing goes on to the program and clears it", { skip }, async () => {
  const page = await session.open();
  try {
    await waitForText(page, intro);
    await page.x.click("#screen");
    await page.x.key("space");
    await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
    await page.x.key("Return");
    await waitForText(page, "IZLAZAK IZ SUDBINKE");
    await page.waitFor(() => document.getElementById("rows").textContent.includes("IZLAZAK IZ SUDBINKE"), null, {
      what: "the text layer holding the main menu",
    });

    // Across the middle rows, from left to right.
    await page.x.drag("#screen", [0.05, 0.3], [0.95, 0.7]);
    const selected = await page.waitFor(() => document.getSelection().toString(), null, { what: "a selection from the drag" });
    assert.ok(selected.includes("SUDBINKE"), `the selection: ${JSON.stringify(selected)}`);
    await assertScreenHasKeys(page, "after the drag");

    // The next key is the program's: the highlight moves, the selection goes.
    assert.ok(await highlighted(page, "START SUDBINKE"));
    await page.x.key("Down");
    await page.waitFor(
      () => {
        const s = window.sudbinkaScreen();
        for (let y = 0; y < 25; ++y) {
          const row = String.fromCharCode(...s.codes.slice(y * 80, (y + 1) * 80));
          const x = row.indexOf("POVIJEST SUDBINKE");
          if (x >= 0) return s.bg[y * 80 + x] === 7;
        }
        return false;
      },
      null,
      { what: "the highlight on the second item after the drag" },
    );
    assert.equal(await page.evaluate(() => document.getSelection().toString()), "", "the key cleared the selection");
    assert.deepEqual(await page.errors(), []);
  } finally {
    await page.close();
  }
});
