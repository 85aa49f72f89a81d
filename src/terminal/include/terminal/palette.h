// How a cell's PC colours look on a given terminal. Where the terminal shows
// true colour each PC colour is its exact VGA colour; on terminals with 256
// colours it is the xterm colour nearest the VGA palette, so the screen looks
// the same whatever the user's theme; with 16 colours the ANSI colours stand
// in PC order; with 8, bright foregrounds are bold. Without colours,
// light-grey backgrounds (the menus' highlight) show in reverse video so a
// highlighted item stays visible. Cells in the program's start attribute keep
// the terminal's own colours (-1), and so does light-grey text on the
// terminal's own background, and white where that background is not known
// to be dark: the theme may be light, and the terminal's own foreground is
// the one colour sure to show on its own background.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/screen.h"

enum class ColourDepth { mono, colours8, colours16, colours256, direct };

// Terminal colours: a colour number of the terminal's palette, or at the
// direct depth a 24-bit 0xRRGGBB value; -1 is the terminal's own default
// colour.
struct CellStyle {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;

    bool operator==(const CellStyle&) const = default;
};

// The VGA palette, PC colour order.
inline constexpr std::array<int, 16> vga_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The xterm-256 colour nearest each VGA colour, PC colour order.
inline constexpr std::array<int, 16> xterm_colours = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
};

// The ANSI colour of each PC colour: the PC counts blue as 1 and red as 4,
// ANSI the other way round.
inline constexpr std::array<int, 16> ansi_colours = {
    0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15,
};

// xterm's own palette, ANSI order: what a terminal that does not say
// otherwise is taken to show for colours 0-15.
inline constexpr std::array<int, 16> xterm_palette = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The Linux console's own palette, ANSI order: the VGA colours.
inline constexpr std::array<int, 16> linux_console_palette = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// What the device knows of the terminal's colours.
struct TerminalLook {
    ColourDepth depth = ColourDepth::mono;
    // The terminal can show its default colours (-1); where it cannot, the
    // start attribute is shown as light grey on black.
    bool own_colours = false;
    // Its own background, 0xRRGGBB, where it said (or COLORFGBG did).
    std::optional<int> background;
    // Colours 0-15 as it shows them, ANSI order; with 8 colours bold shows
    // the bright half.
    std::array<int, 16> palette = xterm_palette;

    bool operator==(const TerminalLook&) const = default;
};

// The terminal's background is dark: white text must be white on it.
bool dark(int rgb);
// The WCAG contrast ratio of two colours, 1 (the same) to 21.
double contrast(int rgb, int other);
// Below this two colours are nearly the same to the eye: text in one on the
// other cannot be read.
inline constexpr double least_contrast = 1.5;

// Whether the terminal's palette colours 0-15 are drawn in at this depth,
// and so worth asking the terminal for: with 8 and 16 colours every PC
// colour is one of them; with 256 the device uses xterm's fixed colours
// 16-255, which themes leave alone, and with true colour exact ones.
bool drawn_in_palette(ColourDepth depth);

// COLORTERM's promise of 24-bit colour: "truecolor" or "24bit".
bool promises_true_colour(const char* colorterm);

// The depth a terminal offers: no colours at all, or NO_COLOR set, is mono;
// `true_colour` (COLORTERM's promise, or a terminfo entry whose colours are
// 24-bit values) counts only where the terminal has colours at all.
ColourDepth colour_depth(int colours, bool no_colour, bool true_colour);

// How the cell's colours look on the terminal. White on the terminal's own
// background is white where that background is known to be dark, and its own
// foreground in bold elsewhere (a light theme, or nothing known). With 8 or
// 16 colours no text is drawn in a colour the terminal's palette shows
// nearly the same as its background, unless the PC's colours are so too:
// such text takes the palette's colour nearest its own that can be read.
CellStyle cell_style(const Attribute& a, const TerminalLook& look);
