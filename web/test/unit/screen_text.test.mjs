// What the screen says to a screen reader (web/screen_text.js), on screens
// built here as rows and backgrounds: which run of light grey is a
// highlighted item, which words are left unsaid, and what each kind of
// change announces.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { runInNewContext } from "node:vm";

// Run as the page runs it: a classic script that sets self.sudbinkaScreenText.
const self = {};
runInNewContext(readFileSync(new URL("../../screen_text.js", import.meta.url), "utf8"), { self });
const { spoken, highlighted, Announcer, readable, uncovered } = self.sudbinkaScreenText;

const blue = 1;
const red = 4;
const green = 2;
const grey = 7;

// A screen of blank blue rows, with `texts` written in: [column, row, text,
// background], 0-based.
function screen(texts) {
  const lines = Array.from({ length: 25 }, () => " ".repeat(80));
  const bg = new Array(2000).fill(blue);
  for (const [x, y, text, colour] of texts) {
    lines[y] = lines[y].slice(0, x) + text + lines[y].slice(x + text.length);
    for (let i = 0; i < text.length; ++i) bg[y * 80 + x + i] = colour;
  }
  return { lines, background: (i) => bg[i] };
}

test("a row is read without its frames and banners", () => {
  const cases = [
    ["text stays", "  GLAVNI MENI  ", "GLAVNI MENI"],
    ["a banner of asterisks is unsaid", "  **** *   * ****  ", ""],
    ["a box's edge is unsaid", " ============================= ", ""],
    ["box drawing is unsaid", "\u2554\u2550\u2550\u2557 \u2551 x \u2551", "x"],
    ["the frame around a name goes, its spaced letters are the word", "| S U D B I N K A  V 1.1b    |", "SUDBINKA V 1.1b"],
    ["a frame touching a word goes", "| By: GrUmBaLo      (C) 1997.|", "By: GrUmBaLo (C) 1997."],
    ["two spaced letters stay apart", "  A B  ", "A B"],
    ["a tip's dashes go, ALT+R stays", " --+-+| Tip of the day: Press ALT+R on Main Menu |+-+--", "Tip of the day: Press ALT+R on Main Menu"],
    ["the arrows of a hint stay", "\u2193\u2191-Koristite strelice", "\u2193\u2191-Koristite strelice"],
    ["a blank row", " ".repeat(80), ""],
  ];
  for (const [name, row, want] of cases) assert.equal(spoken(row), want, name);
});

test("the highlighted item is light grey text set into a panel", () => {
  const cases = [
    ["a main menu item on red", [[21, 11, "START SUDBINKE", grey], [17, 11, "    ", red], [35, 11, "    ", red]], "START SUDBINKE"],
    ["a speed menu item on green", [[14, 14, " ", green], [15, 14, "Spori kompjuter", grey], [30, 14, "  ", green]], "Spori kompjuter"],
    ["a grey panel's title row starts with blanks", [[16, 9, "              GLAVNI MENI    ", grey]], null],
    ["an input bar ends with blanks", [[34, 13, " ", green], [35, 13, "Brenka        ", grey], [49, 13, " ", green]], null],
    ["different colours either side", [[20, 5, " ", red], [21, 5, "ITEM", grey], [25, 5, " ", green]], null],
    ["nothing grey", [[0, 0, "Pritisnite bilo koju tipku", blue]], null],
  ];
  for (const [name, texts, want] of cases) {
    const { lines, background } = screen(texts);
    const mark = highlighted(lines, background);
    assert.equal(mark ? mark.text : null, want, name);
  }
});

test("what changed is said once, as a page, a typed letter, a moved highlight or the next field", () => {
  const all = new Array(25).fill(true);
  const menu = (item) =>
    screen([
      [20, 9, "    GLAVNI MENI    ", grey],
      [18, 11, "  ", red], [20, 11, "START SUDBINKE", item === 0 ? grey : red], [34, 11, "  ", red],
      [18, 14, "  ", red], [20, 14, "POVIJEST SUDBINKE", item === 1 ? grey : red], [37, 14, "  ", red],
    ]);
  const form = (name) => screen([[25, 13, "Neko Ime:", green], [25, 15, "Neki broj:", green], [35, 13, name.padEnd(14), grey]]);
  const steps = [
    ["a new page says its rows, then the highlighted item", menu(0), 20, "GLAVNI MENI\nSTART SUDBINKE\nPOVIJEST SUDBINKE\nOdabrano: START SUDBINKE"],
    ["the same screen says nothing", menu(0), 20, ""],
    ["a move of the highlight says the item", menu(1), 20, "POVIJEST SUDBINKE"],
    ["the form is a new page", form(""), 13, "Neko Ime:\nNeki broj:"],
    ["a typed letter is said alone", form("B"), 13, "B"],
    ["letters typed quickly, with the move to the next field", form("Bre"), 15, "re\nNeki broj:"],
  ];
  const announcer = new Announcer();
  for (const [name, { lines, background }, cursorRow, want] of steps) {
    assert.equal(announcer.next(lines, highlighted(lines, background), cursorRow, all), want, name);
  }
});

test("a row still changing is left for later; once still it is said", () => {
  const announcer = new Announcer();
  const first = screen([[20, 8, "Rezultat gatanja:", red], [11, 15, "stream one", blue]]);
  const settled = new Array(25).fill(true);
  settled[15] = false;
  assert.equal(announcer.next(first.lines, null, -1, settled), "Rezultat gatanja:");
  const later = screen([[20, 8, "Rezultat gatanja:", red], [11, 15, "stream two", blue]]);
  assert.equal(announcer.next(later.lines, null, -1, settled), "", "the stream is not read out");
  assert.equal(announcer.next(later.lines, null, -1, new Array(25).fill(true)), "stream two");
});

test("block letters are read as their word, an unknown shape leaves them unsaid", () => {
  const banner = [
    "       **** *   * ****  ****  *** *   * *   *  ***      *     *  *      ",
    "      *     *   * *   * *   *  *  **  * *  *  *   *    **    **  *      ",
    "       ***  *   * *   * ****   *  * * * ***   *****     *     *  ***    ",
    "          * *   * *   * *   *  *  *  ** *  *  *   *     *     *  *  *   ",
    "      ****   ***  ****  ****  *** *   * *   * *   *    *** * *** ***    ",
  ];
  const lines = ["", ...banner, "   By: GrUmBaLo", ...new Array(18).fill("")];
  const read = readable(lines);
  assert.deepEqual(read.slice(0, 7), ["", "SUDBINKA 1.1b", "", "", "", "", "By: GrUmBaLo"]);
  const unknown = banner.map((r) => r.replace("****  ***", "*** * ***"));
  assert.deepEqual(readable(["", ...unknown]).slice(0, 6), ["", "", "", "", "", ""]);
});

test("what a panel on top leaves of the panels beneath is not read", () => {
  // A main menu panel (grey frame, red inside) with a form panel drawn over
  // its middle, and a third panel over the form's right edge.
  const frame = (x, y, w, h, inner) => {
    const texts = [];
    for (let j = 0; j < h; ++j) {
      const edge = j === 0 || j === h - 1;
      texts.push([x, y + j, " ".repeat(w), edge ? grey : inner]);
      if (!edge) texts.push([x, y + j, " ", grey], [x + w - 1, y + j, " ", grey]);
    }
    return texts;
  };
  const menu = [...frame(16, 9, 43, 14, red), [21, 11, "START SUDBINKE", red], [21, 20, "IZLAZAK IZ SUDBINKE", red]];
  const form = [...frame(23, 10, 33, 10, green), [25, 13, "Neko Ime:", green]];
  const types = [...frame(33, 12, 33, 9, red), [36, 14, "Ljubavna Sudbinka", red]];
  const cases = [
    ["a panel alone is read whole", [[0, 1, "banner", blue], ...menu], [[21, 11, "START SUDBINKE"], [21, 20, "IZLAZAK IZ SUDBINKE"]], []],
    ["the form over the menu", [[0, 1, "banner", blue], ...menu, ...form], [[0, 1, "banner"], [25, 13, "Neko Ime:"]], ["ST", "IZLAZAK"]],
    ["the type menu over the form's edge", [...menu, ...form, ...types], [[36, 14, "Ljubavna Sudbinka"]], ["Neko Ime", "IZLAZAK"]],
  ];
  for (const [name, texts, kept, gone] of cases) {
    const { lines, background } = screen(texts);
    const seen = uncovered(lines, background);
    for (const [x, y, text] of kept) assert.equal(seen[y].slice(x, x + text.length), text, `${name}: "${text}" stays`);
    const all = seen.join("\n");
    for (const text of gone) assert.ok(!all.includes(text), `${name}: "${text}" goes`);
  }
});

test("a row that lost more than typing deletes is said anew; a deleted letter says nothing", () => {
  const all = new Array(25).fill(true);
  const row = (text) => screen([[10, 12, text, blue]]).lines;
  const cases = [
    ["most of a row gone", "Brenka misli na tebe!", "Brenka", "Brenka"],
    ["a row cleared to one word", "Prijateljska Sudbinka", "Sudbinka", "Sudbinka"],
    ["Backspace", "Brenka", "Brenk", ""],
  ];
  for (const [name, before, after, want] of cases) {
    const announcer = new Announcer();
    announcer.next(row(before), null, -1, all);
    assert.equal(announcer.next(row(after), null, -1, all), want, name);
  }
});
