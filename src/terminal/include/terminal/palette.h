// How a cell's PC colours look on a given terminal. On terminals with 256
// colours each PC colour is the xterm colour nearest the VGA palette, so the
// screen looks the same whatever the user's theme; with 16 colours the ANSI
// colours stand in PC order; with 8, bright foregrounds are bold. Without
// colours, light-grey backgrounds (the menus' highlight) show in reverse video
// so a highlighted item stays visible. Cells in the program's start attribute
// keep the terminal's own colours (-1).
#pragma once

#include <array>
#include <cstdint>

#include "pc/screen.h"

enum class ColourDepth { mono, colours8, colours16, colours256 };

// Terminal colour numbers; -1 is the terminal's own default colour.
struct CellStyle {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;

    bool operator==(const CellStyle&) const = default;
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

// The depth a terminal offers: no colours at all, or NO_COLOR set, is mono.
ColourDepth colour_depth(int colours, bool no_colour);

// `own_colours`: the terminal can show its default colours (-1); where it
// cannot, the start attribute is shown as light grey on black.
CellStyle cell_style(const Attribute& a, ColourDepth depth, bool own_colours);
