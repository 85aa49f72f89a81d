// What the screen says, for those who do not see it: from the 25 rows as
// text and the cells' colours, the menu item the screen highlights, and
// what a screen reader is told when the screen changes. It works on what a
// PC user sees, not on the program's screens: a highlighted item is a run
// of light grey text set into a panel of another colour, and a row counts
// once it has stood still (the stream of prophecies never does, so it is
// not read out line by line). It touches no page: page.js calls it as
// self.sudbinkaScreenText, and the unit tests run it under node.
"use strict";

(function (exports) {
  const columns = 80;
  const rows = 25;
  const lightGrey = 7;

  // Frame lines, blocks and the runs of - = + | * a 1997 screen draws its
  // boxes and banners with: a word made only of these is left unsaid.
  const drawing = /^[\u2500-\u259f\u25a0\-=+|*_#~<>^.:\u00a0]+$/;
  const letterOrDigit = /[\p{L}\p{N}]/u;

  // A row as it is read out: its words without the frames, or "" when the
  // row holds nothing else (the banner of asterisks, a box's edge).
  function spoken(row) {
    const words = row.split(/\s+/).filter((w) => w && !drawing.test(w));
    if (!words.some((w) => letterOrDigit.test(w))) return "";
    return words.join(" ");
  }

  // The highlighted menu item: a run of text on light grey, starting and
  // ending with a character, with the same other background on either
  // side (an item of a red or green panel). A grey panel's own rows start
  // with blanks and an input bar ends with them, so neither counts.
  // `background(i)` is the background of cell i. Returns its text and row
  // (0-based) and its first column (0-based), or null.
  function highlighted(lines, background) {
    for (let y = 0; y < rows; ++y) {
      const line = lines[y];
      let x = 0;
      while (x < columns) {
        if (background(y * columns + x) !== lightGrey) {
          ++x;
          continue;
        }
        const start = x;
        while (x < columns && background(y * columns + x) === lightGrey) ++x;
        if (start === 0 || x === columns) continue;
        const side = background(y * columns + start - 1);
        if (side !== background(y * columns + x)) continue;
        const text = line.slice(start, x);
        if (text[0] === " " || text[text.length - 1] === " " || !letterOrDigit.test(text)) continue;
        return { text, row: y, column: start };
      }
    }
    return null;
  }

  // Remembers what the reader has been told and says what is new:
  //   - a new page (rows changed): their words, then the highlighted item;
  //   - one row changed by a few characters (typing): those characters;
  //   - only the highlight moved: the item;
  //   - nothing but the cursor moved to another row (the next field of a
  //     form): that row. `cursorRow` -1: not known (the program runs on).
  // `mark` is the highlighted item (highlighted()); `settled[y]` says the
  // row has stood still long enough to be read; rows that have not are
  // left for a later call.
  class Announcer {
    constructor() {
      this.told = new Array(rows).fill("");
      this.item = "";
      this.cursorRow = -1;
    }

    next(lines, mark, cursorRow, settled) {
      const changed = [];
      for (let y = 0; y < rows; ++y) {
        if (settled[y] && lines[y] !== this.told[y]) changed.push(y);
      }
      const item = mark && settled[mark.row] ? mark.text : "";
      const said = this.said(lines, changed, item, cursorRow);
      for (const y of changed) this.told[y] = lines[y];
      if (!mark || settled[mark.row]) this.item = item;
      if (cursorRow >= 0) this.cursorRow = cursorRow;
      return said;
    }

    said(lines, changed, item, cursorRow) {
      const parts = [];
      const typed = changed.length === 1 ? difference(this.told[changed[0]], lines[changed[0]]) : null;
      if (typed !== null) {
        parts.push(typed);
      } else if (changed.length > 0) {
        parts.push(...changed.map((y) => spoken(lines[y])));
        if (item && changed.length > 1) parts.push(`Odabrano: ${item}`);
      } else if (item && item !== this.item) {
        parts.push(item);
      }
      // The cursor gone to another row (the next field of a form) says
      // that row, unless it was said already: the last letters of a field
      // and the move to the next can come in one look at the screen when
      // the keys come quickly.
      const moved = cursorRow >= 0 && cursorRow < rows && cursorRow !== this.cursorRow;
      if (moved && (typed !== null || !changed.includes(cursorRow))) parts.push(spoken(lines[cursorRow]));
      return parts.filter((p) => p).join("\n");
    }
  }

  // What typing changed in a row: the few characters added (or "" for a
  // deletion), or null when the row changed more than typing does.
  function difference(before, after) {
    let start = 0;
    while (start < before.length && before[start] === after[start]) ++start;
    let end = 0;
    while (end < before.length - start && before[before.length - 1 - end] === after[after.length - 1 - end]) ++end;
    const added = after.slice(start, after.length - end).trim();
    const removed = before.slice(start, before.length - end).trim();
    if (added.length > 3 || removed.length > 3) return null;
    return added;
  }

  exports.spoken = spoken;
  exports.highlighted = highlighted;
  exports.Announcer = Announcer;
})((self.sudbinkaScreenText = {}));
