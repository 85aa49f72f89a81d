// What the screen says, for those who do not see it: from the 25 rows as
// text and the cells' colours, the menu item the screen highlights, and
// what a screen reader is told when the screen changes. It works on what a
// PC user sees, not on the program's screens: a highlighted item is a run
// of light grey text set into a panel of another colour, and a row counts
// once it has stood still (the stream of prophecies never does, so it is
// not read out line by line). Only ReadingLayer touches the page, in the
// element it is given: page.js calls it all as self.sudbinkaScreenText,
// and the unit tests run it under node.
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
  // row holds nothing else (the banner of asterisks, a box's edge). A word
  // written with a blank between its letters ("S U D B I N K A") is read
  // as the word, and a frame's edge that touches a word ("1997.|") goes.
  function spoken(row) {
    const words = row
      .split(/\s+/)
      .map((w) => w.replace(edges, ""))
      .filter((w) => w && !drawing.test(w));
    if (!words.some((w) => letterOrDigit.test(w))) return "";
    return row.includes(" ") ? joinSpaced(row, words) : words.join(" ");
  }
  const edges = /^[|\u2502\u2551]+|[|\u2502\u2551]+$/g;

  // Runs of three or more single letters with one blank between them, as a
  // title is spaced out, become the word they spell.
  function joinSpaced(row, words) {
    const spaced = /(?:^|(?<=\s))\p{L}(?: \p{L}){2,}(?=\s|$)/gu;
    const joined = row.replace(spaced, (run) => run.replace(/ /g, ""));
    if (joined === row) return words.join(" ");
    return spoken(joined);
  }

  // Block letters drawn in asterisks, five rows high, the way a 1997
  // screen writes a name large: read back letter by letter against the
  // shapes below (each column of a letter from the top, "*" and " "), so
  // the banner is read as its word. A shape not known ends the reading:
  // such a banner is left unsaid rather than said wrong.
  const blockLetters = new Map(
    Object.entries({
      A: [" *** ", "*   *", "*****", "*   *", "*   *"],
      B: ["**** ", "*   *", "**** ", "*   *", "**** "],
      D: ["**** ", "*   *", "*   *", "*   *", "**** "],
      I: ["***", " * ", " * ", " * ", "***"],
      K: ["*   *", "*  * ", "***  ", "*  * ", "*   *"],
      N: ["*   *", "**  *", "* * *", "*  **", "*   *"],
      S: [" ****", "*    ", " *** ", "    *", "**** "],
      U: ["*   *", "*   *", "*   *", "*   *", " *** "],
      1: [" * ", "** ", " * ", " * ", "***"],
      ".": [" ", " ", " ", " ", "*"],
      b: ["*   ", "*   ", "*** ", "*  *", "*** "],
    }).map(([letter, shape]) => [shape.join("/"), letter]),
  );

  // The word the block letters of rows top..top+4 spell, or null.
  function blockWord(lines, top) {
    const band = lines.slice(top, top + 5);
    if (band.length < 5 || !band.every((r) => /^[ *]*\*[ *]*$/.test(r))) return null;
    const width = Math.max(...band.map((r) => r.length));
    const at = (x) => band.map((r) => r[x] ?? " ").join("");
    let word = "";
    let x = 0;
    let gap = 0;
    while (x < width) {
      if (!at(x).includes("*")) {
        ++x;
        ++gap;
        continue;
      }
      const start = x;
      while (x < width && at(x).includes("*")) ++x;
      const shape = band.map((r) => (r.slice(start, x) + " ".repeat(x - start)).slice(0, x - start)).join("/");
      const letter = blockLetters.get(shape);
      if (letter === undefined) return null;
      if (word && gap >= 3) word += " ";
      word += letter;
      gap = 0;
    }
    return word;
  }

  // The screen as a reader takes it in: per row its words (spoken()), a
  // banner of block letters as its word on its first row and nothing on
  // the others. Returns 25 strings, "" for a row with nothing to read.
  function readable(lines) {
    const out = lines.map(spoken);
    for (let y = 0; y + 5 <= lines.length; ++y) {
      const word = blockWord(lines, y);
      if (word === null) continue;
      out[y] = word;
      for (let k = 1; k < 5; ++k) out[y + k] = "";
      y += 4;
    }
    return out;
  }

  // What a panel drawn over another leaves of the one beneath is not read:
  // those are pieces of a screen the user has left ("ST", "PO", "Neki
  // bro"). A panel is a rectangle framed in light grey, at least 3x3; one
  // that holds no other panel lies on top. Every cell of another colour
  // than the screen's own that joins a top panel without being inside it
  // belongs to a panel beneath, and is blanked in the rows returned.
  function uncovered(lines, background) {
    const bg = (x, y) => background(y * columns + x);
    const counts = new Map();
    for (let i = 0; i < columns * rows; ++i) counts.set(background(i), (counts.get(background(i)) ?? 0) + 1);
    const screenColour = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
    const panels = [];
    for (let y = 0; y < rows; ++y) {
      for (let x = 0; x < columns; ++x) {
        if (bg(x, y) !== lightGrey) continue;
        let right = x;
        while (right + 1 < columns && bg(right + 1, y) === lightGrey) ++right;
        let bottom = y;
        while (bottom + 1 < rows && bg(x, bottom + 1) === lightGrey) ++bottom;
        if (right - x < 2 || bottom - y < 2) continue;
        let framed = true;
        for (let i = x; i <= right && framed; ++i) framed = bg(i, bottom) === lightGrey;
        for (let j = y; j <= bottom && framed; ++j) framed = bg(right, j) === lightGrey;
        if (framed) panels.push({ x, y, right, bottom });
      }
    }
    const inside = (p, x, y) => x >= p.x && x <= p.right && y >= p.y && y <= p.bottom;
    const contains = (p, q) => p !== q && inside(p, q.x, q.y) && inside(p, q.right, q.bottom);
    const tops = panels.filter((p) => !panels.some((q) => contains(p, q)));
    if (tops.length === 0) return lines;
    // The cells that join the top panels, found outward from them.
    const joined = new Uint8Array(columns * rows);
    const queue = [];
    for (const p of tops) {
      for (let y = p.y; y <= p.bottom; ++y) {
        for (let x = p.x; x <= p.right; ++x) {
          joined[y * columns + x] = 1;
          queue.push([x, y]);
        }
      }
    }
    const out = lines.map((l) => [...l]);
    let changed = false;
    while (queue.length) {
      const [x, y] = queue.pop();
      for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]]) {
        if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
        const i = ny * columns + nx;
        if (joined[i] || bg(nx, ny) === screenColour) continue;
        joined[i] = 1;
        queue.push([nx, ny]);
        if (!tops.some((p) => inside(p, nx, ny)) && out[ny][nx] !== " ") {
          out[ny][nx] = " ";
          changed = true;
        }
      }
    }
    return changed ? out.map((l) => l.join("")) : lines;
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

  // The screen as a reader goes through it, kept in `box` (the canvas's own
  // content, so a reader finds it in the screen it has the focus on): a
  // paragraph for each row that has something to read, the highlighted
  // item in a <mark>. Nothing in it is announced; the live region does that.
  class ReadingLayer {
    constructor(box) {
      this.box = box;
      this.shown = "";
    }

    show(lines, mark) {
      const read = readable(lines);
      const shown = JSON.stringify([read, mark && mark.text]);
      if (shown === this.shown) return;
      this.shown = shown;
      const document = this.box.ownerDocument;
      const paragraphs = [];
      read.forEach((text, y) => {
        if (!text) return;
        const p = document.createElement("p");
        const at = mark && mark.row === y ? text.indexOf(mark.text) : -1;
        if (at < 0) {
          p.textContent = text;
        } else {
          const item = document.createElement("mark");
          item.textContent = mark.text;
          p.append(text.slice(0, at), item, text.slice(at + mark.text.length));
        }
        paragraphs.push(p);
      });
      // Never empty: a screen reader takes an application with nothing in
      // it for a bare control, and does not give it the keys.
      if (paragraphs.length === 0) {
        const p = document.createElement("p");
        p.textContent = "Prazan zaslon";
        paragraphs.push(p);
      }
      this.box.replaceChildren(...paragraphs);
    }
  }

  exports.ReadingLayer = ReadingLayer;
  exports.spoken = spoken;
  exports.readable = readable;
  exports.uncovered = uncovered;
  exports.highlighted = highlighted;
  exports.Announcer = Announcer;
})((self.sudbinkaScreenText = {}));
