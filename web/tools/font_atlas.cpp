// Turns a pixel-outline TrueType font of the VGA text mode (Px_IBM_VGA9 from
// Debian's fonts-pc) into the page's bitmap font: the 256 glyphs of code page
// 437, 9 by 16 pixels each, in code order. Each glyph is 16 rows of two bytes
// (little-endian), bit x set where column x is lit. The outlines sit on a
// grid of 100 units a pixel, so FreeType's monochrome rendering at 16 pixels
// gives back the original bitmap exactly.
//
//   font_atlas FONT.ttf OUT.bin
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "pc/cp437.h"

namespace {

constexpr int glyph_width = 9;
constexpr int glyph_height = 16;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_atlas FONT.ttf OUT.bin\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "font_atlas: cannot open %s\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, glyph_height);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);

    std::vector<std::uint8_t> out;
    for (int code = 0; code < 256; ++code) {
        std::uint16_t rows[glyph_height] = {};
        const char32_t u = cp437_to_unicode[code];
        if (FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0 ||
            FT_Get_Char_Index(face, u) == 0) {
            std::fprintf(stderr, "font_atlas: no glyph for code %d (U+%04X)\n", code,
                         static_cast<unsigned>(u));
            return 1;
        }
        const FT_GlyphSlot g = face->glyph;
        for (unsigned by = 0; by < g->bitmap.rows; ++by) {
            const int y = ascent - g->bitmap_top + static_cast<int>(by);
            if (y < 0 || y >= glyph_height) continue;
            for (unsigned bx = 0; bx < g->bitmap.width; ++bx) {
                const int x = g->bitmap_left + static_cast<int>(bx);
                if (x < 0 || x >= glyph_width) continue;
                const std::uint8_t byte = g->bitmap.buffer[by * g->bitmap.pitch + bx / 8];
                if (byte & (0x80 >> (bx % 8))) rows[y] |= static_cast<std::uint16_t>(1u << x);
            }
        }
        for (std::uint16_t r : rows) {
            out.push_back(static_cast<std::uint8_t>(r & 0xff));
            out.push_back(static_cast<std::uint8_t>(r >> 8));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "font_atlas: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
