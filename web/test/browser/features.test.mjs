// The page's own features, in the engine SUDBINKA_ENGINE names (lib.mjs):
// the screen as text for screen readers (the accessibility tree where the
// engine gives one, the text layer and its live region everywhere), the
// keyboard as on any page (focus on the screen at start, Tab out to the
// controls and back), a tap that opens the phone's keyboard, a layout in
// which nothing covers anything, steady text with blinking off, the page
// offline after one visit, and the message a failed load or a page opened
// from the disk shows. Every step waits for what it expects.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";

import { cellAt, decodePng, find, readScreen, siteDir, start, waitForText } from "./lib.mjs";

const intro = "Pritisnite bilo koju tipku za nastavak!";
const lightGreen = "55ff55";
const blue = "0000aa";
const menuItems = ["START SUDBINKE", "POVIJEST SUDBINKE", "O AUTORU SUDBINKE", "IZLAZAK IZ SUDBINKE"];

let session;
before(async () => {
  session = await start();
});
after(async () => {
  await session?.stop();
});

// From the intro to the main menu at the fastest speed.
async function toMainMenu(page) {
  await waitForText(page, intro);
  await page.press(" ");
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  await page.press("Enter");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
}

// Waits until the live region has said `text` (it holds the last thing said).
async function waitForSaid(page, text) {
  await page.waitFor((text) => document.getElementById("said").textContent.includes(text), text, {
    what: `the live region saying "${text}"`,
  });
}

// Loads the page anew and waits until the new one has started.
async function reload(page) {
  await page.evaluate(() => {
    window.__before = true;
    setTimeout(() => location.reload(), 0);
  });
  const end = Date.now() + 60_000;
  for (;;) {
    try {
      if (await page.evaluate(() => !window.__before && document.readyState === "complete")) return;
    } catch {
      // between the two pages
    }
    if (Date.now() > end) throw new Error("the page did not load anew within 60 s");
    await page.sleep(100);
  }
}

// The colour of the screenshot's pixel at the centre of VGA pixel (px, py)
// of cell (x, y).
async function colourOfCell(page, x, y, px, py) {
  const image = await page.pixels();
  const box = await page.box("#screen");
  const ratio = image.width / (await page.evaluate(() => window.innerWidth));
  const scale = (box.width * ratio) / 720;
  const sx = Math.floor(box.x * ratio + ((x - 1) * 9 + px + 0.5) * scale);
  const sy = Math.floor(box.y * ratio + ((y - 1) * 16 + py + 0.5) * scale);
  const i = (sy * image.width + sx) * 4;
  return [0, 1, 2].map((k) => image.data[i + k].toString(16).padStart(2, "0")).join("");
}

// The colours a lit pixel of the intro's blinking name shows over about
// two seconds of screenshots (eight blink phases).
async function nameColours(page) {
  const screen = await readScreen(page);
  const at = find(screen, "S U D B I N K A");
  assert.ok(at, "the name is on the screen");
  assert.equal(cellAt(screen, at.x, at.y).blink, 1, "the name blinks in the model");
  const font = new Uint16Array(readFileSync(join(siteDir(), "font", "vga9x16.bin")).buffer.slice(0));
  const code = cellAt(screen, at.x, at.y).code;
  let lit = null;
  for (let py = 0; py < 16 && !lit; ++py) {
    for (let px = 0; px < 9 && !lit; ++px) if ((font[code * 16 + py] >> px) & 1) lit = [px, py];
  }
  // A screenshot can come from a frame before the last change: the first
  // counts once the name is seen shown.
  const first = performance.now();
  while ((await colourOfCell(page, at.x, at.y, ...lit)) !== lightGreen) {
    assert.ok(performance.now() - first < 10_000, "the name never shows");
  }
  const seen = new Set();
  const began = performance.now();
  while (performance.now() - began < 2000) seen.add(await colourOfCell(page, at.x, at.y, ...lit));
  return [...seen].sort();
}

test("a screen reader reads the screen: the menu, its highlighted item, what changed", async (t) => {
  const page = await session.open({ width: 1280, height: 800 });
  await waitForText(page, intro);
  await waitForSaid(page, intro);
  await toMainMenu(page);
  await waitForSaid(page, "Odabrano: START SUDBINKE");

  // The text layer holds the rows in Croatian, the highlighted item marked.
  const layer = await page.evaluate(() => {
    const rows = document.getElementById("rows");
    return {
      lang: rows.closest("[lang]").lang,
      rows: rows.children.length,
      text: rows.textContent,
      marked: [...rows.querySelectorAll("mark")].map((m) => m.textContent),
    };
  });
  assert.equal(layer.lang, "hr");
  assert.equal(layer.rows, 25);
  for (const item of menuItems) assert.ok(layer.text.includes(item), `the text layer has "${item}"`);
  assert.deepEqual(layer.marked, ["START SUDBINKE"]);

  // What a reader goes through is the screen's own content: its words row by
  // row, the banner as its word, no frames, no blank rows.
  const readingLayer = () =>
    page.evaluate(() => ({
      paragraphs: [...document.querySelectorAll("#screen p")].map((p) => p.textContent),
      marked: [...document.querySelectorAll("#screen mark")].map((m) => m.textContent),
    }));
  const reading = await readingLayer();
  assert.deepEqual(reading.marked, ["START SUDBINKE"]);
  assert.equal(reading.paragraphs[0], "SUDBINKA 1.1b", "the banner is read as its word");
  for (const item of menuItems) assert.ok(reading.paragraphs.includes(item), `the screen's content has "${item}"`);
  for (const p of reading.paragraphs) assert.match(p, /^[^\s=*|].*\S$/, "a paragraph of words, without frames");

  if (session.can.accessibility) {
    // The engine's own tree (chromium's, whole): the items as text, the
    // highlighted one inside a mark, the screen as the application that
    // takes the keys.
    const { nodes } = await (await page.cdp()).send("Accessibility.getFullAXTree");
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const texts = (n) =>
      n.role?.value === "StaticText" ? n.name.value : (n.childIds ?? []).map((id) => texts(byId.get(id) ?? {})).join("");
    const shown = nodes.filter((n) => !n.ignored);
    const all = shown.map((n) => n.name?.value ?? "").join("\n");
    for (const item of menuItems) assert.ok(all.includes(item), `the accessibility tree has "${item}"`);
    const marks = shown.filter((n) => n.role?.value === "mark").map(texts);
    assert.deepEqual(marks, ["START SUDBINKE"], "the highlighted item is the tree's one mark");
    assert.ok(
      shown.some((n) => n.role?.value === "application" && n.name?.value.startsWith("Sudbinka")),
      "the screen is an application",
    );
  } else {
    t.diagnostic(`${session.engine}: no accessibility tree through its driver; the text layer above stands for it`);
  }

  // A move of the highlight says the item, and only that.
  await page.press("ArrowDown");
  await page.waitFor(() => document.getElementById("said").textContent === "POVIJEST SUDBINKE", null, {
    what: "the live region saying the highlighted item",
  });
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#rows mark")].map((m) => m.textContent)), [
    "POVIJEST SUDBINKE",
  ]);
  await page.press("ArrowUp");
  await waitForSaid(page, "START SUDBINKE");

  // A reading, as a screen-reader user goes through it: the form's fields,
  // the typed letters, then the first prophecy, while the stream is not
  // read out.
  await page.press("Enter");
  await waitForText(page, "Neki Dan:");
  await waitForSaid(page, "Unesite slijedece podatke:");
  // The form lies over the main menu: the menu's items beside it are not read.
  const overMenu = await readingLayer();
  assert.ok(overMenu.paragraphs.includes("Neko Ime:"), `the form is read: ${overMenu.paragraphs}`);
  assert.ok(!overMenu.paragraphs.some((p) => /IZLAZAK|^ST$|^PO$/.test(p)), `nothing of the menu beneath: ${overMenu.paragraphs}`);
  await page.type("Brenka\n");
  await waitForSaid(page, "Neki broj:");
  await page.type("7\n");
  await waitForSaid(page, "Neki Dan:");
  await page.type("pon\n");
  await waitForText(page, "Prijateljska Sudbinka");
  await waitForSaid(page, "Odabrano: Ljubavna Sudbinka");
  await page.type("@\n");
  await waitForText(page, "Brenka ce prohodati s tobom 01.01.2000 !!!");
  await waitForSaid(page, "Brenka ce prohodati s tobom 01.01.2000 !!!");
  // The stream runs on; what is said stays the first prophecy's page, and
  // the screen's content follows the stream at most once a second, so the
  // last prophecies can be read again.
  const followed = await page.evaluate(async () => {
    const screen = document.getElementById("screen");
    let changes = 0;
    const watch = new MutationObserver(() => ++changes);
    watch.observe(screen, { childList: true });
    await new Promise((done) => setTimeout(done, 3000));
    watch.disconnect();
    const rows = [...screen.querySelectorAll("p")].map((p) => p.textContent);
    return { changes, streamRows: rows.filter((r) => r.includes("Brenka")).length };
  });
  assert.ok(followed.changes >= 1 && followed.changes <= 4, `the content changed ${followed.changes} times in 3 s`);
  assert.ok(followed.streamRows >= 2, `the stream's prophecies in the content: ${followed.streamRows} rows`);
  const said = await page.evaluate(() => document.getElementById("said").textContent);
  assert.ok(said.includes("Brenka ce prohodati s tobom 01.01.2000 !!!"), `said since: ${said}`);
  await page.press("Escape");
  await waitForSaid(page, "Odabrano: START SUDBINKE");

  // The rows can be selected and copied as text.
  const selected = await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById("rows"));
    const selection = document.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    return selection.toString();
  });
  assert.ok(selected.includes("GLAVNI MENI") && selected.includes("IZLAZAK IZ SUDBINKE"), "the selection holds the screen");
  // The layer is drawn only while it holds a selection, which then shows.
  const layerOpacity = (want) =>
    page.waitFor((want) => getComputedStyle(document.getElementById("rows")).opacity === want, want, {
      what: `the text layer at opacity ${want}`,
    });
  await layerOpacity("1");
  await page.evaluate(() => document.getSelection().removeAllRanges());
  await layerOpacity("0");
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test("the keyboard as on any page: the screen has the focus, Tab moves on and back", async () => {
  const page = await session.open({ width: 1280, height: 800 });
  await toMainMenu(page);
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  assert.equal(await focused(), "screen", "the screen has the focus at start");
  // The ring is drawn around the screen's area; the canvas itself keeps no
  // outline, which would make engines paint it again at every blink.
  const ring = await page.evaluate(() => ({
    area: getComputedStyle(document.getElementById("screen-area")).outlineStyle,
    canvas: getComputedStyle(document.getElementById("screen")).outlineStyle,
  }));
  assert.deepEqual(ring, { area: "solid", canvas: "none" }, "the focused screen shows a ring around it, not on the canvas");

  // Tab goes to the controls, and a key there is not the program's.
  await page.press("Tab");
  assert.equal(await focused(), "blinking");
  const left = await page.evaluate(() => getComputedStyle(document.getElementById("screen-area")).outlineStyle);
  assert.equal(left, "none", "the ring went with the focus");
  await page.press("ArrowDown");
  await page.sleep(300);
  let screen = await readScreen(page);
  const start = find(screen, "START SUDBINKE");
  assert.equal(cellAt(screen, start.x, start.y).bg, 7, "the highlight stayed: the key went to the button, not the program");

  // On past the other controls to the licence link, where Enter follows it.
  const order = [];
  for (let i = 0; i < 6 && (await focused()) !== "A"; ++i) {
    await page.press("Tab");
    order.push(await focused());
  }
  const full = (await page.visible("#full")) ? ["full"] : [];
  assert.deepEqual(order, ["shape", ...full, "A"], "Tab's way from Treptanje to the link");
  await page.evaluate(() => {
    const link = document.querySelector("footer a");
    link.addEventListener("click", (e) => {
      e.preventDefault();
      window.__followed = link.getAttribute("href");
    });
  });
  await page.press("Enter");
  await page.waitFor(() => window.__followed, null, { what: "Enter on the link following it" });

  // Back with Shift+Tab to the screen, which takes the keys again.
  for (let i = 0; i <= order.length; ++i) await page.press("Shift+Tab");
  assert.equal(await focused(), "screen");
  await page.press("ArrowDown");
  await page.waitFor(
    ({ columns }) => {
      const s = window.sudbinkaScreen();
      for (let y = 0; y < 25; ++y) {
        const row = String.fromCharCode(...s.codes.slice(y * columns, (y + 1) * columns));
        const x = row.indexOf("POVIJEST SUDBINKE");
        if (x >= 0) return s.bg[y * columns + x] === 7;
      }
      return false;
    },
    { columns: 80 },
    { what: "the highlight on the second item" },
  );
  screen = await readScreen(page);
  assert.equal(cellAt(screen, start.x, start.y).bg, 4, "the first item is no longer highlighted");
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test("every control works from the keyboard and gives the screen the keys back; a click on the screen takes them", async () => {
  const page = await session.open({ width: 1280, height: 800 });
  await toMainMenu(page);
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  const highlightOn = (item) =>
    page.waitFor(
      ({ item }) => {
        const s = window.sudbinkaScreen();
        for (let y = 0; y < 25; ++y) {
          const row = String.fromCharCode(...s.codes.slice(y * 80, (y + 1) * 80));
          const x = row.indexOf(item);
          if (x >= 0) return s.bg[y * 80 + x] === 7;
        }
        return false;
      },
      { item },
      { what: `the highlight on ${item}` },
    );

  // "Treptanje" by Enter: switched, and the next Enter is the program's.
  await page.evaluate(() => document.getElementById("blinking").focus());
  await page.press("Enter");
  assert.equal(await page.evaluate(() => document.getElementById("blinking").getAttribute("aria-pressed")), "false");
  assert.equal(await focused(), "screen", "after Treptanje");
  await page.press("Space");
  assert.equal(await page.evaluate(() => document.getElementById("blinking").getAttribute("aria-pressed")), "false", "Space went to the program");

  // A key of the row of keys by Space: the program has it, and the screen the focus.
  await page.evaluate(() => document.body.classList.add("touch"));
  await page.evaluate(() => document.querySelector('#keys button[data-scan="80"]').focus());
  await page.press("Space");
  await highlightOn("POVIJEST SUDBINKE");
  assert.equal(await focused(), "screen", "after the row's Down");

  // ⌨ by Enter opens the phone's keyboard (its input field takes the keys).
  await page.evaluate(() => document.getElementById("keyboard").focus());
  await page.press("Enter");
  assert.equal(await focused(), "typing", "Enter on the keyboard button");

  // A click on the screen gives it the keys, from wherever the focus was.
  await page.evaluate(() => document.getElementById("blinking").focus());
  await page.click("#screen");
  await page.waitFor(() => document.activeElement?.id === "screen", null, { what: "the screen taking the focus at a click" });
  await page.press("ArrowUp");
  await highlightOn("START SUDBINKE");
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test("on a phone a tap on the screen opens its keyboard", async (t) => {
  if (!session.can.touch) {
    t.skip(`${session.engine}'s driver cannot touch here; the tap is checked in the other engines`);
    return;
  }
  const page = await session.open({ width: 390, height: 844, phone: true });
  await waitForText(page, intro);
  // The tap is the intro's key, and it opens the phone's keyboard.
  await page.tap("#screen-area");
  await waitForText(page, "Zvijer od kompjutera (Pentium ili jaca masina)");
  await page.waitFor(() => document.activeElement?.id === "typing", null, { what: "the input field taking the focus" });
  // Let a slow mouse emulation come after the tap: the focus stays.
  await page.sleep(500);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "typing");
  // What the phone's keyboard sends reaches the program: on to the form,
  // where the letters it commits are the name.
  await page.press("Enter");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  await page.press("Enter");
  await waitForText(page, "Neki Dan:");
  await page.insertText("Brenka");
  await waitForText(page, "Brenka");
  // ⌨ closes the keyboard it opened, and the screen has the keys.
  await page.tap("#keyboard");
  await page.waitFor(() => document.activeElement?.id === "screen", null, { what: "⌨ closing the phone's keyboard" });
  await page.tap("#keyboard");
  await page.waitFor(() => document.activeElement?.id === "typing", null, { what: "⌨ opening it again" });
  await page.close();
});

test("nothing covers anything: the screen fits beside the controls as they come and go", async () => {
  const page = await session.open({ width: 700, height: 440 });
  const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  const check = async (what) => {
    const screen = await page.box("#screen");
    for (const selector of ["#blinking", "#again", "#keys"]) {
      if (!(await page.visible(selector))) continue;
      const control = await page.box(selector);
      assert.ok(!overlap(screen, control), `${what}: the screen ${JSON.stringify(screen)} covers ${selector} ${JSON.stringify(control)}`);
    }
    assert.ok(screen.y + screen.height <= 440 && screen.x + screen.width <= 700, `${what}: the screen fits the window`);
  };
  await toMainMenu(page);
  await check("the main menu");
  // The row of keys appears, as it does at the first touch.
  await page.evaluate(() => document.body.classList.add("touch"));
  await page.waitFor(() => getComputedStyle(document.getElementById("keys")).display !== "none");
  await page.sleep(200);
  await check("with the row of keys");
  for (let i = 0; i < 3; ++i) await page.press("ArrowDown");
  await page.press("Enter");
  await page.waitFor(() => !document.getElementById("again").hidden, null, { what: "Pokreni ponovo" });
  await page.sleep(200);
  await check("with Pokreni ponovo");
  await page.close();
});

test("on a phone held sideways the screen uses the height there is", async (t) => {
  if (!session.can.touch) {
    t.skip(`${session.engine}'s driver cannot be a phone here; checked in the other engines`);
    return;
  }
  const page = await session.open({ width: 844, height: 390, phone: true });
  await waitForText(page, intro);
  await page.sleep(200);
  const screen = await page.box("#screen");
  assert.ok(screen.height >= 390 * 0.9, `the screen is ${screen.height.toFixed(0)} of 390 high`);
  const keys = await page.box("#keys");
  assert.ok(keys.x >= screen.x + screen.width, "the keys are beside the screen");
  await page.close();
});

test("on a phone held upright the screen takes the top at the full width, the keys right under it", async (t) => {
  if (!session.can.touch) {
    t.skip(`${session.engine}'s driver cannot be a phone here; checked in the other engines`);
    return;
  }
  const page = await session.open({ width: 390, height: 844, phone: true });
  await waitForText(page, intro);
  const { screen, keys, key, scrolled } = await page.waitFor(
    () => {
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      };
      const screen = box(document.getElementById("screen"));
      if (screen.width < 300) return null;
      return {
        screen,
        keys: box(document.getElementById("keys")),
        key: box(document.querySelector("#keys button")),
        scrolled: document.scrollingElement.scrollHeight > window.innerHeight || window.scrollY !== 0,
      };
    },
    null,
    { what: "the screen laid out upright" },
  );
  assert.ok(screen.width >= 390 * 0.95, `the screen is ${screen.width} of 390 wide`);
  assert.ok(screen.y <= 8, `the screen starts ${screen.y} px down`);
  const gap = keys.y - (screen.y + screen.height);
  assert.ok(gap >= 0 && gap <= 16, `the keys are ${gap} px under the screen`);
  assert.ok(key.height >= 48, `a key is ${key.height} px high`);
  assert.equal(scrolled, false, "the page scrolls");
  await page.close();
});

test("the 4:3 picture, remembered, and full screen and back", async (t) => {
  const page = await session.open({ width: 1280, height: 800 });
  await waitForText(page, intro);
  const shape = () => page.box("#screen").then((b) => b.height / b.width);
  assert.ok(Math.abs((await shape()) - 400 / 720) < 0.01, "square pixels by default");
  await page.click("#shape");
  await page.waitFor(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return Math.abs(r.height / r.width - 0.75) < 0.01;
  }, null, { what: "the screen at 4:3" });
  assert.equal(await page.evaluate(() => document.activeElement?.id), "screen", "after 4:3");
  await reload(page);
  await waitForText(page, intro);
  assert.ok(Math.abs((await shape()) - 0.75) < 0.01, "4:3 after a reload");
  await page.click("#shape");
  await page.waitFor(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return Math.abs(r.height / r.width - 400 / 720) < 0.01;
  }, null, { what: "square pixels again" });

  // Full screen where the browser has it for an element; the control is
  // hidden where it has not.
  const can = await page.evaluate(() => Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled));
  assert.equal(await page.visible("#full"), can, "the full-screen control shows where the browser has full screen");
  if (can) {
    await page.click("#full");
    const entered = await page
      .waitFor(() => document.fullscreenElement === document.body && document.body.classList.contains("full"), null, {
        what: "the page in full screen",
        timeout: 10_000,
      })
      .then(() => true, () => false);
    if (entered) {
      assert.equal(await page.evaluate(() => document.activeElement?.id), "screen", "in full screen");
      assert.equal(await page.visible("footer"), false);
      await page.click("#full");
      await page.waitFor(() => document.fullscreenElement === null && !document.body.classList.contains("full"), null, {
        what: "the page out of full screen",
      });
    } else {
      t.diagnostic(`${session.engine} refused the full screen here (headless); only the control was checked`);
    }
  }
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test("a reading shared: a picture of the screen's cells in the VGA font at twice the size, the prophecy copied", async () => {
  const page = await session.open({ width: 1280, height: 800 });
  await toMainMenu(page);
  assert.equal(await page.visible("#share"), false, "no Podijeli on the main menu");
  await page.press("Enter");
  await waitForText(page, "Neki Dan:");
  await page.type("Brenka\n7\npon\n");
  await waitForText(page, "Prijateljska Sudbinka");
  await page.type("@\n");
  const prophecy = "Brenka ce prohodati s tobom 01.01.2000 !!!";
  await waitForText(page, prophecy);
  await page.waitFor(() => !document.getElementById("share").hidden, null, { what: "Podijeli on the reading's screen" });

  // Where the browser cannot share files the picture is a download; the
  // screen is read in the same turn as the click, the stream running on.
  const got = await page.evaluate(async () => {
    Object.defineProperty(navigator, "canShare", { value: () => false, configurable: true });
    let copied = null;
    Object.defineProperty(navigator, "clipboard", { value: { writeText: async (text) => (copied = text) }, configurable: true });
    const link = new Promise((done) => {
      HTMLAnchorElement.prototype.click = function () {
        done({ href: this.href, name: this.download });
      };
    });
    const screen = window.sudbinkaScreen();
    document.getElementById("share").click();
    const { href, name } = await link;
    const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
    let binary = "";
    for (const b of bytes) binary += String.fromCharCode(b);
    return { screen, name, copied, png: btoa(binary), focused: document.activeElement?.id };
  });
  assert.equal(got.name, "sudbinka.png");
  assert.equal(got.copied, prophecy);
  assert.equal(got.focused, "screen", "after Podijeli");
  const image = decodePng(Buffer.from(got.png, "base64"));
  assert.deepEqual([image.width, image.height], [1440, 800]);
  const font = new Uint16Array(readFileSync(join(siteDir(), "font", "vga9x16.bin")).buffer.slice(0));
  const vga = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const wrong = [];
  for (let cell = 0; cell < 2000; ++cell) {
    const cx = cell % 80;
    const cy = Math.floor(cell / 80);
    let bad = 0;
    for (let py = 0; py < 32; ++py) {
      for (let px = 0; px < 18; ++px) {
        const lit = (font[got.screen.codes[cell] * 16 + (py >> 1)] >> (px >> 1)) & 1;
        const want = vga[lit ? got.screen.fg[cell] : got.screen.bg[cell]];
        const i = ((cy * 32 + py) * 1440 + cx * 18 + px) * 4;
        const have = (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
        if (have !== want) ++bad;
      }
    }
    if (bad) wrong.push(`(${cx + 1}, ${cy + 1}): ${bad} pixels`);
  }
  assert.deepEqual(wrong.slice(0, 10), [], `${wrong.length} cells differ from the screen`);

  await page.press("Escape");
  await waitForText(page, "IZLAZAK IZ SUDBINKE");
  await page.waitFor(() => document.getElementById("share").hidden, null, { what: "Podijeli gone with the reading" });
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test("blinking off: steady text, switched on the page and remembered", async () => {
  const page = await session.open({ width: 1280, height: 800 });
  await waitForText(page, intro);
  assert.deepEqual(await nameColours(page), [blue, lightGreen].sort(), "the name blinks at first");

  await page.click("#blinking");
  assert.equal(await page.evaluate(() => document.getElementById("blinking").getAttribute("aria-pressed")), "false");
  assert.deepEqual(await nameColours(page), [lightGreen], "the name stands, shown");

  // Remembered across a reload.
  await reload(page);
  await waitForText(page, intro);
  assert.deepEqual(await nameColours(page), [lightGreen], "still steady after a reload");
  await page.click("#blinking");
  assert.deepEqual(await nameColours(page), [blue, lightGreen].sort(), "blinking again");
  await page.close();
});

test("prefers-reduced-motion: reduce shows blinking text steady", async (t) => {
  if (session.engine !== "chromium") {
    t.skip(`${session.engine}'s driver cannot set prefers-reduced-motion here; the page's own switch is checked above`);
    return;
  }
  const page = await session.open({ width: 1280, height: 800 });
  await waitForText(page, intro);
  await page.native.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
  assert.deepEqual(await nameColours(page), [lightGreen], "the name stands, shown");
  assert.equal(await page.evaluate(() => document.getElementById("blinking").getAttribute("aria-pressed")), "false");
  await page.close();
});

test("while the program waits, the page draws only at the turns of the blink", async () => {
  const page = await session.open({ width: 1280, height: 800, prelude: "window.sudbinkaTrace = [];" });
  await toMainMenu(page);
  await page.sleep(500);
  await page.evaluate(() => (window.sudbinkaTrace.length = 0));
  await page.sleep(2000);
  const trace = await page.evaluate(() => window.sudbinkaTrace.slice());
  const paints = trace.filter((e) => e[1] === "paint");
  // Four turns a second, the cursor's one cell each; a timer may come late
  // on a busy machine, never more often.
  assert.ok(paints.length >= 4 && paints.length <= 9, `${paints.length} paints in 2 s`);
  assert.ok(paints.every((e) => e[2] <= 1), `paints of ${paints.map((e) => e[2]).join(", ")} cells`);
  assert.deepEqual(trace.filter((e) => e[1] !== "paint"), [], "nothing else ran");

  // And what they draw is the cursor, in the colour of its cell's text,
  // on and off.
  const screen = await readScreen(page);
  const [x, y] = screen.cursor;
  const cell = cellAt(screen, x, y);
  const vga = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
    "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"];
  const seen = new Set();
  const began = performance.now();
  while (performance.now() - began < 2000) seen.add(await colourOfCell(page, x, y, 4, 15));
  assert.deepEqual([...seen].sort(), [vga[cell.fg], vga[cell.bg]].sort(), `the cursor at (${x}, ${y}) blinks`);
  await page.close();
});

// Out of view the page sets no timer for the blink, and the browser may
// drop what a hidden canvas holds (here the test blanks it, to be sure);
// back in view the whole screen is painted again at once, in the blink's
// phase of that moment, and the blink goes on.
test("back in view, the page paints the whole screen at once and blinks on", async () => {
  const page = await session.open({ width: 1280, height: 800 });
  await waitForText(page, intro);
  const font = [...new Uint16Array(readFileSync(join(siteDir(), "font", "vga9x16.bin")).buffer.slice(0))];

  await page.hide();
  await page.waitFor(() => document.hidden, null, { what: "the page hidden", timeout: 10_000 });
  await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const g = canvas.getContext("2d");
    g.save();
    g.fillStyle = "#000000";
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.restore();
  });
  await page.sleep(1000);

  // From the moment the page is in view again (this listener comes after
  // the page's own), the canvas against the screen's model every few
  // milliseconds for a second and a half: per sample the cells that are
  // neither their glyph nor (blinking) blank, and the blinking cells' phase
  // (null if they disagree).
  await page.evaluate((font) => {
    const canvas = document.getElementById("screen");
    const g = canvas.getContext("2d");
    const vga = [
      0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
      0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
    ];
    const check = () => {
      const s = window.sudbinkaScreen();
      const scale = canvas.width / 720;
      const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
      const at = (x, y) => {
        const i = (Math.floor((y + 0.5) * scale) * canvas.width + Math.floor((x + 0.5) * scale)) * 4;
        return (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      };
      let wrong = 0;
      let phase;
      for (let cell = 0; cell < 80 * 25; ++cell) {
        const cx = cell % 80;
        const cy = Math.floor(cell / 80);
        if (cx + 1 === s.cursor[0] && cy + 1 === s.cursor[1]) continue;
        let shown = true;
        let blank = true;
        for (let py = 0; py < 16; ++py) {
          for (let px = 0; px < 9; ++px) {
            const got = at(cx * 9 + px, cy * 16 + py);
            const lit = (font[s.codes[cell] * 16 + py] >> px) & 1;
            if (got !== (lit ? vga[s.fg[cell]] : vga[s.bg[cell]])) shown = false;
            if (got !== vga[s.bg[cell]]) blank = false;
          }
        }
        if (s.blink[cell] && !shown && blank) {
          phase = phase === undefined || phase === false ? false : null;
        } else if (s.blink[cell] && shown && !blank) {
          phase = phase === undefined || phase === true ? true : null;
        } else if (!shown) {
          ++wrong;
        }
      }
      return { wrong, phase: phase ?? null };
    };
    window.__backInView = new Promise((done) => {
      document.addEventListener("visibilitychange", async () => {
        if (document.hidden) return;
        const began = performance.now();
        const samples = [];
        while (performance.now() - began < 1500) {
          const now = performance.now();
          samples.push({ at: now - began, clock: Math.floor(now / 250) % 2 === 0, ...check() });
          await new Promise((next) => setTimeout(next, 10));
        }
        done(samples);
      });
    });
  }, font);

  await page.show();
  const samples = await page.evaluate(() => window.__backInView);
  assert.equal(await page.evaluate(() => document.hidden), false, "the page in view again");
  const show = (list) => list.map((s) => `${s.at.toFixed(0)} ms: ${s.wrong} wrong, phase ${s.phase}`).join("; ");

  // Whole at once: the first good sample within 200 ms, in the phase of
  // its moment.
  const whole = samples.find((s) => s.wrong === 0 && s.phase !== null);
  assert.ok(whole && whole.at <= 200, `the screen was not painted whole within 200 ms: ${show(samples.slice(0, 8))}`);
  assert.equal(samples[0].wrong, 0, `the first sample after the page came back: ${show(samples.slice(0, 3))}`);
  assert.equal(whole.phase, whole.clock, `the name shows the wrong phase: ${show([whole])}`);

  // And the blink goes on: at 250 ms a phase, five or six turns in 1.5 s
  // (three at least, whatever a busy machine delays), the screen whole in
  // each sample.
  const phases = samples.map((s) => s.phase);
  const turns = phases.filter((p, i) => i > 0 && p !== phases[i - 1]).length;
  assert.ok(turns >= 3, `${turns} turns of the blink in 1.5 s after the page came back: ${show(samples)}`);
  const bad = samples.filter((s) => s.wrong > 0);
  assert.deepEqual(bad.map((s) => s.at), [], `samples with cells wrong: ${show(bad)}`);
  assert.deepEqual(await page.errors(), []);
  await page.close();
});

test("offline after one visit: the page starts again with no network", async (t) => {
  const page = await session.open({ width: 1280, height: 800 });
  await waitForText(page, intro);
  const supported = await page.evaluate(() => "serviceWorker" in navigator);
  if (!supported) {
    t.skip(`${session.engine} offers no service worker to this page`);
    await page.close();
    return;
  }
  await page.waitFor(
    () => navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null),
    null,
    { what: "the service worker controlling the page", polling: 200 },
  );
  session.withhold(["*"]);
  try {
    await reload(page);
    await waitForText(page, intro);
    const kept = await page.evaluate(() => caches.keys());
    assert.equal(kept.length, 1, `one cache: ${kept}`);
  } finally {
    session.withhold([]);
  }
  await page.close();
});

// The built site as its next version would be: a worker of another
// version, and a mark in index.html and in page.js that the page of this
// version shows. Returns the folder and the two versions.
function nextVersion() {
  const dir = mkdtempSync(join(tmpdir(), "sudbinka-next-"));
  cpSync(siteDir(), dir, { recursive: true });
  const edit = (file, change) => {
    const before = readFileSync(join(dir, file), "utf8");
    const after = change(before);
    assert.notEqual(after, before, `the next version's ${file} is the same`);
    writeFileSync(join(dir, file), after);
  };
  let old = null;
  edit("service_worker.js", (text) =>
    text.replace(/const version = "([^"]+)";/, (line, v) => {
      old = v;
      return `const version = "${v}-next";`;
    }),
  );
  edit("index.html", (text) => text.replace("</footer>", '<p id="next-version">Nova inačica</p>\n</footer>'));
  edit("page.js", (text) => `${text}\nwindow.sudbinkaNextVersion = true;\n`);
  return { dir, old, next: `${old}-next` };
}

// Which version the page in the window is: its footer's mark and its
// page.js's, which must agree (not one version's index.html with the
// other's page.js).
async function shownVersion(page) {
  const marks = await page.evaluate(() => [document.getElementById("next-version") !== null, window.sudbinkaNextVersion === true]);
  assert.equal(marks[0], marks[1], `index.html and page.js of two versions: next-version mark ${marks[0]}, page.js's ${marks[1]}`);
  return marks[0] ? "next" : "old";
}

test("a new version replaces the old on the next visit, and then starts offline", async (t) => {
  const { dir, old, next } = nextVersion();
  const page = await session.open({ width: 1280, height: 800 });
  try {
    await waitForText(page, intro);
    const supported = await page.evaluate(() => "serviceWorker" in navigator);
    if (!supported) {
      t.skip(`${session.engine} offers no service worker to this page`);
      return;
    }
    const caches = () => page.evaluate(() => caches.keys());
    await page.waitFor(
      (name) =>
        navigator.serviceWorker.ready.then(
          () => navigator.serviceWorker.controller !== null && caches.keys().then((k) => k.length === 1 && k[0] === name),
        ),
      `sudbinka-${old}`,
      { what: "the first version's worker controlling the page, with its cache", polling: 200 },
    );
    assert.equal(await shownVersion(page), "old");

    // The next version goes up. A load the network fails to start comes
    // from the cache, all of it, although the network would give the rest
    // (the worker's own file held back too: no new worker meanwhile).
    await session.serveFrom(dir);
    session.withhold(["", "index.html", "service_worker.js"]);
    try {
      await reload(page);
      assert.equal(await shownVersion(page), "old", "a load the cache started");
      await waitForText(page, intro);
    } finally {
      session.withhold([]);
    }

    // With the network back, the first visit shows the new version.
    await reload(page);
    assert.equal(await shownVersion(page), "next", "the visit after the new version went up");
    await waitForText(page, intro);
    assert.deepEqual(await page.errors(), []);

    // Its worker takes over with a cache of its own, the old one gone; with
    // no network the page then starts as the new version.
    await page.waitFor(
      (name) =>
        navigator.serviceWorker.ready.then(
          (r) => r.active && r.active === navigator.serviceWorker.controller && caches.keys().then((k) => k.length === 1 && k[0] === name),
        ),
      `sudbinka-${next}`,
      { what: "the new version's worker controlling the page, with only its cache", polling: 200 },
    ).catch(async (e) => {
      throw new Error(`${e.message}; the caches: ${await caches()}`);
    });
    session.withhold(["*"]);
    try {
      await reload(page);
      assert.equal(await shownVersion(page), "next", "offline after the new version's visit");
      await waitForText(page, intro);
    } finally {
      session.withhold([]);
    }
  } finally {
    await session.serveFrom(null);
    await page.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a load is one version when the network fails part way, and a new worker leaves other copies' caches", async (t) => {
  const { dir, old, next } = nextVersion();
  const page = await session.open({ width: 1280, height: 800 });
  try {
    await waitForText(page, intro);
    if (!(await page.evaluate(() => "serviceWorker" in navigator))) {
      t.skip(`${session.engine} offers no service worker to this page`);
      return;
    }
    await page.waitFor(
      (name) =>
        navigator.serviceWorker.ready.then(
          () => navigator.serviceWorker.controller !== null && caches.keys().then((k) => k.length === 1 && k[0] === name),
        ),
      `sudbinka-${old}`,
      { what: "the first version's worker controlling the page, with its cache", polling: 200 },
    );
    // Another copy of the page on the same host, under another path.
    await page.evaluate(async () => {
      const cache = await caches.open("sudbinka-elsewhere");
      await cache.put(new URL("/elsewhere/index.html", location.href).href, new Response("<!doctype html>"));
    });

    // The next version goes up, and the network fails after its
    // index.html: the load finishes as the new version or says what is
    // missing, never with the older page.js from the cache.
    await session.serveFrom(dir);
    session.withhold(["page.js"]);
    try {
      await reload(page);
      const outcome = await page.waitFor(
        () => {
          const p = document.getElementById("problem");
          if (p && !p.hidden) return { problem: p.textContent };
          const s = window.sudbinkaScreen && window.sudbinkaScreen();
          return s && s.firstPaint > 0 ? { started: true } : null;
        },
        null,
        { what: "the load finishing or saying what is missing" },
      );
      const marks = await page.evaluate(() => [document.getElementById("next-version") !== null, window.sudbinkaNextVersion === true]);
      assert.equal(marks[0], true, "the new index.html came from the network");
      if (outcome.problem) assert.ok(outcome.problem.includes("page.js"), `the message: ${outcome.problem}`);
      else assert.equal(marks[1], true, "the new index.html ran the older page.js");
    } finally {
      session.withhold([]);
    }

    // With the network back, the new version's worker takes over: its
    // cache replaces the first version's, and the other copy's stays.
    await reload(page);
    assert.equal(await shownVersion(page), "next");
    await page
      .waitFor(
        (name) =>
          navigator.serviceWorker.ready.then(
            (r) => r.active && r.active === navigator.serviceWorker.controller && caches.keys().then((k) => k.includes(name) && k.length === 2),
          ),
        `sudbinka-${next}`,
        { what: "the new version's worker with its cache", polling: 200 },
      )
      .catch(async (e) => {
        throw new Error(`${e.message}; the caches: ${await page.evaluate(() => caches.keys())}`);
      });
    assert.deepEqual((await page.evaluate(() => caches.keys())).sort(), [`sudbinka-${next}`, "sudbinka-elsewhere"].sort());
  } finally {
    await session.serveFrom(null);
    await page.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a failed load says what is missing, in Croatian", async () => {
  for (const file of ["sudbinka.wasm", "sudbinka.js", "page.js", "font/vga9x16.bin"]) {
    session.withhold([file]);
    try {
      const page = await session.open({ width: 1280, height: 800 });
      const message = await page.waitFor(
        () => {
          const p = document.getElementById("problem");
          return p && !p.hidden && p.textContent;
        },
        null,
        { what: `the message for a missing ${file}` },
      );
      assert.ok(message.includes(file) && message.includes("ne može pokrenuti"), `for ${file}: ${message}`);
      assert.equal(await page.visible("#screen"), false, `for ${file}: no screen`);
      await page.close();
    } finally {
      session.withhold([]);
    }
  }
});

test("opened from the disk, the page says to serve its folder", async (t) => {
  const page = await session.open({ width: 1280, height: 800 });
  if (typeof page.native?.goto !== "function") {
    t.skip(`${session.engine}'s driver here opens only the tests' server`);
    await page.close();
    return;
  }
  await page.native.goto(pathToFileURL(join(siteDir(), "index.html")).href);
  const message = await page.waitFor(
    () => {
      const p = document.getElementById("problem");
      return p && !p.hidden && p.textContent;
    },
    null,
    { what: "the message for a page opened from the disk" },
  );
  assert.ok(message.includes("node web/serve.mjs"), message);
  await page.close();
});
