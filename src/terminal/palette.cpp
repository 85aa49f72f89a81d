#include "terminal/palette.h"

ColourDepth colour_depth(int colours, bool no_colour) {
    if (no_colour || colours < 8) return ColourDepth::mono;
    if (colours >= 256) return ColourDepth::colours256;
    if (colours >= 16) return ColourDepth::colours16;
    return ColourDepth::colours8;
}

CellStyle cell_style(const Attribute& a, ColourDepth depth, bool own_colours) {
    CellStyle style;
    style.blink = a.blink;
    const bool own_fg = a.own_fg && own_colours;
    const bool own_bg = a.own_bg && own_colours;
    const int fg = a.own_fg ? 7 : a.fg;
    const int bg = a.own_bg ? 0 : a.bg;

    switch (depth) {
        case ColourDepth::mono:
            style.reverse = !a.own_bg && a.bg == 7;
            style.bold = !a.own_fg && a.fg >= 8;
            return style;
        case ColourDepth::colours8:
            style.fg = own_fg ? -1 : ansi_colours[fg & 7];
            style.bold = !own_fg && fg >= 8;
            break;
        case ColourDepth::colours16:
            style.fg = own_fg ? -1 : ansi_colours[fg];
            break;
        case ColourDepth::colours256:
            style.fg = own_fg ? -1 : xterm_colours[fg];
            break;
    }
    if (depth == ColourDepth::colours256) {
        style.bg = own_bg ? -1 : xterm_colours[bg];
    } else {
        style.bg = own_bg ? -1 : ansi_colours[bg];
    }
    return style;
}
