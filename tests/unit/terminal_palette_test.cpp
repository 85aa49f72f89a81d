// What the terminal is told to show for a cell: colours at each colour depth,
// monochrome highlights, the terminal's own colours for the start attribute,
// and the glyphs of a non-UTF-8 locale.
#include <gtest/gtest.h>

#include <string_view>

#include "pc/cp437.h"
#include "terminal/palette.h"
#include "terminal/glyphs.h"

namespace {

Attribute colours(int fg, int bg, bool blink = false) {
    Attribute a;
    a.fg = static_cast<std::uint8_t>(fg);
    a.bg = static_cast<std::uint8_t>(bg);
    a.blink = blink;
    return a;
}

Attribute start_attribute() {
    Attribute a;
    a.own_fg = true;
    a.own_bg = true;
    return a;
}

Attribute own_background(int fg, bool blink) {
    Attribute a = start_attribute();
    a.fg = static_cast<std::uint8_t>(fg);
    a.own_fg = false;
    a.blink = blink;
    return a;
}

struct StyleCase {
    const char* name;
    Attribute attr;
    ColourDepth depth;
    bool own_colours;
    CellStyle expected;
};

TEST(CellStyle, EachDepthShowsThePcColours) {
    using D = ColourDepth;
    const StyleCase cases[] = {
        {"256: white on blue", colours(15, 1), D::colours256, true, {231, 19}},
        {"256: highlight white on grey", colours(15, 7), D::colours256, true, {231, 248}},
        {"256: dark grey on black", colours(8, 0), D::colours256, true, {240, 16}},
        {"256: blinking light blue on the own background",
         own_background(9, true),
         D::colours256,
         true,
         {63, -1, false, true}},
        {"256: start attribute in the terminal's colours",
         start_attribute(),
         D::colours256,
         true,
         {-1, -1}},
        {"256: start attribute without default colours",
         start_attribute(),
         D::colours256,
         false,
         {248, 16}},
        {"16: blue is ANSI 4", colours(7, 1), D::colours16, true, {7, 4}},
        {"16: red is ANSI 1, brown ANSI 3", colours(4, 6), D::colours16, true, {1, 3}},
        {"16: light red is bright red", colours(12, 0), D::colours16, true, {9, 0}},
        {"16: light cyan is bright cyan", colours(11, 5), D::colours16, true, {14, 5}},
        {"8: white is bold light grey", colours(15, 1), D::colours8, true, {7, 4, true}},
        {"8: dark grey is bold black", colours(8, 0), D::colours8, true, {0, 0, true}},
        {"8: red stays plain", colours(4, 7), D::colours8, true, {1, 7}},
        {"8: blinking light green", colours(10, 2, true), D::colours8, true, {2, 2, true, true}},
        {"mono: grey highlight in reverse",
         colours(15, 7),
         D::mono,
         true,
         {-1, -1, true, false, true}},
        {"mono: black on grey in reverse",
         colours(0, 7),
         D::mono,
         true,
         {-1, -1, false, false, true}},
        {"mono: white on blue is bold only", colours(15, 1), D::mono, true, {-1, -1, true}},
        {"mono: start attribute plain", start_attribute(), D::mono, true, {-1, -1}},
        {"mono: blink kept", colours(1, 0, true), D::mono, true, {-1, -1, false, true}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CellStyle got = cell_style(c.attr, c.depth, c.own_colours);
        EXPECT_EQ(got.fg, c.expected.fg);
        EXPECT_EQ(got.bg, c.expected.bg);
        EXPECT_EQ(got.bold, c.expected.bold);
        EXPECT_EQ(got.blink, c.expected.blink);
        EXPECT_EQ(got.reverse, c.expected.reverse);
    }
}

TEST(CellStyle, EveryPcColourHasItsOwnTerminalColour) {
    for (ColourDepth depth : {ColourDepth::colours16, ColourDepth::colours256}) {
        for (int a = 0; a < 16; ++a) {
            for (int b = a + 1; b < 16; ++b) {
                EXPECT_NE(cell_style(colours(a, 0), depth, true).fg,
                          cell_style(colours(b, 0), depth, true).fg)
                    << a << " and " << b;
            }
        }
    }
}

TEST(ColourDepth, FromTheTerminalsColoursAndNoColor) {
    EXPECT_EQ(colour_depth(256, false), ColourDepth::colours256);
    EXPECT_EQ(colour_depth(16777216, false), ColourDepth::colours256);
    EXPECT_EQ(colour_depth(88, false), ColourDepth::colours16);
    EXPECT_EQ(colour_depth(16, false), ColourDepth::colours16);
    EXPECT_EQ(colour_depth(8, false), ColourDepth::colours8);
    EXPECT_EQ(colour_depth(2, false), ColourDepth::mono);
    EXPECT_EQ(colour_depth(0, false), ColourDepth::mono);
    EXPECT_EQ(colour_depth(256, true), ColourDepth::mono);
}

TEST(TerminalGlyph, Utf8ShowsEveryCodeAsItsUnicodeCharacter) {
    for (int code = 0; code < 256; ++code) {
        const Glyph g = terminal_glyph(static_cast<std::uint8_t>(code), true);
        EXPECT_EQ(g.ch, cp437_to_unicode[code]) << code;
        EXPECT_FALSE(g.line_drawing) << code;
    }
}

TEST(TerminalGlyph, OtherLocalesUseLineDrawingAndCloseAscii) {
    struct GlyphCase {
        const char* name;
        std::uint8_t code;
        Glyph expected;
    };
    const GlyphCase cases[] = {
        {"letter", 'A', {U'A', false}},
        {"blank", ' ', {U' ', false}},
        {"code 0 is a blank", 0, {U' ', false}},
        {"no-break space", 255, {U' ', false}},
        {"horizontal line", 196, {U'q', true}},
        {"double horizontal line", 205, {U'q', true}},
        {"vertical line", 179, {U'x', true}},
        {"double top-left corner", 201, {U'l', true}},
        {"top-right corner", 191, {U'k', true}},
        {"double bottom-right corner", 188, {U'j', true}},
        {"bottom-left corner", 192, {U'm', true}},
        {"cross", 206, {U'n', true}},
        {"left tee", 195, {U't', true}},
        {"full block", 219, {U'0', true}},
        {"light shade", 176, {U'a', true}},
        {"arrow up", 24, {U'-', true}},
        {"arrow down", 25, {U'.', true}},
        {"e acute", 130, {U'e', false}},
        {"A umlaut", 142, {U'A', false}},
        {"pound", 156, {U'}', true}},
        {"plus-minus", 241, {U'g', true}},
        {"degree", 248, {U'f', true}},
        {"pi", 227, {U'{', true}},
        {"sharp s", 225, {U'B', false}},
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminal_glyph(c.code, false), c.expected);
    }
}

TEST(TerminalGlyph, OtherLocalesShowOnlyAsciiAndVt100LineDrawing) {
    constexpr std::string_view vt100_letters = "`afgjklmnopqrstuvwxyz{|}~,+.-0h";
    for (int code = 0; code < 256; ++code) {
        const Glyph g = terminal_glyph(static_cast<std::uint8_t>(code), false);
        if (g.line_drawing) {
            EXPECT_NE(vt100_letters.find(static_cast<char>(g.ch)), std::string_view::npos) << code;
            const char plain = line_drawing_ascii(g.ch);
            EXPECT_TRUE(plain > ' ' && plain < 0x7f) << code;
        } else {
            EXPECT_TRUE(g.ch >= U' ' && g.ch < 0x7f) << code;
        }
    }
}

}  // namespace
