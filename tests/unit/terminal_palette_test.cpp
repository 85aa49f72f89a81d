// What the terminal is told to show for a cell: colours at each colour depth,
// true colour included, monochrome highlights, the terminal's own colours for
// the start attribute and for light text on its own background, and the
// glyphs of a non-UTF-8 locale.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pc/cp437.h"
#include "terminal/glyphs.h"
#include "terminal/palette.h"

namespace {

// Sets PC colour numbers, not terminal ones, and leaves own_fg and own_bg at their defaults, so
// the cases built on it expect real colours on both sides.
Attribute colours(int fg, int bg, bool blink = false) {
    Attribute a;
    a.fg = static_cast<std::uint8_t>(fg);
    a.bg = static_cast<std::uint8_t>(bg);
    a.blink = blink;
    return a;
}

// A terminal that says nothing of its colours: xterm's palette is assumed.
TerminalLook unanswered(ColourDepth depth, bool own_colours) {
    // With no background known, white on the terminal's own background cannot be judged by
    // brightness and takes the cautious path.
    return TerminalLook{depth, own_colours, std::nullopt, xterm_palette};
}

// Both sides are left to the terminal. Where a case says the terminal has no colours of its own,
// this attribute is expected to come out as light grey on black.
Attribute start_attribute() {
    Attribute a;
    a.own_fg = true;
    a.own_bg = true;
    return a;
}

// Clearing own_fg is what makes `fg` count: the text has a PC colour while the background stays
// the terminal's.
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
    // Given in the order fg, bg, bold, blink, reverse, with the flags left out being false. A
    // colour of -1 is the terminal's own; otherwise it is 0xRRGGBB at direct depth and a palette
    // index at the lower ones.
    CellStyle expected;
};

// Compares field by field, so that a failure tells which part of the style differs, and the trace
// tells for which case.
void expect_style(const StyleCase& c) {
    SCOPED_TRACE(c.name);
    const CellStyle got = cell_style(c.attr, unanswered(c.depth, c.own_colours));
    EXPECT_EQ(got.fg, c.expected.fg);
    EXPECT_EQ(got.bg, c.expected.bg);
    EXPECT_EQ(got.bold, c.expected.bold);
    EXPECT_EQ(got.blink, c.expected.blink);
    EXPECT_EQ(got.reverse, c.expected.reverse);
}

TEST(CellStyle, EachDepthShowsThePcColours) {
    using D = ColourDepth;
    // PC numbers hold blue in bit 0 and red in bit 2, ANSI numbers the other way round: brown 6
    // (110) becomes 3 (011), light red 12 (1100) becomes 9 (1001). With 256 colours the expected
    // indexes are 16 and up, in the colour cube and grey ramp: blue 0x0000AA is 16 + 3 = 19. With
    // 8 colours the bright bit turns into bold, so 15 becomes 7 in bold. In monochrome a light
    // grey background becomes reverse and a bright foreground bold, while a blue background leaves
    // no trace.
    const StyleCase cases[] = {
        {"true colour: white on blue", colours(15, 1), D::direct, true, {0xFFFFFF, 0x0000AA}},
        {"true colour: brown on light grey", colours(6, 7), D::direct, true, {0xAA5500, 0xAAAAAA}},
        {"true colour: black on black", colours(0, 0), D::direct, true, {0x000000, 0x000000}},
        {"true colour: blinking light blue on the own background",
         own_background(9, true),
         D::direct,
         true,
         {0x5555FF, -1, false, true}},
        {"true colour: start attribute in the terminal's colours",
         start_attribute(),
         D::direct,
         true,
         {-1, -1}},
        {"true colour: start attribute without default colours",
         start_attribute(),
         D::direct,
         false,
         {0xAAAAAA, 0x000000}},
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
    for (const StyleCase& c : cases)
        expect_style(c);
}

// White and light grey on the terminal's own background would vanish on a
// theme of the same colour: they take the terminal's own foreground, white
// in bold. Where the terminal has no own colours the background is black and
// nothing changes; other colours stay as they are.
TEST(CellStyle, LightTextOnTheTerminalsOwnBackgroundShowsInEveryTheme) {
    using D = ColourDepth;
    // Bold is what still tells white from light grey once both take the terminal's own foreground.
    // The exception needs the own background: colours(15, 1) has a blue one and keeps 231 on 19,
    // and without own colours the same white is 231 on black 16. Light blue with 8 colours is bold
    // for another reason, its bright bit, and so keeps its colour number 4.
    const StyleCase cases[] = {
        {"true colour: white", own_background(15, false), D::direct, true, {-1, -1, true}},
        {"true colour: light grey", own_background(7, false), D::direct, true, {-1, -1}},
        {"true colour: blinking white",
         own_background(15, true),
         D::direct,
         true,
         {-1, -1, true, true}},
        {"true colour: yellow stays", own_background(14, false), D::direct, true, {0xFFFF55, -1}},
        {"true colour: black stays", own_background(0, false), D::direct, true, {0x000000, -1}},
        {"256: white", own_background(15, false), D::colours256, true, {-1, -1, true}},
        {"256: light grey", own_background(7, false), D::colours256, true, {-1, -1}},
        {"256: light cyan stays", own_background(11, false), D::colours256, true, {87, -1}},
        {"256: dark grey stays", own_background(8, false), D::colours256, true, {240, -1}},
        {"256: white without own colours",
         own_background(15, false),
         D::colours256,
         false,
         {231, 16}},
        {"256: white on blue stays", colours(15, 1), D::colours256, true, {231, 19}},
        {"16: white", own_background(15, false), D::colours16, true, {-1, -1, true}},
        {"16: light grey", own_background(7, false), D::colours16, true, {-1, -1}},
        {"16: light blue stays", own_background(9, false), D::colours16, true, {12, -1}},
        {"8: white", own_background(15, false), D::colours8, true, {-1, -1, true}},
        {"8: light grey", own_background(7, false), D::colours8, true, {-1, -1}},
        {"8: light blue stays bold blue",
         own_background(9, false),
         D::colours8,
         true,
         {4, -1, true}},
        {"mono: white is bold", own_background(15, false), D::mono, true, {-1, -1, true}},
        {"mono: light grey is plain", own_background(7, false), D::mono, true, {-1, -1}},
    };
    for (const StyleCase& c : cases)
        expect_style(c);
}

TEST(CellStyle, TrueColourIsTheExactVgaPalette) {
    // Indexed by PC colour number. Brown at 6 is the irregular one: its green is halved to 0x55,
    // where the pattern of the others would give 0xAAAA00.
    constexpr int vga[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cell_style(colours(c, 1), unanswered(ColourDepth::direct, true)).fg, vga[c]);
        // Backgrounds are checked for the eight dark colours only, while the foreground goes
        // through all sixteen.
        if (c < 8) {
            EXPECT_EQ(cell_style(colours(15, c), unanswered(ColourDepth::direct, true)).bg, vga[c]);
        }
    }
}

TEST(CellStyle, EveryPcColourHasItsOwnTerminalColour) {
    // 8 colours are left out because there two PC colours share a number and differ in bold alone:
    // 7 and 15 both give 7. This test compares only the foreground number, so it would fail on
    // such a pair.
    for (ColourDepth depth :
         {ColourDepth::colours16, ColourDepth::colours256, ColourDepth::direct}) {
        for (int a = 0; a < 16; ++a) {
            // Starting at a + 1 takes each pair once and never compares a colour with itself.
            for (int b = a + 1; b < 16; ++b) {
                EXPECT_NE(cell_style(colours(a, 0), unanswered(depth, true)).fg,
                          cell_style(colours(b, 0), unanswered(depth, true)).fg)
                    << a << " and " << b;
            }
        }
    }
}

TEST(ColourDepth, FromTheTerminalsColoursNoColorAndTrueColour) {
    struct DepthCase {
        int colours;
        bool no_colour;
        bool true_colour;
        ColourDepth expected;
    };
    using D = ColourDepth;
    // NO_COLOR wins over everything, even a promise of true colour. That promise in turn counts
    // only from 8 colours up: 8 becomes direct, 2 stays mono. Without it 16777216 colours are
    // still used as 256, and a count between two steps falls to the lower one, so 88 is treated as
    // 16.
    const DepthCase cases[] = {
        {256, false, false, D::colours256}, {16777216, false, false, D::colours256},
        {88, false, false, D::colours16},   {16, false, false, D::colours16},
        {8, false, false, D::colours8},     {2, false, false, D::mono},
        {0, false, false, D::mono},         {256, true, false, D::mono},
        {256, false, true, D::direct},      {16777216, false, true, D::direct},
        {8, false, true, D::direct},        {2, false, true, D::mono},
        {0, false, true, D::mono},          {16777216, true, true, D::mono},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + (c.no_colour ? " NO_COLOR" : "") +
                     (c.true_colour ? " true colour" : ""));
        EXPECT_EQ(colour_depth(c.colours, c.no_colour, c.true_colour), c.expected);
    }
}

TEST(ColourDepth, ColortermPromisesTrueColourOnlyByItsTwoNames) {
    // The match is exact and minds the case: "TRUECOLOR" and the spelling "truecolour" promise
    // nothing. A null pointer, as getenv gives for an unset variable, has to be accepted and means
    // no.
    const std::pair<const char*, bool> cases[] = {
        {"truecolor", true},  {"24bit", true},
        {nullptr, false},     {"", false},
        {"yes", false},       {"256", false},
        {"TRUECOLOR", false}, {"truecolour", false},
        {"rxvt-xpm", false},  {"gnome-terminal", false},
    };
    for (const auto& [value, promised] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        EXPECT_EQ(promises_true_colour(value), promised);
    }
}

TEST(TerminalGlyph, Utf8ShowsEveryCodeAsItsUnicodeCharacter) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end; hence the cast in the call.
    for (int code = 0; code < 256; ++code) {
        const Glyph g = terminal_glyph(static_cast<std::uint8_t>(code), true);
        // The control codes below 32 are included: in a cell they are pictures from the table, not
        // commands to the terminal.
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
    // When the flag is true, the character is a letter of the VT100 line drawing set and not text:
    // 'q' is a horizontal line, 'x' a vertical one. That set has single lines only, so codes 196
    // and 205 both become 'q'. Characters outside it fall back to an ASCII one that looks similar,
    // with the flag false: 130 becomes 'e'. A lost flag would print the bare letter q in place of
    // a line.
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
    // The letters a line drawing glyph may use; any other would depend on what the terminal makes
    // of it.
    constexpr std::string_view vt100_letters = "`afgjklmnopqrstuvwxyz{|}~,+.-0h";
    for (int code = 0; code < 256; ++code) {
        const Glyph g = terminal_glyph(static_cast<std::uint8_t>(code), false);
        if (g.line_drawing) {
            EXPECT_NE(vt100_letters.find(static_cast<char>(g.ch)), std::string_view::npos) << code;
            const char plain = line_drawing_ascii(g.ch);
            EXPECT_TRUE(plain > ' ' && plain < 0x7f) << code;
        } else {
            // A blank is allowed on this side, because codes 0, 32 and 255 are shown as one.
            // Control characters and anything above ASCII are not.
            EXPECT_TRUE(g.ch >= U' ' && g.ch < 0x7f) << code;
        }
    }
}

}  // namespace

namespace {

// Unlike unanswered(), this lets a case state the background and palette the terminal reported;
// its own colours are always in use.
TerminalLook look_of(ColourDepth depth, std::optional<int> background,
                     const std::array<int, 16>& palette = xterm_palette) {
    return TerminalLook{depth, true, background, palette};
}

}  // namespace

// Most terminals do not brighten their own foreground for bold: on a dark
// background white is drawn white, on a light one (or where nothing is
// known) as the terminal's own foreground in bold.
TEST(CellStyle, WhiteOnTheTerminalsOwnBackgroundFollowsItsBrightness) {
    struct Case {
        const char* name;
        int fg;
        ColourDepth depth;
        // As 0xRRGGBB, or empty where the terminal did not tell.
        std::optional<int> background;
        CellStyle expected;
    };
    using D = ColourDepth;
    // On a dark background white gets the brightest number the depth has: 231, 15, or 7 in bold
    // with 8 colours. "Dark" is not just black, as 0x1e1e1e and 0x002b36 show. Light grey takes
    // the terminal's own foreground whichever way the background goes, so only white depends on
    // it.
    const Case cases[] = {
        {"white, black background, 256 colours", 15, D::colours256, 0x000000, {231, -1}},
        {"white, dark grey background, true colour", 15, D::direct, 0x1e1e1e, {0xFFFFFF, -1}},
        {"white, dark background, 16 colours", 15, D::colours16, 0x002b36, {15, -1}},
        {"white, dark background, 8 colours", 15, D::colours8, 0x000000, {7, -1, true}},
        {"white, light background", 15, D::colours256, 0xffffdd, {-1, -1, true}},
        {"white, background unknown", 15, D::colours256, std::nullopt, {-1, -1, true}},
        {"light grey, dark background", 7, D::colours256, 0x000000, {-1, -1}},
        {"light grey, light background", 7, D::direct, 0xffffff, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellStyle got =
            cell_style(own_background(c.fg, false), look_of(c.depth, c.background));
        EXPECT_EQ(got.fg, c.expected.fg);
        EXPECT_EQ(got.bg, c.expected.bg);
        EXPECT_EQ(got.bold, c.expected.bold);
    }
}

// With 8 or 16 colours, on xterm's palette, the Linux console's and one a
// terminal answered with, no text shows in a colour nearly the same as its
// background unless the PC's colours are so too; the menus' highlight (white
// on light grey) among them.
TEST(CellStyle, NoTextInAColourItsBackgroundNearlyIs) {
    // Both palettes are in ANSI order, as the terminal numbers its colours: red is at 1 and blue
    // at 4, unlike vga_rgb, which goes by PC number.
    constexpr std::array<int, 16> linux_console = {
        0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
    };
    // Here light grey 0xd3d7cf and white 0xeeeeec lie close together, so a plain translation of
    // white on light grey would be hard to read.
    constexpr std::array<int, 16> pale = {
        0x2e3436, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0x75507b, 0x06989a, 0xd3d7cf,
        0x555753, 0xef2929, 0x8ae234, 0xfce94f, 0x729fcf, 0xad7fa8, 0x34e2e2, 0xeeeeec,
    };
    struct Palette {
        const char* name;
        std::array<int, 16> colours;
    };
    const Palette palettes[] = {
        {"xterm", xterm_palette}, {"Linux console", linux_console}, {"answered", pale}};
    for (const Palette& p : palettes) {
        for (ColourDepth depth : {ColourDepth::colours8, ColourDepth::colours16}) {
            const TerminalLook look = look_of(depth, 0x000000, p.colours);
            for (int fg = 0; fg < 16; ++fg) {
                for (int bg = 0; bg < 8; ++bg) {
                    SCOPED_TRACE(std::string(p.name) +
                                 (depth == ColourDepth::colours8 ? " 8" : " 16") + " colours, fg " +
                                 std::to_string(fg) + " bg " + std::to_string(bg));
                    const CellStyle s = cell_style(colours(fg, bg), look);
                    // The numbers index the palette below, and -1 would read before its start.
                    // ASSERT ends the test at once where EXPECT would go on to that read.
                    ASSERT_GE(s.fg, 0);
                    ASSERT_GE(s.bg, 0);
                    // Many terminals with 8 colours draw bold text in the bright half of the
                    // palette, so the check assumes the colour really seen: bold 4 is looked up at
                    // 12. With 16 colours the bright ones have numbers of their own and bold moves
                    // nothing.
                    const bool brightened = depth == ColourDepth::colours8 && s.bold && s.fg < 8;
                    const int shown_fg = p.colours[s.fg + (brightened ? 8 : 0)];
                    const int shown_bg = p.colours[s.bg];
                    // Pairs that are already too close on the PC are exempt, such as black on
                    // black, where text is meant to be as invisible as it was. The PC pair is
                    // looked up by PC number, the shown pair by terminal number.
                    if (contrast(vga_rgb[fg], vga_rgb[bg]) >= least_contrast) {
                        EXPECT_GE(contrast(shown_fg, shown_bg), least_contrast);
                    }
                }
            }
        }
    }
    // The highlight on xterm's palette with 8 colours: not bold white (#ffffff) on
    // light grey (#e5e5e5).
    const CellStyle highlight =
        cell_style(colours(15, 7), look_of(ColourDepth::colours8, std::nullopt));
    // The background must stay light grey, or the highlight bar itself would be lost; it is the
    // foreground that has to give way.
    EXPECT_EQ(highlight.bg, 7);
    EXPECT_FALSE(highlight.fg == 7 && highlight.bold);
}
