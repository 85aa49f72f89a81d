#include "terminal/palette.h"

#include <cmath>
#include <cstring>

namespace {

double luminance(int rgb) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((rgb >> 16) & 0xff) + 0.7152 * linear((rgb >> 8) & 0xff) +
           0.0722 * linear(rgb & 0xff);
}

}  // namespace

bool dark(int rgb) {
    return luminance(rgb) < 0.18;
}

double contrast(int rgb, int other) {
    const double a = luminance(rgb) + 0.05;
    const double b = luminance(other) + 0.05;
    return a > b ? a / b : b / a;
}

bool promises_true_colour(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

bool drawn_in_palette(ColourDepth depth) {
    return depth == ColourDepth::colours8 || depth == ColourDepth::colours16;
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

namespace {

// The colour a foreground shows as: with 8 colours bold shows the bright half.
int shown_foreground(int colour, bool bold, const TerminalLook& look) {
    const bool brightened = look.depth == ColourDepth::colours8 && bold && colour < 8;
    return look.palette[colour + (brightened ? 8 : 0)];
}

int distance(int rgb, int other) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = ((rgb >> shift) & 0xff) - ((other >> shift) & 0xff);
        sum += d * d;
    }
    return sum;
}

// Text the palette would show nearly the same as its background takes the
// palette's colour nearest the PC's own that can be read there, or the one
// that stands out most. The menus' highlight (white on light grey) is the
// case that matters: xterm's palette shows them as #ffffff on #e5e5e5.
void keep_readable(CellStyle& style, int pc_fg, int pc_bg, const TerminalLook& look) {
    if (style.fg < 0) return;
    const std::optional<int> background =
        style.bg >= 0 ? std::optional(look.palette[style.bg]) : look.background;
    if (!background) return;
    if (contrast(shown_foreground(style.fg, style.bold, look), *background) >= least_contrast)
        return;
    const int wanted = vga_rgb[pc_fg];
    if (contrast(wanted, vga_rgb[pc_bg]) < least_contrast) return;  // as faint on a PC

    const bool eight = look.depth == ColourDepth::colours8;
    int best = -1;
    bool best_bold = false;
    int best_distance = 0;
    double best_contrast = 0;
    for (int c = 0; c < 16; ++c) {
        const int colour = eight ? c % 8 : c;
        const bool bold = eight && c >= 8;
        const int shown = shown_foreground(colour, bold, look);
        const double ratio = contrast(shown, *background);
        const int d = distance(shown, wanted);
        const bool readable = ratio >= least_contrast;
        const bool best_readable = best_contrast >= least_contrast;
        const bool better = best < 0 || (readable && !best_readable) ||
                            (readable && best_readable && d < best_distance) ||
                            (!readable && !best_readable && ratio > best_contrast);
        if (better) {
            best = colour;
            best_bold = bold;
            best_distance = d;
            best_contrast = ratio;
        }
    }
    style.fg = best;
    style.bold = best_bold;
}

}  // namespace

CellStyle cell_style(const Attribute& a, const TerminalLook& look) {
    const ColourDepth depth = look.depth;
    CellStyle style;
    style.blink = a.blink;
    const bool own_fg = a.own_fg && look.own_colours;
    const bool own_bg = a.own_bg && look.own_colours;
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
        // white standing out in bold. Few terminals brighten their own
        // foreground for bold, so on a dark background white is white.
        const bool white_shows = fg == 15 && look.background && dark(*look.background);
        if (!white_shows) {
            style.fg = -1;
            style.bold = fg == 15;
        }
    }
    if (drawn_in_palette(depth)) keep_readable(style, fg, bg, look);
    return style;
}
