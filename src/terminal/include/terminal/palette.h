// How a cell's PC colours look on a given terminal. Where the terminal shows
// true colour each PC colour is its exact VGA colour; on terminals with 256
// colours it is the xterm colour nearest the VGA palette, so the screen looks
// the same whatever the user's theme; with 16 colours the ANSI colours stand
// in PC order; with 8, bright foregrounds are bold. Without colours,
// light-grey backgrounds (the menus' highlight) show in reverse video so a
// highlighted item stays visible. Cells in the program's start attribute keep
// the terminal's own colours (-1), and so does white or light-grey text on
// the terminal's own background: the theme may be light, and the terminal's
// own foreground is the one colour sure to show on its own background.
#pragma once

#include <array>
#include <cstdint>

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

// COLORTERM's promise of 24-bit colour: "truecolor" or "24bit".
bool promises_true_colour(const char* colorterm);

// The depth a terminal offers: no colours at all, or NO_COLOR set, is mono;
// `true_colour` (COLORTERM's promise, or a terminfo entry whose colours are
// 24-bit values) counts only where the terminal has colours at all.
ColourDepth colour_depth(int colours, bool no_colour, bool true_colour);

// `own_colours`: the terminal can show its default colours (-1); where it
// cannot, the start attribute is shown as light grey on black.
CellStyle cell_style(const Attribute& a, ColourDepth depth, bool own_colours);
