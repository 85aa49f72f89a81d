// Draws the program's icon from the VGA font the page shows the screen in:
// the intro's light green S on the PC's blue, each font pixel a square
// block. The page's icons are PNG files of the sizes the web app manifest
// names; the desktop's are an icon theme's folders: PNG files of the sizes
// desktops look for, and the same drawing as SVG for any other size.
//
//   node web/tools/draw_icons.mjs FONT OUTDIR   OUTDIR/icon-192.png, icon-512.png
//   node web/tools/draw_icons.mjs FONT OUTDIR --theme NAME SIZE...
//       OUTDIR/SIZExSIZE/apps/NAME.png for each SIZE, OUTDIR/scalable/apps/NAME.svg
//
// FONT is the page's bitmap font (256 glyphs of 16 rows, one 16-bit word a
// row, bit 0 the leftmost of 9 pixels).
import { deflateSync } from "node:zlib";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [fontPath, outDir, option, themeName, ...sizeArgs] = process.argv.slice(2);
const themeSizes = sizeArgs.map(Number);
if (
  !fontPath ||
  !outDir ||
  (option !== undefined &&
    (option !== "--theme" ||
      !themeName ||
      !themeSizes.length ||
      !themeSizes.every((size) => Number.isInteger(size) && size >= 16)))
) {
  console.error("usage: node draw_icons.mjs FONT OUTDIR [--theme NAME SIZE...]");
  process.exit(2);
}
const bytes = readFileSync(fontPath);
const font = new Uint16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
const blue = [0x00, 0x00, 0xaa];
const lightGreen = [0x55, 0xff, 0x55];
const glyph = "S".charCodeAt(0);

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(data) {
  let c = 0xffffffff;
  for (const b of data) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// The glyph's blocks in an icon of `size` x `size`: as large as whole
// blocks allow within the middle three quarters, centred. Below 43 pixels
// that would leave blocks of one pixel or none, so there the glyph's 16 rows
// fill the whole height, and the glyph's own blank rows are the margin.
function layout(size) {
  let block = Math.floor((size * 0.75) / 16);
  if (block < 2) block = Math.floor(size / 16);
  return {
    block,
    left: Math.floor((size - 9 * block) / 2),
    top: Math.floor((size - 16 * block) / 2),
  };
}

// An RGB image of `size` x `size`.
function icon(size) {
  const { block, left, top } = layout(size);
  const raw = Buffer.alloc(size * (1 + 3 * size));
  for (let y = 0; y < size; ++y) {
    const line = y * (1 + 3 * size); // each line starts with filter 0
    for (let x = 0; x < size; ++x) {
      const gx = Math.floor((x - left) / block);
      const gy = Math.floor((y - top) / block);
      const lit = x >= left && y >= top && gx < 9 && gy < 16 && (font[glyph * 16 + gy] >> gx) & 1;
      const rgb = lit ? lightGreen : blue;
      raw[line + 1 + 3 * x] = rgb[0];
      raw[line + 2 + 3 * x] = rgb[1];
      raw[line + 3 + 3 * x] = rgb[2];
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// The same drawing as SVG, laid out as the 64-pixel icon: the blue square
// with the glyph's lit pixels, a rectangle for each run of them in a row.
function svg() {
  const size = 64;
  const { block, left, top } = layout(size);
  const hex = (rgb) => "#" + rgb.map((c) => c.toString(16).padStart(2, "0")).join("");
  const runs = [];
  for (let gy = 0; gy < 16; ++gy) {
    const row = font[glyph * 16 + gy];
    for (let gx = 0; gx < 9; ++gx) {
      if (!((row >> gx) & 1)) continue;
      let end = gx;
      while (end + 1 < 9 && (row >> (end + 1)) & 1) ++end;
      runs.push(
        `<rect x="${left + gx * block}" y="${top + gy * block}" ` +
          `width="${(end - gx + 1) * block}" height="${block}"/>`,
      );
      gx = end;
    }
  }
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" ` +
    `viewBox="0 0 ${size} ${size}" shape-rendering="crispEdges">\n` +
    `<rect width="${size}" height="${size}" fill="${hex(blue)}"/>\n` +
    `<g fill="${hex(lightGreen)}">\n${runs.join("\n")}\n</g>\n</svg>\n`
  );
}

if (themeName) {
  for (const size of themeSizes) {
    const folder = join(outDir, `${size}x${size}`, "apps");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, `${themeName}.png`), icon(size));
  }
  const folder = join(outDir, "scalable", "apps");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${themeName}.svg`), svg());
} else {
  mkdirSync(outDir, { recursive: true });
  for (const size of [192, 512]) writeFileSync(join(outDir, `icon-${size}.png`), icon(size));
}
