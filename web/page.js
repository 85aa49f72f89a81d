// The page's side of the web device: it paints the frame the program
// presents onto a 720x400 canvas (80x25 cells of 9x16 pixels, the VGA text
// mode) scaled in whole device pixels, blinks at the PC's rate with the
// cursor the VGA draws, and hands the program its keys: the keyboard's, the
// phone keyboard's through a hidden input field, and the row of keys on
// touch screens.
//
// The program runs on this same thread and comes back here only while it
// waits. A present marks cells as unpainted and asks for a paint; the page
// paints only those cells, at most 30 times a second.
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

  const canvas = document.getElementById("screen");
  const frameBox = document.getElementById("frame");
  // Desynchronized: the canvas goes to the screen without waiting for the
  // page's next frame, which in a software-rendered browser halves what a
  // paint costs the page's thread.
  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const blinkCanvas = document.getElementById("blink");
  const blinkContext = blinkCanvas.getContext("2d");
  const blinkImage = blinkContext.createImageData(width, height);
  const blinkPixels = new Uint32Array(blinkImage.data.buffer);
  const covers = new Uint32Array(columns * rows); // what the blink canvas holds per cell
  const cursorBox = document.getElementById("cursor");
  const blinkHalfPeriod = 250; // ms shown, then as long hidden, as a PC blinks
  const typing = document.getElementById("typing");
  const again = document.getElementById("again");

  const trace = Array.isArray(window.sudbinkaTrace) ? window.sudbinkaTrace : null;
  const record = trace ? (kind, value) => trace.push([performance.now(), kind, value]) : null;

  let module = null;
  let frame = 0; // address of the PageFrame
  let frameCells = null; // views of it
  let frameUnpaintedCells = null;
  let font = null; // 256 glyphs x 16 rows of 9 bits
  let firstPaint = 0;

  // --- painting -------------------------------------------------------------
  //
  // Blinking cells and the cursor are drawn two ways. While the program
  // animates, the page paints often anyway, so it paints them in their
  // phase on the canvas. While the program rests (it waits for a key, or in
  // a pause of a tenth of a second or more), painting four frames a second
  // for them alone would keep the page's thread busy; then the canvas shows
  // blinking cells with their glyphs, a second canvas above it holds their
  // background, and the compositor blinks it and the cursor (style.css)
  // with nothing running on the page's thread.

  let resting = false;
  let phaseShown = true; // the blink phase the canvas shows
  let cursorCell = -1; // the cell whose paint has the cursor in it
  let shownCursor = "";
  let phaseTimer = 0;

  function shownAt(now) {
    return Math.floor(now / blinkHalfPeriod) % 2 === 0;
  }

  // One cell: its glyph on the canvas (hidden in the hidden phase if it
  // blinks, with the underline cursor if it has it), and its background on
  // the blink canvas if it blinks (transparent otherwise). Returns whether
  // the blink canvas changed.
  function paintCell(index, value, on, cursorHere) {
    const glyph = (value & 0xff) * cellHeight;
    const fg = palette[(value >> 8) & 15];
    const bg = palette[(value >> 12) & 7];
    const blinks = (value & 0x8000) !== 0;
    const hide = blinks && !on;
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
    const cover = blinks ? bg : 0;
    if (covers[index] === cover) return false;
    covers[index] = cover;
    for (let y = 0, p = start; y < cellHeight; ++y, p += width) blinkPixels.fill(cover, p, p + cellWidth);
    return true;
  }

  function paint() {
    if (!module || !font) return;
    const heap = module.HEAPU8;
    if (!frameCells || frameCells.buffer !== heap.buffer) {
      frameCells = new Uint32Array(heap.buffer, frame, columns * rows);
      frameUnpaintedCells = heap.subarray(frame + frameUnpainted, frame + frameUnpainted + columns * rows);
    }
    const cells = frameCells;
    const unpainted = frameUnpaintedCells;
    const now = performance.now();
    const on = resting || shownAt(now);
    const turned = on !== phaseShown;
    phaseShown = on;
    const cx = heap[frame + frameCursorX];
    const cy = heap[frame + frameCursorY];
    const cursor = (cy - 1) * columns + cx - 1;
    const wantCursor = !resting && on ? cursor : -1;
    if (wantCursor !== cursorCell) {
      if (cursorCell >= 0) unpainted[cursorCell] = 1;
      if (wantCursor >= 0) unpainted[wantCursor] = 1;
      cursorCell = wantCursor;
    }

    let top = rows;
    let bottom = -1;
    let coverTop = rows;
    let coverBottom = -1;
    let count = 0;
    let blinking = 0;
    for (let i = 0; i < columns * rows; ++i) {
      const value = cells[i];
      const blinks = (value & 0x8000) !== 0;
      if (blinks) ++blinking;
      if (!unpainted[i] && !(turned && blinks)) continue;
      unpainted[i] = 0;
      const row = Math.floor(i / columns);
      if (paintCell(i, value, on, i === cursorCell)) {
        if (row < coverTop) coverTop = row;
        coverBottom = row;
      }
      if (row < top) top = row;
      bottom = row;
      ++count;
    }
    // Only the rows that changed go to the canvases.
    if (count > 0) {
      context.putImageData(image, 0, 0, 0, top * cellHeight, width, (bottom - top + 1) * cellHeight);
    }
    if (coverBottom >= 0) {
      const h = (coverBottom - coverTop + 1) * cellHeight;
      blinkContext.putImageData(blinkImage, 0, 0, 0, coverTop * cellHeight, width, h);
    }
    blinkCanvas.classList.toggle("covering", blinking > 0);

    const under = cells[cursor];
    const shown = `${cx},${cy},${(under >> 8) & 15}`;
    if (resting && shown !== shownCursor) {
      shownCursor = shown;
      // A transform moves it without a layout: in steps of its own size, a
      // cell across and two pixel rows down.
      cursorBox.style.transform = `translate(${(cx - 1) * 100}%, ${((cy - 1) * cellHeight + 14) * 50}%)`;
      cursorBox.style.background = `#${vga[(under >> 8) & 15].toString(16).padStart(6, "0")}`;
    }

    if (!resting && !phaseTimer) {
      // The next turn of the phase, for the blinking cells and the cursor.
      phaseTimer = setTimeout(() => {
        phaseTimer = 0;
        if (!resting) requestPaint(0);
      }, (Math.floor(now / blinkHalfPeriod) + 1) * blinkHalfPeriod - now + 1);
    }

    if (record) record("paint", count);
    if (!firstPaint && count > 0) {
      firstPaint = now;
      if (record) record("first-paint", 0);
    }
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
  let paintTimer = 0;
  let paintTimerAt = 0;

  function paintNow() {
    paintTimer = 0;
    lastPaint = performance.now();
    paint();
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
  function waiting(rest, shownFrom = 0) {
    if (rest !== resting) {
      resting = rest;
      if (rest) {
        // The compositor's blinking takes up the phase where the page's left it.
        const delay = `${-(performance.now() % (2 * blinkHalfPeriod))}ms`;
        blinkCanvas.style.animationDelay = delay;
        cursorBox.style.animationDelay = delay;
        shownCursor = "";
        clearTimeout(phaseTimer);
        phaseTimer = 0;
      }
      frameBox.classList.toggle("resting", rest);
      // The screen the program rests on is painted as soon as its last
      // pause is over, and not before.
      if (rest) paintAt(shownFrom);
      else requestPaint(0);
    } else if (rest && paintTimer) {
      paintAt(shownFrom);
    }
  }

  // --- sizing ---------------------------------------------------------------

  // The largest whole number of device pixels a VGA pixel can take; where
  // not even two fit on a dense screen (a phone), the screen fills the room
  // at the exact ratio instead, still without smoothing.
  function fit() {
    const stage = frameBox.parentElement;
    const dpr = window.devicePixelRatio || 1;
    const roomWidth = stage.clientWidth * dpr;
    const roomHeight = stage.clientHeight * dpr;
    const ratio = Math.min(roomWidth / width, roomHeight / height);
    let scale = Math.floor(ratio);
    if (scale < 1 || (scale < 2 && dpr >= 2)) scale = ratio;
    const w = Math.floor(width * scale);
    const h = Math.floor(height * scale);
    frameBox.style.width = `${w / dpr}px`;
    frameBox.style.height = `${h / dpr}px`;
    frameBox.style.left = `${Math.floor((roomWidth - w) / 2) / dpr}px`;
    frameBox.style.top = `${Math.floor((roomHeight - h) / 2) / dpr}px`;
  }

  window.addEventListener("resize", fit);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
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
  fit();

  // --- keys -----------------------------------------------------------------

  let keyEvent = null;
  let textChange = null;

  function pcKey(code, scan) {
    if (module) module._sudbinka_pc_key(code, scan);
  }

  window.addEventListener(
    "keydown",
    (e) => {
      // A phone keyboard or an input method composing: its text comes
      // through the input field.
      if (!keyEvent || e.isComposing || e.keyCode === 229) return;
      const modifiers =
        (e.ctrlKey ? 1 : 0) |
        (e.altKey ? 2 : 0) |
        (e.shiftKey ? 4 : 0) |
        (e.metaKey ? 8 : 0) |
        (e.getModifierState && e.getModifierState("AltGraph") ? 16 : 0);
      if (record) record("key", e.key);
      if (keyEvent(e.key, e.code, modifiers)) e.preventDefault();
    },
    true,
  );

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

  frameBox.addEventListener("pointerdown", focusTyping);
  document.getElementById("keyboard").addEventListener("pointerdown", (e) => {
    e.preventDefault();
    if (document.activeElement === typing) typing.blur();
    else focusTyping();
  });

  // The row of keys acts on pointerdown, without taking the focus from the
  // input field, so a phone keyboard stays open while they are tapped.
  for (const button of document.querySelectorAll("#keys button[data-code]")) {
    button.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      pcKey(Number(button.dataset.code), Number(button.dataset.scan));
    });
    button.addEventListener("click", (e) => {
      // A keyboard's Enter or Space on a focused button comes as a click.
      if (e.detail === 0) pcKey(Number(button.dataset.code), Number(button.dataset.scan));
    });
  }
  again.addEventListener("click", () => pcKey(13, 0));

  function markTouch() {
    document.body.classList.add("touch");
  }
  if (navigator.maxTouchPoints > 0) markTouch();
  window.addEventListener("touchstart", markTouch, { once: true, passive: true });

  // --- the device's calls ---------------------------------------------------

  let audio = null;

  function bell() {
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = "square";
      tone.frequency.value = 800;
      level.gain.value = 0.05;
      tone.connect(level).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (e) {
      // No sound here; the program goes on.
    }
  }

  // scheduler.postTask keeps the delay it is given; setTimeout is held to
  // 4 ms once timers nest, which would double every 2 ms pause.
  const postTask =
    window.scheduler && typeof window.scheduler.postTask === "function"
      ? (done, ms) => window.scheduler.postTask(done, { delay: ms })
      : (done, ms) => setTimeout(done, ms);

  // A pause this long or longer lets the compositor blink (see painting).
  const restingPause = 100;
  let keyWaiter = null;

  const page = {
    draw: () => requestPaint(),
    sleep(ms, done) {
      waiting(ms >= restingPause);
      postTask(done, ms);
    },
    waitKey(shownFrom, done) {
      if (record) record("wait-key", 0);
      waiting(true, shownFrom);
      keyWaiter = done;
    },
    nextPaint,
    // Called from inside the module (a key handed in): the program goes
    // on once that call has returned.
    keyArrived() {
      const done = keyWaiter;
      keyWaiter = null;
      if (done) queueMicrotask(done);
    },
    bell,
    finished(done) {
      again.hidden = !done;
      if (record) record(done ? "finished" : "again", 0);
    },
    trace: record,
  };

  // --- the read-only hook for tests -----------------------------------------

  // The screen as the program last presented it: per cell its code page
  // 437 code, colours and blink, plus the cursor and the time of the first
  // paint.
  window.sudbinkaScreen = () => {
    if (!module) return null;
    const heap = module.HEAPU8;
    const cells = new Uint32Array(heap.buffer, frame, columns * rows);
    const out = { codes: [], fg: [], bg: [], blink: [], cursor: [0, 0], firstPaint };
    for (let i = 0; i < columns * rows; ++i) {
      out.codes.push(cells[i] & 0xff);
      out.fg.push((cells[i] >> 8) & 15);
      out.bg.push((cells[i] >> 12) & 7);
      out.blink.push((cells[i] >> 15) & 1);
    }
    out.cursor = [heap[frame + frameCursorX], heap[frame + frameCursorY]];
    return out;
  };

  // --- start ----------------------------------------------------------------

  fetch("font/vga9x16.bin")
    .then((r) => {
      if (!r.ok) throw new Error(`font: ${r.status}`);
      return r.arrayBuffer();
    })
    .then((buffer) => {
      font = new Uint16Array(buffer);
      requestPaint();
    });

  // The texts of a call go into the module's room for them (ccall would
  // take a call made while the program waits for a wait of its own).
  const textRoom = 4096;

  createSudbinka({ page }).then((m) => {
    module = m;
    frame = m._sudbinka_frame();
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
  });
})();
