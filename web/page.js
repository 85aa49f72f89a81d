// The page's side of the web device: it paints the page frame the program
// presents onto a 720x400 canvas (80x25 cells of 9x16 pixels, the VGA text
// mode) scaled in whole device pixels, blinks at the PC's rate with the
// cursor the VGA draws, keeps the screen's text for screen readers and for
// copying, and hands the program its keys: the keyboard's while the screen
// has the focus, the phone keyboard's through a hidden input field, and the
// row of keys on touch screens. When the program cannot start it says why.
//
// The program runs on this same thread and comes back here only while it
// waits. A present marks cells as unpainted and asks for a paint; the page
// paints only those cells, at most 30 times a second. While the program
// waits for a key nothing runs but a timer at each turn of the blink phase
// (four a second), which paints the few cells that blink.
"use strict";

(() => {
  const columns = 80;
  const rows = 25;
  const cellWidth = 9;
  const cellHeight = 16;
  const width = columns * cellWidth;
  const height = rows * cellHeight;

  // Offsets in the device's PageFrame (src/web/web_device.h).
  const frameUnpainted = 8000;
  const frameCursorX = 10000;
  const frameCursorY = 10004;

  // The 16 VGA colours, as little-endian RGBA words for the image data.
  const vga = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const palette = new Uint32Array(
    vga.map((rgb) => 0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)),
  );
  const cssColours = vga.map((rgb) => `#${rgb.toString(16).padStart(6, "0")}`);

  const canvas = document.getElementById("screen");
  const screenArea = document.getElementById("screen-area");
  const rowsBox = document.getElementById("rows");
  const said = document.getElementById("said");
  const problem = document.getElementById("problem");
  const typing = document.getElementById("typing");
  const again = document.getElementById("again");
  const blinkingButton = document.getElementById("blinking");
  const blinkHalfPeriod = 250; // ms shown, then as long hidden, as a PC blinks

  const trace = Array.isArray(window.sudbinkaTrace) ? window.sudbinkaTrace : null;
  const record = trace ? (kind, value) => trace.push([performance.now(), kind, value]) : null;

  // --- when the page cannot start -------------------------------------------

  let failed = false;

  // Shows why the program cannot run, in place of the screen.
  function fail(message) {
    if (failed) return;
    failed = true;
    problem.textContent = message;
    problem.hidden = false;
    screenArea.hidden = true;
    if (record) record("failed", message);
  }

  const missing = (file, why) =>
    `Sudbinka se ne može pokrenuti: datoteka ${file} nije se učitala (${why}). ` +
    "Osvježite stranicu; ako se to ponovi, na poslužitelju nedostaje dio stranice.";

  // Opened from the disk, the browser lets the page load neither the
  // program nor the font; a local server is all it takes.
  if (location.protocol === "file:") {
    fail(
      "Sudbinka se ne može pokrenuti iz datoteke na disku: preglednik tako otvorenoj stranici " +
        "ne da učitati program. Poslužite mapu stranice, npr. naredbom node web/serve.mjs, " +
        "i otvorite adresu koju ona ispiše (http://127.0.0.1:8080/).",
    );
    return;
  }
  if (typeof createSudbinka !== "function") {
    fail(missing("sudbinka.js", "nema je"));
    return;
  }

  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);

  let module = null;
  let pageFrame = 0; // address of the PageFrame in the module's memory
  let frameCells = null; // views of it
  let frameUnpaintedCells = null;
  let font = null; // 256 glyphs x 16 rows of 9 bits
  let emptyGlyph = null; // per code, 1 where its glyph has no pixel set
  let firstPaint = 0;
  let keyWaiter = null; // the program's way on, while it waits for a key

  // --- painting -------------------------------------------------------------
  //
  // Blinking cells and the cursor are painted in their phase: a paint of an
  // animation paints them as it finds the phase, and while the program
  // rests a timer at each turn of the phase paints just them. With blinking
  // off (the page's control, or prefers-reduced-motion) blinking text and
  // the cursor stand still, shown, and no timer runs at all.

  let steady = false; // blinking off
  let phaseShown = true; // the blink phase the canvas shows
  let cursorCell = -1; // the cell whose paint has the cursor in it
  let phaseTimer = 0;
  // Per row, when the program last changed it (performance.now()), for the
  // text layer: a row that keeps changing is not read out.
  const rowChanged = new Float64Array(rows);
  const rowUnread = new Uint8Array(rows); // changed since the text last took it in
  // Per row, the first and last column painted in a paint.
  const spanStart = new Int16Array(rows);
  const spanEnd = new Int16Array(rows);
  const spanSolid = new Int8Array(rows); // its one background if all blank, else -1
  const blanks = new Int16Array(columns); // a row's blank cells, in a paint
  // Per row, its blinking cells as the last look at it found them. Between
  // presents only the blinking cells and the cursor's can need a paint, so
  // a turn of the phase looks at just their rows: a look at all 2000 cells
  // four times a second, in a function that idle never warms up, cost the
  // page's thread about 0.2 ms each time (7.6 ms in 10 s, now 1.6 ms).
  const rowBlinking = new Uint8Array(rows);
  let presented = true; // the program presented (or the page marked cells) since the last paint

  function shownAt(now) {
    return Math.floor(now / blinkHalfPeriod) % 2 === 0;
  }

  // One cell's pixels: its glyph in its colours (hidden in the hidden
  // phase if it blinks), with the underline cursor if it has it.
  function paintCell(index, value, on, cursorHere) {
    const glyph = (value & 0xff) * cellHeight;
    const fg = palette[(value >> 8) & 15];
    const bg = palette[(value >> 12) & 7];
    const hide = (value & 0x8000) !== 0 && !on;
    const row = (index / columns) | 0;
    const start = row * cellHeight * width + (index - row * columns) * cellWidth;
    // Each pixel is the background with the difference to the foreground
    // where the glyph's bit is set: no branches, and a whole screen in a
    // quarter of a millisecond.
    const diff = fg ^ bg;
    for (let y = 0, p = start; y < cellHeight; ++y, p += width) {
      let bits = hide ? 0 : font[glyph + y];
      if (cursorHere && y >= 14) bits = 0x1ff;
      pixels[p] = bg ^ (diff & -(bits & 1));
      pixels[p + 1] = bg ^ (diff & -((bits >> 1) & 1));
      pixels[p + 2] = bg ^ (diff & -((bits >> 2) & 1));
      pixels[p + 3] = bg ^ (diff & -((bits >> 3) & 1));
      pixels[p + 4] = bg ^ (diff & -((bits >> 4) & 1));
      pixels[p + 5] = bg ^ (diff & -((bits >> 5) & 1));
      pixels[p + 6] = bg ^ (diff & -((bits >> 6) & 1));
      pixels[p + 7] = bg ^ (diff & -((bits >> 7) & 1));
      pixels[p + 8] = bg ^ (diff & -((bits >> 8) & 1));
    }
  }

  function frameViews() {
    const heap = module.HEAPU8;
    if (!frameCells || frameCells.buffer !== heap.buffer) {
      frameCells = new Uint32Array(heap.buffer, pageFrame, columns * rows);
      frameUnpaintedCells = heap.subarray(pageFrame + frameUnpainted, pageFrame + frameUnpainted + columns * rows);
    }
  }

  // A cell the page marks for its own repaint (the cursor came or went),
  // apart from the device's mark of 1 for a cell the program changed.
  const repaint = 2;

  function paint() {
    if (!module || !font) return;
    frameViews();
    const heap = module.HEAPU8;
    const cells = frameCells;
    const unpainted = frameUnpaintedCells;
    const now = performance.now();
    const on = steady || shownAt(now);
    const turned = on !== phaseShown;
    phaseShown = on;
    const cx = heap[pageFrame + frameCursorX];
    const cy = heap[pageFrame + frameCursorY];
    const cursor = (cy - 1) * columns + cx - 1;
    const under = cells[cursor];
    // A cursor in its cell's own background colour shows nothing to blink.
    const cursorShows = ((under >> 8) & 15) !== ((under >> 12) & 7);
    const wantCursor = on ? cursor : -1;
    const wholeLook = presented;
    presented = false;
    let cursorRowFrom = -1;
    let cursorRowTo = -1;
    if (wantCursor !== cursorCell) {
      if (cursorCell >= 0) {
        unpainted[cursorCell] = unpainted[cursorCell] || repaint;
        cursorRowFrom = (cursorCell / columns) | 0;
      }
      if (wantCursor >= 0) {
        unpainted[wantCursor] = unpainted[wantCursor] || repaint;
        cursorRowTo = (wantCursor / columns) | 0;
      }
      cursorCell = wantCursor;
    }

    spanStart.fill(columns);
    spanEnd.fill(-1);
    let count = 0;
    let blinking = 0;
    let blankCount = 0;
    for (let row = 0, i = 0; row < rows; ++row) {
      if (!wholeLook && row !== cursorRowFrom && row !== cursorRowTo && !(turned && rowBlinking[row] > 0)) {
        blinking += rowBlinking[row];
        spanSolid[row] = -1;
        i += columns;
        continue;
      }
      // Whether the row's painted stretch is one unbroken run of blank
      // cells of one background (its colour then, else -1): the intro's
      // bands, a panel growing.
      let solid = -2;
      let rowBlinks = 0;
      for (let column = 0; column < columns; ++column, ++i) {
        const value = cells[i];
        const blinks = (value & 0x8000) !== 0;
        if (blinks) ++rowBlinks;
        const mark = unpainted[i];
        if (!mark && !(turned && blinks)) continue;
        unpainted[i] = 0;
        if (mark === 1) {
          rowChanged[row] = now;
          rowUnread[row] = 1;
        }
        const blank = i !== cursorCell && (emptyGlyph[value & 0xff] === 1 || (blinks && !on));
        const bg = (value >> 12) & 7;
        if (solid === -2) solid = blank ? bg : -1;
        else if (solid !== bg || !blank || spanEnd[row] !== column - 1) solid = -1;
        // A blank cell waits: in a solid stretch its row is filled whole.
        if (blank) blanks[blankCount++] = column;
        else paintCell(i, value, on, i === cursorCell);
        if (column < spanStart[row]) spanStart[row] = column;
        spanEnd[row] = column;
        ++count;
      }
      rowBlinking[row] = rowBlinks;
      blinking += rowBlinks;
      spanSolid[row] = solid;
      if (solid >= 0) {
        const colour = palette[solid];
        const left = spanStart[row] * cellWidth;
        const right = (spanEnd[row] + 1) * cellWidth;
        for (let y = 0, p = row * cellHeight * width; y < cellHeight; ++y, p += width) pixels.fill(colour, p + left, p + right);
      } else {
        for (let k = 0; k < blankCount; ++k) {
          const c = row * columns + blanks[k];
          paintCell(c, cells[c], on, c === cursorCell);
        }
      }
      blankCount = 0;
    }
    // Only what changed goes to the canvas: a solid stretch as a filled
    // rectangle (far cheaper for the browser than image data), the rest as
    // the rectangle around each block of rows with changes (a turn of the
    // phase is the blinking cells and the cursor's one cell).
    let blockTop = -1;
    let blockStart = columns;
    let blockEnd = -1;
    for (let y = 0; y <= rows; ++y) {
      const asImage = y < rows && spanEnd[y] >= 0 && spanSolid[y] < 0;
      if (asImage) {
        if (blockTop < 0) blockTop = y;
        blockStart = Math.min(blockStart, spanStart[y]);
        blockEnd = Math.max(blockEnd, spanEnd[y]);
        continue;
      }
      if (blockTop >= 0) {
        const x = blockStart * cellWidth;
        context.putImageData(image, 0, 0, x, blockTop * cellHeight, (blockEnd - blockStart + 1) * cellWidth, (y - blockTop) * cellHeight);
        blockTop = -1;
        blockStart = columns;
        blockEnd = -1;
      }
      if (y < rows && spanEnd[y] >= 0) {
        context.fillStyle = cssColours[spanSolid[y]];
        context.fillRect(spanStart[y] * cellWidth, y * cellHeight, (spanEnd[y] - spanStart[y] + 1) * cellWidth, cellHeight);
      }
    }

    // The next turn of the phase, when anything on the screen blinks.
    if (!steady && !phaseTimer && !document.hidden && (blinking > 0 || cursorShows)) {
      phaseTimer = setTimeout(turnPhase, (Math.floor(now / blinkHalfPeriod) + 1) * blinkHalfPeriod - now + 1);
    }

    if (record) record("paint", count);
    if (!firstPaint && count > 0) {
      firstPaint = now;
      if (record) record("first-paint", 0);
    }
    return count;
  }

  // A turn of the phase paints at once, unless a paint is coming anyway
  // (it then shows the new phase): that paint may have to wait for the end
  // of the program's last pause.
  function turnPhase() {
    phaseTimer = 0;
    if (!paintTimer) paintNow();
  }

  // Every cell painted anew, at once, whatever paint was coming: the blink
  // setting changed, or the page comes back into view, where the browser
  // has held its timers back for as long as a second.
  function repaintAll() {
    if (!module || !font) return;
    frameViews();
    for (let i = 0; i < columns * rows; ++i) frameUnpaintedCells[i] = frameUnpaintedCells[i] || repaint;
    presented = true;
    clearTimeout(phaseTimer);
    phaseTimer = 0;
    if (paintTimer > 0) clearTimeout(paintTimer);
    paintNow();
  }

  // A paint costs the page's thread far more than a step of an animation
  // (the canvas goes to the compositor whole), and the fastest animations
  // present every two milliseconds. So the page paints on a timer, at most
  // every `paintInterval` (30 frames a second during an animation; the
  // browser shows each on its next display frame), and the program does not
  // wait for a pause that ends before the coming paint: that paint shows its
  // end anyway (see nextPaint). A screen the program then waits on is
  // painted once its last pause is over.
  const paintInterval = 33;
  let lastPaint = -Infinity;
  let paintTimer = 0; // the timer's id; -1: a paint once the program hands back; 0: none
  let paintTimerAt = 0;
  const atWake = -2; // paintTimer: a paint as the program wakes (page.sleep)

  function paintNow() {
    paintTimer = 0;
    const now = performance.now();
    // Only a paint that drew something holds the next one back: the
    // program's first screen is painted as soon as it is presented.
    if (paint() > 0) lastPaint = now;
    if (keyWaiter && textDue) {
      // The screen the program waits on is painted: the text follows it.
      textDue = false;
      setTimeout(() => updateText(true));
    }
  }

  // The coming paint, at `at`, or as soon as the program has handed the
  // thread back if that has passed (a key's echo).
  let paintSoon = false;
  function paintAt(at) {
    clearTimeout(paintTimer);
    const now = performance.now();
    paintTimerAt = Math.max(at, now);
    if (at > now) {
      paintTimer = setTimeout(paintNow, at - now);
      return;
    }
    paintTimer = -1; // pending, without a timer
    if (paintSoon) return;
    paintSoon = true;
    queueMicrotask(() => {
      paintSoon = false;
      if (paintTimer === -1) paintNow();
    });
  }

  // A paint as soon as the 30 frames a second allow, or at `at` if that is
  // sooner; a pending paint may only come sooner.
  function requestPaint(at = lastPaint + paintInterval) {
    if (paintTimer && at >= paintTimerAt) return;
    paintAt(at);
  }

  // When the coming paint will run at the earliest, in performance.now()
  // milliseconds; 0 when none is waiting on its timer.
  function nextPaint() {
    return paintTimer ? paintTimerAt : 0;
  }

  // The program begins to wait: for a key, or in a pause of `restingPause`
  // or more (rest), or in a short pause. `shownFrom`: its last pause ends
  // then, so the screen it waits on is painted no sooner.
  let resting = false;
  function waiting(rest, shownFrom = 0) {
    if (rest !== resting) {
      resting = rest;
      // The screen the program rests on is painted as soon as its last
      // pause is over, and not before.
      if (rest) paintAt(shownFrom);
      else requestPaint(0);
    } else if (rest && paintTimer) {
      paintAt(shownFrom);
    }
  }

  // --- the screen as text ---------------------------------------------------
  //
  // The 25 rows, laid as transparent text over the canvas (a reader finds
  // them; a pointer selects and copies them), and a polite live region with
  // what changed (screen_text.js). They follow the screen when the program
  // waits for a key, and twice a second while it runs on, where only rows
  // that have stood still half a second are read out.

  const screenText = window.sudbinkaScreenText;
  const announcer = new screenText.Announcer();
  const rowBoxes = [];
  for (let y = 0; y < rows; ++y) {
    const row = document.createElement("div");
    row.textContent = " ".repeat(columns);
    rowBoxes.push(row);
    rowsBox.append(row);
  }
  // The layer is drawn only while a selection is in it: laid over the
  // canvas, even transparent text makes the browser composite the layer
  // again at every turn of the blink (a third of what a turn costs it).
  // Readers and selection find it all the same; the selection shows at once.
  document.addEventListener("selectionchange", () => {
    const selection = document.getSelection();
    const inRows = selection !== null && !selection.isCollapsed && rowsBox.contains(selection.anchorNode);
    rowsBox.classList.toggle("selecting", inRows);
  });
  // What a reader goes through (the canvas's content): the screen's words
  // when the program waits for a key, and while it runs on at most once a
  // second, so the last prophecies of a stream can be read again; it is
  // never announced.
  const reading = new screenText.ReadingLayer(canvas);
  const readingInterval = 1000;
  let readingShown = -Infinity;
  function showReading(lines, mark, now) {
    reading.show(lines, mark);
    readingShown = now;
  }
  // Said once the program has ended, after its last screen's words, as the
  // screen itself does not say it.
  let endDue = false;
  const ended = "Program je završio. Bilo koja tipka ili gumb Pokreni ponovo pokreće ga iznova.";
  const settleTime = 400;
  const textInterval = 500;
  let textDue = false; // the screen the program waits on is not yet in text
  let textTimer = 0;
  const settled = new Array(rows).fill(true);

  // One row of the text layer, the highlighted item in a <mark>.
  function showRow(y, line, mark) {
    const box = rowBoxes[y];
    const shown = mark ? `${mark.column}:${line}` : line;
    if (box.dataset.shown === shown) return;
    box.dataset.shown = shown;
    if (!mark) {
      box.textContent = line;
      return;
    }
    const item = document.createElement("mark");
    item.textContent = mark.text;
    box.replaceChildren(line.slice(0, mark.column), item, line.slice(mark.column + mark.text.length));
  }

  // The rows as shown, and as read: without what a panel on top covers.
  function screenLines() {
    frameViews();
    const shown = module.UTF8ToString(module._sudbinka_screen_text()).split("\n");
    const cells = frameCells;
    const background = (i) => (cells[i] >> 12) & 7;
    const lines = screenText.uncovered(shown, background);
    return { shown, lines, mark: screenText.highlighted(lines, background) };
  }

  function updateText(still) {
    if (!module) return;
    const { shown, lines, mark } = screenLines();
    const now = performance.now();
    for (let y = 0; y < rows; ++y) {
      settled[y] = still || now - rowChanged[y] >= settleTime;
      if (settled[y]) rowUnread[y] = 0;
      showRow(y, shown[y], mark && mark.row === y ? mark : null);
    }
    if (still || now - readingShown >= readingInterval) showReading(lines, mark, now);
    const cursorRow = module.HEAPU8[pageFrame + frameCursorY] - 1;
    let news = announcer.next(lines, mark, still ? cursorRow : -1, settled);
    if (endDue && still) {
      // After the last screen's words, the end the screen does not say.
      news = news ? `${news}\n${ended}` : ended;
      endDue = false;
    }
    if (news) {
      said.textContent = news;
      if (record) record("said", news);
    }
  }

  // While the program runs on, the text is looked at only when a row the
  // program changed has stood still since: through the intro's bands or a
  // stream every row keeps changing, and nothing is read.
  function textTick() {
    textTimer = 0;
    if (keyWaiter) return;
    const now = performance.now();
    if (now - readingShown >= readingInterval) {
      const { lines, mark } = screenLines();
      showReading(lines, mark, now);
    }
    for (let y = 0; y < rows; ++y) {
      if (rowUnread[y] && now - rowChanged[y] >= settleTime) {
        updateText(false);
        break;
      }
    }
    textTimer = setTimeout(textTick, textInterval);
  }

  function programRuns() {
    if (!textTimer) textTimer = setTimeout(textTick, textInterval);
  }

  // --- sizing ---------------------------------------------------------------

  // Room kept around the screen for its focus ring, in CSS pixels.
  const ringRoom = 3;

  // The monitor the PC was made for showed its 720x400 text mode at 4:3,
  // each pixel 1.35 times as tall as it is wide; the page shows it so when
  // asked (the "4:3" control), and in square whole pixels by default.
  const crtPixelHeight = 1.35;
  let crtShape = false;
  // Upright on a touch screen, the screen takes the top of the page at its
  // full width, with the row of keys right under it (style.css lays that
  // out by the same test); held sideways, or on a desktop, it is centred in
  // all the room there is.
  const portrait = matchMedia("(orientation: portrait)");
  const coarsePointer = matchMedia("(pointer: coarse)");

  // The largest whole number of device pixels a VGA pixel can take; on a
  // dense screen (a phone), where whole numbers would leave a tenth of the
  // room or more unused, or at the 4:3 shape, the screen fills the room at
  // the exact ratio instead, still without smoothing: its uneven pixels are
  // too small to see there. The text layer takes the same box, its rows
  // stretched to the cells.
  function fit() {
    const stage = screenArea.parentElement;
    const upright = portrait.matches && (coarsePointer.matches || document.body.classList.contains("touch"));
    const dpr = window.devicePixelRatio || 1;
    const aspect = crtShape ? crtPixelHeight : 1;
    const roomWidth = Math.max(0, stage.clientWidth - 2 * ringRoom) * dpr;
    // Upright, the stage is as tall as the screen at the full width (but
    // for a window too short even for that).
    const roomHeight = upright
      ? Math.max(0, window.innerHeight * 0.6 - 2 * ringRoom) * dpr
      : Math.max(0, stage.clientHeight - 2 * ringRoom) * dpr;
    const ratio = Math.min(roomWidth / width, roomHeight / (height * aspect));
    let scale = Math.floor(ratio);
    if (scale < 1 || crtShape || (dpr >= 2 && scale < ratio * 0.9)) scale = ratio;
    const w = Math.floor(width * scale);
    const h = Math.floor(height * scale * aspect);
    screenArea.style.width = `${w / dpr}px`;
    screenArea.style.height = `${h / dpr}px`;
    screenArea.style.left = `${ringRoom + Math.floor((roomWidth - w) / 2) / dpr}px`;
    if (upright) {
      document.body.style.setProperty("--upright-height", `${h / dpr + 2 * ringRoom}px`);
      screenArea.style.top = `${ringRoom}px`;
    } else {
      screenArea.style.top = `${ringRoom + Math.floor((roomHeight - h) / 2) / dpr}px`;
    }
    const rowHeight = h / dpr / rows;
    rowsBox.style.fontSize = `${rowHeight * 0.8}px`;
    rowsBox.style.lineHeight = `${rowHeight}px`;
    rowsBox.style.transform = "";
    const natural = rowsBox.offsetWidth;
    if (natural > 0) rowsBox.style.transform = `scaleX(${w / dpr / natural})`;
  }

  // The stage changes with the window, the zoom and the controls below it
  // (the row of keys, "Pokreni ponovo"): whatever changes it, the screen
  // follows, so nothing covers anything.
  new ResizeObserver(fit).observe(screenArea.parentElement);
  portrait.addEventListener("change", fit);
  // A change of zoom changes devicePixelRatio without always resizing.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener(
      "change",
      () => {
        fit();
        watchRatio();
      },
      { once: true },
    );
  })();

  // --- blinking on and off --------------------------------------------------

  const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");
  const blinkKey = "sudbinka.blinking";

  function storedBlinking() {
    try {
      return localStorage.getItem(blinkKey);
    } catch {
      return null; // storage refused: the browser's setting alone counts
    }
  }

  function applyBlinking() {
    const stored = storedBlinking();
    const blinking = stored === null ? !reducedMotion.matches : stored === "on";
    blinkingButton.setAttribute("aria-pressed", String(blinking));
    if (steady === !blinking) return;
    steady = !blinking;
    repaintAll();
  }

  blinkingButton.addEventListener("click", () => {
    const blinking = blinkingButton.getAttribute("aria-pressed") !== "true";
    try {
      localStorage.setItem(blinkKey, blinking ? "on" : "off");
    } catch {
      // Not remembered, but switched for this visit all the same.
      steady = !blinking;
      blinkingButton.setAttribute("aria-pressed", String(blinking));
      repaintAll();
      return;
    }
    applyBlinking();
  });
  // Used, the switch gives the keys back to the screen: the next Enter is
  // the program's.
  blinkingButton.addEventListener("click", () => canvas.focus({ preventScroll: true }));
  reducedMotion.addEventListener("change", applyBlinking);
  applyBlinking();

  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) repaintAll();
  });

  // --- the picture's shape, and full screen ---------------------------------

  const shapeButton = document.getElementById("shape");
  const shapeKey = "sudbinka.shape";

  function setShape(crt) {
    crtShape = crt;
    shapeButton.setAttribute("aria-pressed", String(crt));
    fit();
  }

  try {
    setShape(localStorage.getItem(shapeKey) === "4:3");
  } catch {
    setShape(false); // storage refused: the whole-pixel picture
  }
  shapeButton.addEventListener("click", () => {
    const crt = !crtShape;
    try {
      localStorage.setItem(shapeKey, crt ? "4:3" : "square");
    } catch {
      // Not remembered, but switched for this visit all the same.
    }
    setShape(crt);
    canvas.focus({ preventScroll: true });
  });

  // The page's body goes full screen: the screen, and on a touch screen its
  // row of keys (style.css hides the rest). Where the browser gives the
  // page the keyboard (Keyboard Lock), Esc stays the program's and a held
  // Esc leaves; elsewhere Esc leaves. Where the browser has no full screen
  // for an element (an iPhone), the control is not shown.
  const fullButton = document.getElementById("full");
  const fullScreenElement = () => document.fullscreenElement || document.webkitFullscreenElement || null;
  const canFullScreen =
    (document.fullscreenEnabled || document.webkitFullscreenEnabled) &&
    typeof (document.body.requestFullscreen || document.body.webkitRequestFullscreen) === "function";
  fullButton.hidden = !canFullScreen;
  fullButton.addEventListener("click", () => {
    const done = () => canvas.focus({ preventScroll: true });
    if (fullScreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      done();
      return;
    }
    const asked = (document.body.requestFullscreen || document.body.webkitRequestFullscreen).call(document.body, { navigationUI: "hide" });
    Promise.resolve(asked)
      .then(() => {
        if (navigator.keyboard && typeof navigator.keyboard.lock === "function") return navigator.keyboard.lock(["Escape"]);
        return undefined;
      })
      .catch(() => {
        // Refused (no user gesture, or no lock here): Esc leaves.
      })
      .then(done);
  });
  const fullScreenChanged = () => {
    const full = fullScreenElement() !== null;
    fullButton.setAttribute("aria-pressed", String(full));
    document.body.classList.toggle("full", full);
    if (!full && navigator.keyboard && typeof navigator.keyboard.unlock === "function") navigator.keyboard.unlock();
  };
  document.addEventListener("fullscreenchange", fullScreenChanged);
  document.addEventListener("webkitfullscreenchange", fullScreenChanged);

  // --- keys -----------------------------------------------------------------

  let keyEvent = null;
  let textChange = null;

  // The bell's AudioContext, made at the first bell. A running context
  // keeps the browser's audio threads busy even in silence, so it is
  // suspended again once a tone has sounded. A context the browser held
  // suspended (a bell before the page had any key) is resumed on the first
  // key, and its tone sounds then.
  let audio = null;
  let toneEnds = 0;
  let heldTone = false;

  function wakeAudio() {
    if (!heldTone || !audio) return;
    heldTone = false;
    audio.resume().catch(() => {});
  }

  function bell() {
    try {
      audio = audio || new AudioContext();
      if (audio.state === "suspended") {
        audio.resume().catch(() => {});
        // Without a key yet the browser keeps it suspended.
        heldTone = !navigator.userActivation || !navigator.userActivation.hasBeenActive;
      }
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = "square";
      tone.frequency.value = 800;
      level.gain.value = 0.05;
      tone.connect(level).connect(audio.destination);
      tone.start();
      toneEnds = audio.currentTime + 0.12;
      tone.stop(toneEnds);
      tone.addEventListener("ended", () => {
        if (audio.currentTime >= toneEnds) audio.suspend().catch(() => {});
      });
    } catch {
      // No sound here; the program goes on.
    }
  }

  function pcKey(code, scan) {
    wakeAudio();
    if (module) module._sudbinka_pc_key(code, scan);
  }

  // The click or tap is the program's too, as the pointer on the cell under
  // it: a menu item is chosen, a page turned. The cells share the screen's
  // box as it is laid out, whatever its scale.
  function pointAt(e) {
    wakeAudio();
    const box = canvas.getBoundingClientRect();
    if (module) {
      module._sudbinka_pointer(e.clientX - box.left, e.clientY - box.top, box.width, box.height);
    }
  }

  // Part of the screen's text selected with the mouse or a finger.
  function screenSelection() {
    const selection = document.getSelection();
    return selection && !selection.isCollapsed && rowsBox.contains(selection.anchorNode) ? selection : null;
  }

  // Keys go to the program while the screen (or the phone's input field)
  // has the focus: every PC key, F6 and Ctrl+A included. The few that stay
  // the browser's (Tab, F5, F11, F12, Ctrl+W, Ctrl+T, Ctrl+N, and Ctrl+C
  // while part of the screen is selected) are listed once, in the device's
  // key mapping (src/web/keys.cpp), and in the page's footer. A key that
  // reaches the program clears a selection, as a terminal's does.
  function onKeyDown(e) {
    // A phone keyboard or an input method composing: its text comes
    // through the input field.
    if (!keyEvent || e.isComposing || e.keyCode === 229) return;
    wakeAudio();
    const selection = screenSelection();
    const modifiers =
      (e.ctrlKey ? 1 : 0) |
      (e.altKey ? 2 : 0) |
      (e.shiftKey ? 4 : 0) |
      (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState("AltGraph") ? 16 : 0) |
      (selection ? 32 : 0);
    if (record) record("key", e.key);
    if (keyEvent(e.key, e.code, modifiers)) {
      e.preventDefault();
      if (selection) selection.removeAllRanges();
    }
  }
  canvas.addEventListener("keydown", onKeyDown);
  typing.addEventListener("keydown", onKeyDown);

  // The input field always holds one blank before what is being typed, so
  // that a phone's Backspace has something to delete.
  const blank = " ";
  let fieldText = blank;
  let composing = false;

  function resetField() {
    typing.value = blank;
    fieldText = blank;
    typing.setSelectionRange(blank.length, blank.length);
  }

  typing.addEventListener("input", () => {
    const text = typing.value;
    wakeAudio();
    if (textChange) textChange(fieldText, text);
    fieldText = text;
    if (!composing && text !== blank) resetField();
  });
  typing.addEventListener("compositionstart", () => {
    composing = true;
  });
  typing.addEventListener("compositionend", () => {
    composing = false;
    // The composed text has already come through its input events.
    setTimeout(() => {
      if (!composing) resetField();
    });
  });
  resetField();

  function focusTyping() {
    typing.focus({ preventScroll: true });
  }

  function focusScreen() {
    canvas.focus({ preventScroll: true });
  }

  // A click or a tap on the screen gives it the focus, once the mouse's
  // own default (which focuses what is under it, the text layer's
  // nothing) is done: a tap opens the phone's keyboard, a click takes the
  // keys. A drag that selected text keeps its selection and gives the
  // screen the keys all the same, wherever the drag ended.
  // The program takes a click that stayed where it came down, the second of
  // a double click too (which selects a word of the text layer), and no drag.
  let touched = false;
  let pressedOnScreen = false;
  let downAt = null;
  screenArea.addEventListener("pointerdown", (e) => {
    touched = e.pointerType !== "mouse";
    pressedOnScreen = true;
    downAt = { x: e.clientX, y: e.clientY };
  });
  screenArea.addEventListener("click", (e) => {
    if (downAt && Math.abs(e.clientX - downAt.x) <= 4 && Math.abs(e.clientY - downAt.y) <= 4) {
      pointAt(e);
    }
    downAt = null;
    if (touched && !screenSelection()) focusTyping();
    else focusScreen();
  });
  // A mouse drag that ends off the screen makes no click on it.
  window.addEventListener("pointerup", () => {
    if (!pressedOnScreen) return;
    pressedOnScreen = false;
    if (!touched) setTimeout(focusScreen);
  });
  // The phone's keyboard opens and closes with ⌨, by a tap or from the
  // keyboard (Enter or Space), and when it closes the screen has the keys.
  const keyboardButton = document.getElementById("keyboard");
  function toggleTyping() {
    if (document.activeElement === typing) focusScreen();
    else focusTyping();
  }
  // A press of the pointer acts at once; the click after it is the same
  // press, and only a click without one (Enter or Space on the focused
  // button) acts again.
  function onPress(button, act) {
    let pressedAt = -Infinity;
    button.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      pressedAt = performance.now();
      act(false);
    });
    button.addEventListener("click", () => {
      const same = performance.now() - pressedAt < 1000;
      pressedAt = -Infinity;
      if (!same) act(true);
    });
  }
  onPress(keyboardButton, () => toggleTyping());

  // The row of keys acts on pointerdown, without taking the focus from the
  // input field, so a phone keyboard stays open while they are tapped;
  // from the keyboard, the screen then has the keys again.
  for (const button of document.querySelectorAll("#keys button[data-code]")) {
    onPress(button, (fromKeyboard) => {
      pcKey(Number(button.dataset.code), Number(button.dataset.scan));
      if (fromKeyboard) focusScreen();
    });
  }
  again.addEventListener("click", () => {
    pcKey(13, 0);
    canvas.focus({ preventScroll: true });
  });

  function markTouch() {
    document.body.classList.add("touch");
    fit();
  }
  if (navigator.maxTouchPoints > 0) markTouch();
  window.addEventListener("touchstart", markTouch, { once: true, passive: true });

  // --- the device's calls ---------------------------------------------------

  // scheduler.postTask keeps the delay it is given; setTimeout is held to
  // 4 ms once timers nest, which would double every 2 ms pause.
  const postTask =
    window.scheduler && typeof window.scheduler.postTask === "function"
      ? (done, ms) => window.scheduler.postTask(done, { delay: ms })
      : (done, ms) => setTimeout(done, ms);

  // A pause this long or longer is a rest: the screen before it is painted
  // when it is due, not at the next of 30 frames a second.
  const restingPause = 100;
  // How near a wake must be to the coming paint to paint as it wakes: the
  // timer takes whole milliseconds.
  const paintMatch = 1;

  const page = {
    draw: () => {
      presented = true;
      requestPaint();
    },
    sleep(ms, done) {
      programRuns();
      waiting(ms >= restingPause);
      // The program asks to wake at the coming paint when its pause ends
      // just after it (pacing.h): the page then paints as it wakes, one
      // task for both (each costs the browser more than the paint itself).
      const wake = performance.now() + ms;
      if (paintTimer > 0 && Math.abs(wake - paintTimerAt) <= paintMatch) {
        clearTimeout(paintTimer);
        paintTimer = atWake;
        postTask(() => {
          if (paintTimer === atWake) paintNow();
          done();
        }, ms);
        return;
      }
      postTask(done, ms);
    },
    waitKey(shownFrom, done) {
      if (record) record("wait-key", 0);
      keyWaiter = done;
      textDue = true;
      clearTimeout(textTimer);
      textTimer = 0;
      waiting(true, shownFrom);
    },
    nextPaint,
    // Called from inside the module (a key handed in): the program goes
    // on once that call has returned.
    keyArrived() {
      const done = keyWaiter;
      keyWaiter = null;
      if (done) {
        programRuns();
        queueMicrotask(done);
      }
    },
    bell,
    finished(done) {
      again.hidden = !done;
      endDue = done;
      if (record) record(done ? "finished" : "again", 0);
    },
    trace: record,
  };

  // --- the read-only view of the screen --------------------------------------

  // The screen as the program last presented it: per cell its code page
  // 437 code, colours and blink, plus the cursor and the time of the first
  // paint, with the grid's size, the cell's size in pixels and the palette
  // (as the canvas's pixels hold them). A shared reading's picture is drawn
  // from it (share.js), and the tests read the screen through it.
  window.sudbinkaScreen = () => {
    if (!module) return null;
    const heap = module.HEAPU8;
    const cells = new Uint32Array(heap.buffer, pageFrame, columns * rows);
    const out = { codes: [], fg: [], bg: [], blink: [], cursor: [0, 0], firstPaint };
    Object.assign(out, { columns, rows, cellWidth, cellHeight, palette });
    for (let i = 0; i < columns * rows; ++i) {
      out.codes.push(cells[i] & 0xff);
      out.fg.push((cells[i] >> 8) & 15);
      out.bg.push((cells[i] >> 12) & 7);
      out.blink.push((cells[i] >> 15) & 1);
    }
    out.cursor = [heap[pageFrame + frameCursorX], heap[pageFrame + frameCursorY]];
    return out;
  };

  // --- start ----------------------------------------------------------------

  fit();
  canvas.focus({ preventScroll: true });

  fetch("font/vga9x16.bin")
    .then((r) => {
      if (!r.ok) throw new Error(`${r.status} ${r.statusText}`.trim());
      return r.arrayBuffer();
    })
    .then((buffer) => {
      font = new Uint16Array(buffer);
      emptyGlyph = new Uint8Array(256);
      for (let code = 0; code < 256; ++code) {
        emptyGlyph[code] = font.subarray(code * cellHeight, (code + 1) * cellHeight).every((bits) => bits === 0) ? 1 : 0;
      }
      requestPaint();
    })
    .catch((e) => fail(missing("font/vga9x16.bin", e.message)));

  // The texts of a call go into the module's room for them (ccall would
  // take a call made while the program waits for a wait of its own).
  const textRoom = 4096;

  createSudbinka({ page })
    .then((m) => {
      module = m;
      pageFrame = m._sudbinka_frame();
      const texts = m._sudbinka_texts();
      const put = (first, second) => {
        m.stringToUTF8(first, texts, textRoom);
        m.stringToUTF8(second, texts + textRoom, textRoom);
      };
      keyEvent = (key, code, modifiers) => {
        put(key, code);
        return m._sudbinka_key_event(modifiers) !== 0;
      };
      textChange = (before, after) => {
        put(before, after);
        m._sudbinka_text_change();
      };
      requestPaint();
    })
    .catch((e) => fail(missing("sudbinka.wasm", String(e && e.message ? e.message : e))));

  // After one visit the page starts without a network (service_worker.js).
  if ("serviceWorker" in navigator) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("service_worker.js").catch(() => {
        // Not offline then; everything else works as before.
      });
    });
  }
})();
