// A mouse or a finger on the page's screen: a click or a tap on a menu item
// chooses it, one where the program waits for any key goes on, and one on a
// pager's page turns it, in every engine by mouse and, where the engine's
// driver can touch, by finger on a phone.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { columns, find, readScreen, rows, start, waitForGone, waitForText } from "./lib.mjs";

let session;
before(async () => {
  session = await start();
});
after(async () => {
  await session?.stop();
});

// The viewport point at the middle of the cell under the second character
// of `text` on the screen.
async function pointOn(page, text) {
  const at = find(await readScreen(page), text);
  assert.ok(at, `"${text}" is on the screen`);
  const box = await page.box("#screen");
  return {
    x: box.x + (at.x + 0.5) * (box.width / columns),
    y: box.y + (at.y - 0.5) * (box.height / rows),
  };
}

// The way through the program by pointer alone, up to the details form.
async function toTheForm(page, point) {
  const on = async (text) => {
    const { x, y } = await pointOn(page, text);
    await point(x, y);
  };
  await waitForText(page, "Pritisnite bilo koju tipku za nastavak!");
  await on("Pritisnite bilo koju tipku za nastavak!");
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  // The fourth speed, 10 ms a step, chosen without its arrows.
  await on("Brzi kompjuter (oko 486DX - 50 Mhz)");
  await waitForGone(page, "Odaberite brzinu vaseg kompjutera:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  // Both pagers, every page turned by the pointer.
  await on("O AUTORU SUDBINKE");
  await waitForText(page, "O AUTORU SUDBINKE:");
  await waitForText(page, "Bok! Ja sam GrUmBaLo");
  await on("Bok! Ja sam GrUmBaLo");
  await waitForText(page, "Puno hvala bratu");
  await on("Puno hvala bratu");
  await waitForText(page, "@-MAIL ME ON: grumbalo@example.com");
  await on("@-MAIL ME ON");
  await waitForGone(page, "O AUTORU SUDBINKE:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  await on("POVIJEST SUDBINKE");
  await waitForText(page, "POVIJEST SUDBINKE:");
  await waitForText(page, "Sve je pocelo");
  await on("Sve je pocelo");
  await waitForText(page, "@-MAIL ME ON: grumbalo@example.com");
  await on("@-MAIL ME ON");
  await waitForGone(page, "POVIJEST SUDBINKE:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");

  await on("START SUDBINKE");
  await waitForText(page, "Neki Dan:");
  return on;
}

test("a mouse chooses the menus' items, goes on and turns the pages", async (t) => {
  const page = await session.open({ width: 1280, height: 800 });
  t.after(() => page.close());
  const on = await toTheForm(page, (x, y) => page.clickAt(x, y));
  // The click left the keys with the screen.
  assert.equal(await page.evaluate(() => document.activeElement?.id), "screen");
  await page.type("Ana\n3\npon\n");
  await waitForText(page, "Prijateljska Sudbinka");
  await on("Skolska Sudbinka");
  await waitForText(page, "REZULTATI IZRACUNAVANJA:");
  await page.press("Escape");
  await waitForGone(page, "REZULTATI IZRACUNAVANJA:");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  // A click beside the items chooses nothing.
  await on("By: GrUmBaLo");
  await page.sleep(300);
  assert.ok(find(await readScreen(page), "GLAVNI MENI"), "the main menu stays");
  await on("IZLAZAK IZ SUDBINKE");
  await waitForText(page, "BY: GrUmBaLo");
  assert.deepEqual(await page.errors(), []);
});

test("a finger on a phone does the same, and a tap on the form opens its keyboard", async (t) => {
  if (!session.can.touch) {
    t.skip(`${session.engine}'s driver cannot touch here; the tap is checked in the other engines`);
    return;
  }
  const page = await session.open({ width: 390, height: 844, phone: true });
  t.after(() => page.close());
  await toTheForm(page, (x, y) => page.tapAt(x, y));
  await page.waitFor(() => document.activeElement?.id === "typing", null, {
    what: "the input field taking the focus",
  });
  await page.insertText("Ana");
  await waitForText(page, "Ana");
  assert.deepEqual(await page.errors(), []);
});
