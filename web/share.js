// A reading to share: on a reading's screen the "Podijeli" control gives a
// picture of the 80x25 screen as the PC shows it, drawn again from the
// screen's cells in the VGA font at twice its size (not a picture of the
// page), through the system's share sheet where the browser can share
// files, and as a download elsewhere; the prophecy's text goes to the
// clipboard beside it. The screen comes from the page's read-only view of
// it (window.sudbinkaScreen, page.js).
"use strict";

(() => {
  const zoom = 2;
  // The reading's result frame says so in its title; the first prophecy
  // stands in the green bar under it.
  const readingTitle = "REZULTATI IZRACUNAVANJA:";
  const green = 2;

  const button = document.getElementById("share");
  const rowsBox = document.getElementById("rows");
  const canvas = document.getElementById("screen");
  if (!button || !rowsBox) return;

  let font = null;
  fetch("font/vga9x16.bin")
    .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.statusText))))
    .then((buffer) => {
      font = new Uint16Array(buffer);
      showWhenReading();
    })
    .catch(() => {
      // No font, no picture: the control stays hidden.
    });

  // The control shows while the screen's text has a reading's result on it;
  // the text layer changes only when the screen does, so this costs nothing
  // while the page waits.
  function showWhenReading() {
    const reading = font !== null && rowsBox.textContent.includes(readingTitle);
    if (button.hidden === !reading) return;
    button.hidden = !reading;
  }
  new MutationObserver(showWhenReading).observe(rowsBox, { childList: true, characterData: true, subtree: true });

  // The screen's pixels, each VGA pixel `zoom` by `zoom`: blinking text
  // shown, no cursor.
  function draw(screen) {
    const { columns, rows, cellWidth, cellHeight, palette } = screen;
    const width = columns * cellWidth * zoom;
    const height = rows * cellHeight * zoom;
    const picture = document.createElement("canvas");
    picture.width = width;
    picture.height = height;
    const context = picture.getContext("2d");
    const image = context.createImageData(width, height);
    const pixels = new Uint32Array(image.data.buffer);
    for (let cell = 0; cell < columns * rows; ++cell) {
      const x0 = (cell % columns) * cellWidth * zoom;
      const y0 = Math.floor(cell / columns) * cellHeight * zoom;
      const fg = palette[screen.fg[cell]];
      const bg = palette[screen.bg[cell]];
      for (let py = 0; py < cellHeight; ++py) {
        const bits = font[screen.codes[cell] * cellHeight + py];
        for (let px = 0; px < cellWidth; ++px) {
          const colour = (bits >> px) & 1 ? fg : bg;
          const at = (y0 + py * zoom) * width + x0 + px * zoom;
          for (let dy = 0; dy < zoom; ++dy) pixels.fill(colour, at + dy * width, at + dy * width + zoom);
        }
      }
    }
    context.putImageData(image, 0, 0);
    return picture;
  }

  // The text of the green bar: the first prophecy as the screen shows it.
  function prophecy(screen) {
    let text = "";
    for (let cell = 0; cell < screen.codes.length; ++cell) {
      if (screen.bg[cell] === green) text += String.fromCharCode(screen.codes[cell]);
    }
    return text.replace(/\s+/g, " ").trim();
  }

  function download(blob) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "sudbinka.png";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  }

  button.addEventListener("click", () => {
    const screen = window.sudbinkaScreen && window.sudbinkaScreen();
    if (!screen || !font) return;
    const text = prophecy(screen);
    const picture = draw(screen);
    // While the click still counts as the user's: the clipboard first.
    if (text && navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
      navigator.clipboard.writeText(text).catch(() => {
        // Refused: the picture is shared all the same.
      });
    }
    picture.toBlob((blob) => {
      if (!blob) return;
      const file = typeof File === "function" ? new File([blob], "sudbinka.png", { type: "image/png" }) : null;
      const data = { files: [file], title: "Sudbinka", text };
      if (file && typeof navigator.canShare === "function" && navigator.canShare(data)) {
        navigator.share(data).catch(() => {
          // Cancelled, or refused: nothing is lost.
        });
      } else {
        download(blob);
      }
    }, "image/png");
    if (canvas) canvas.focus({ preventScroll: true });
  });
})();
