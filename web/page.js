// The page's side of the web device: it paints the frame the program
// presents onto a 720x400 canvas (80x25 cells of 9x16 pixels, the VGA text
// mode) scaled in whole device pixels, blinks at the PC's rate, and hands
// the program its keys: the keyboard's, the phone keyboard's through a
// hidden input field, and the row of keys on touch screens.
//
// The program runs on this same thread and comes back here only while it
// waits. A present marks cells as unpainted and asks for a paint; the page
// paints at most once an animation frame, only those cells.
"use strict";

(() => {
  const columns = 80;
  const rows = 25;
  const cellWidth = 9;
  const cellHeight = 16;
  const width = columns * cellWidth;
  const height = rows * cellHeight;
  const blinkHalfPeriod = 250; // ms shown, then ms hidden, as a PC blinks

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
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const typing = document.getElementById("typing");
  const again = document.getElementById("again");

  const trace = Array.isArray(window.sudbinkaTrace) ? window.sudbinkaTrace : null;
  const record = trace ? (kind, value) => trace.push([performance.now(), kind, value]) : null;

  let module = null;
  let frame = 0; // address of the PageFrame
  let font = null; // 256 glyphs x 16 rows of 9 bits
  let paintRequested = false;
  let blinkTimer = 0;
  let shownPhase = true;
  let paintedCursor = -1;
  let paintedCursorOn = false;

  // --- painting -------------------------------------------------------------

  function phaseOn(now) {
    return Math.floor(now / blinkHalfPeriod) % 2 === 0;
  }

  function paintCell(index, value, on, cursorHere) {
    const glyph = (value & 0xff) * cellHeight;
    const fg = palette[(value >> 8) & 15];
    const bg = palette[(value >> 12) & 7];
    const hidden = (value & 0x8000) !== 0 && !on;
    const x0 = (index % columns) * cellWidth;
    let p = Math.floor(index / columns) * cellHeight * width + x0;
    for (let y = 0; y < cellHeight; ++y, p += width) {
      let bits = hidden ? 0 : font[glyph + y];
      if (cursorHere && y >= 14) bits = 0x1ff; // the VGA underline cursor
      for (let x = 0; x < cellWidth; ++x) pixels[p + x] = (bits >> x) & 1 ? fg : bg;
    }
  }

  function paint() {
    paintRequested = false;
    if (!module || !font) return;
    const heap = module.HEAPU8;
    const cells = new Uint32Array(heap.buffer, frame, columns * rows);
    const unpainted = heap.subarray(frame + frameUnpainted, frame + frameUnpainted + columns * rows);
    const now = performance.now();
    const on = phaseOn(now);
    const turned = on !== shownPhase;
    shownPhase = on;
    const cx = heap[frame + frameCursorX] | (heap[frame + frameCursorX + 1] << 8);
    const cy = heap[frame + frameCursorY] | (heap[frame + frameCursorY + 1] << 8);
    const cursor = cx >= 1 && cx <= columns && cy >= 1 && cy <= rows ? (cy - 1) * columns + cx - 1 : -1;
    if (cursor !== paintedCursor || on !== paintedCursorOn) {
      if (paintedCursor >= 0) unpainted[paintedCursor] = 1;
      if (cursor >= 0) unpainted[cursor] = 1;
    }

    let top = rows;
    let bottom = -1;
    let blinking = 0;
    let count = 0;
    for (let i = 0; i < columns * rows; ++i) {
      const value = cells[i];
      const blinks = (value & 0x8000) !== 0;
      if (blinks) ++blinking;
      if (!unpainted[i] && !(turned && blinks)) continue;
      unpainted[i] = 0;
      paintCell(i, value, on, i === cursor && on);
      const row = Math.floor(i / columns);
      if (row < top) top = row;
      if (row > bottom) bottom = row;
      ++count;
    }
    paintedCursor = cursor;
    paintedCursorOn = on;
    if (count > 0) {
      context.putImageData(image, 0, 0, 0, top * cellHeight, width, (bottom - top + 1) * cellHeight);
    }
    if (record) record("paint", count);
    if (!firstPaint && count > 0) {
      firstPaint = now;
      if (record) record("first-paint", 0);
    }
    scheduleBlink(blinking > 0 || cursor >= 0);
  }

  let firstPaint = 0;

  // Blinking cells and the cursor are painted again when the phase turns;
  // nothing runs while nothing blinks.
  function scheduleBlink(needed) {
    if (!needed || blinkTimer) return;
    const now = performance.now();
    const next = (Math.floor(now / blinkHalfPeriod) + 1) * blinkHalfPeriod;
    blinkTimer = setTimeout(() => {
      blinkTimer = 0;
      requestPaint();
    }, next - now + 1);
  }

  function requestPaint() {
    if (paintRequested) return;
    paintRequested = true;
    requestAnimationFrame(paint);
  }

  // --- sizing ---------------------------------------------------------------

  // The largest whole number of device pixels a VGA pixel can take; where
  // not even two fit on a dense screen (a phone), the screen fills the room
  // at the exact ratio instead, still without smoothing.
  function fit() {
    const stage = canvas.parentElement;
    const dpr = window.devicePixelRatio || 1;
    const roomWidth = stage.clientWidth * dpr;
    const roomHeight = stage.clientHeight * dpr;
    const ratio = Math.min(roomWidth / width, roomHeight / height);
    let scale = Math.floor(ratio);
    if (scale < 1 || (scale < 2 && dpr >= 2)) scale = ratio;
    const w = Math.floor(width * scale);
    const h = Math.floor(height * scale);
    canvas.style.width = `${w / dpr}px`;
    canvas.style.height = `${h / dpr}px`;
    canvas.style.left = `${Math.floor((roomWidth - w) / 2) / dpr}px`;
    canvas.style.top = `${Math.floor((roomHeight - h) / 2) / dpr}px`;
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
  let keyWaiter = null;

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

  canvas.addEventListener("pointerdown", focusTyping);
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
  const sleep =
    window.scheduler && typeof window.scheduler.postTask === "function"
      ? (ms) => window.scheduler.postTask(() => {}, { delay: ms })
      : (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  const page = {
    draw: requestPaint,
    sleep,
    waitKey() {
      return new Promise((resolve) => {
        keyWaiter = resolve;
      });
    },
    keyArrived() {
      const resolve = keyWaiter;
      keyWaiter = null;
      if (resolve) resolve();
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
