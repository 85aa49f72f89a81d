#include "terminal/palette.h"

#include <cstring>

bool promises_true_colour(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

ColourDepth colour_depth(int colours, bool no_colour, bool true_colour) {
    if (no_colour || colours < 8) return ColourDepth::mono;
    if (true_colour) return ColourDepth::direct;
    if (colours >= 256) return ColourDepth::colours256;
    if (colours >= 16) return ColourDepth::colours16;
    return ColourDepth::colours8;
}

namespace {

int terminal_colour(int pc, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::direct:
            return vga_rgb[pc];
        case ColourDepth::colours256:
            return xterm_colours[pc];
        case ColourDepth::colours16:
            return ansi_colours[pc];
        case ColourDepth::colours8:
            return ansi_colours[pc & 7];
        case ColourDepth::mono:
            break;
    }
    return -1;
}

}  // namespace

CellStyle cell_style(const Attribute& a, ColourDepth depth, bool own_colours) {
    CellStyle style;
    style.blink = a.blink;
    const bool own_fg = a.own_fg && own_colours;
    const bool own_bg = a.own_bg && own_colours;
    const int fg = a.own_fg ? 7 : a.fg;
    const int bg = a.own_bg ? 0 : a.bg;

    if (depth == ColourDepth::mono) {
        style.reverse = !a.own_bg && a.bg == 7;
        style.bold = !a.own_fg && a.fg >= 8;
        return style;
    }
    style.fg = own_fg ? -1 : terminal_colour(fg, depth);
    style.bg = own_bg ? -1 : terminal_colour(bg, depth);
    style.bold = depth == ColourDepth::colours8 && !own_fg && fg >= 8;
    if (own_bg && !a.own_fg && (fg == 7 || fg == 15)) {
        // Light text on the terminal's own background: its own foreground,
        // white standing out in bold.
        style.fg = -1;
        style.bold = fg == 15;
    }
    return style;
}
