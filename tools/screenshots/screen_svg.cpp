/*
 * Turns a text screen into one SVG string by appending piece after piece to the same output. The
 * rows are walked twice, first for the background rectangles and then for the texts, because SVG
 * paints later elements over earlier ones. Both passes cut a row into runs, but by different
 * rules, so a text run may cross several rectangles. Cells count from 1 and pixels from 0, hence
 * the (x - 1) and (y - 1) in the coordinates.
 */
#include "screen_svg.h"

#include <array>
#include <cstdint>

#include "pc/cp437.h"

namespace screen_svg {

namespace {

// Indexed directly by PC colour number, so the order of the entries matters.
constexpr std::array<std::string_view, 16> palette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// A plain terminal's own colours, as the picture shows them.
constexpr unsigned own_foreground = 7;
// Being 0, it makes cells in the terminal's own background join black runs, which get no
// rectangle.
constexpr unsigned own_background = 0;

constexpr std::string_view font_family =
    "'DejaVu Sans Mono', 'Cascadia Mono', Menlo, Consolas, 'Liberation Mono', monospace";

unsigned foreground(const Attribute& a) {
    return a.own_fg ? own_foreground : a.fg;
}
unsigned background(const Attribute& a) {
    return a.own_bg ? own_background : a.bg;
}

// Blank cells show only their background, so they may join any text run.
bool blank(std::uint8_t ch) {
    // 255 is the no-break space of code page 437 and draws nothing either.
    return ch == 0 || ch == ' ' || ch == 255;
}

// Works byte by byte in one pass, so the & of an entity just written is not escaped again. Bytes
// of multi-byte UTF-8 characters never equal these four ASCII marks and pass through whole.
void append_escaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

void append_backgrounds(std::string& out, const Screen& s, int y) {
    int x = 1;
    while (x <= Screen::columns) {
        const unsigned bg = background(s.cell(x, y).attr);
        int end = x;
        // The bound is tested first, so the look ahead at end + 1 stays inside the row.
        while (end < Screen::columns && background(s.cell(end + 1, y).attr) == bg)
            ++end;
        // The whole picture starts black, so black runs need no rectangle.
        if (bg != 0) {
            // Cells 11 to 16 of row 3 give x 100, y 40 and width 60.
            out += "<rect x=\"" + std::to_string((x - 1) * cell_width) + "\" y=\"" +
                   std::to_string((y - 1) * cell_height) + "\" width=\"" +
                   std::to_string((end - x + 1) * cell_width) + "\" height=\"" +
                   std::to_string(cell_height) + "\" fill=\"" + std::string(palette[bg]) + "\"/>\n";
        }
        x = end + 1;
    }
}

// What two cells must share to stand in one text element. The background is left out on purpose of
// the comparison, as the rectangles already show it.
struct Ink {
    unsigned fg = 0;
    bool blink = false;
    bool operator==(const Ink&) const = default;
};

// Writes cells x1 to x2, both included, with one x position for each cell. Blanks inside the run
// get a position too, which keeps the list in step with the glyphs.
void append_run(std::string& out, const Screen& s, int y, int x1, int x2, Ink ink) {
    std::string xs;
    std::string glyphs;
    for (int x = x1; x <= x2; ++x) {
        if (!xs.empty()) xs += ' ';
        xs += std::to_string((x - 1) * cell_width);
        append_escaped(glyphs, cp437_utf8(s.cell(x, y).ch));
    }
    // The y of an SVG text is its baseline, here 15 pixels below the top of the cell: row 3 gives
    // 40 + 15 = 55.
    out += "<text x=\"" + xs + "\" y=\"" + std::to_string((y - 1) * cell_height + 15) +
           "\" fill=\"" + std::string(palette[ink.fg]) + "\">" + glyphs;
    // On and off twice a second, as a PC blinks its text.
    if (ink.blink) {
        out +=
            "<animate attributeName=\"opacity\" values=\"1;0\" keyTimes=\"0;0.5\" "
            "dur=\"0.5s\" calcMode=\"discrete\" repeatCount=\"indefinite\"/>";
    }
    out += "</text>\n";
}

void append_texts(std::string& out, const Screen& s, int y) {
    int x = 1;
    while (x <= Screen::columns) {
        while (x <= Screen::columns && blank(s.cell(x, y).ch))
            ++x;
        if (x > Screen::columns) break;
        const Ink ink{foreground(s.cell(x, y).attr), s.cell(x, y).attr.blink};
        int last = x;  // last visible cell of the run
        for (int next = x + 1; next <= Screen::columns; ++next) {
            const Cell& c = s.cell(next, y);
            // Skipped without moving last, so blanks between two cells of the same ink are drawn
            // with the run, while blanks at its end are left off.
            if (blank(c.ch)) continue;
            if (Ink{foreground(c.attr), c.attr.blink} != ink) break;
            last = next;
        }
        append_run(out, s, y, x, last, ink);
        // Blanks after the run are passed over by the skip at the top of the loop.
        x = last + 1;
    }
}

}  // namespace

std::string_view vga_colour(unsigned c) {
    // Numbers above 15 wrap round: 25 gives colour 9.
    return palette[c % 16];
}

std::string picture(const Screen& screen, std::string_view title) {
    const std::string width = std::to_string(Screen::columns * cell_width);
    const std::string height = std::to_string(Screen::rows * cell_height);

    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
           "\" viewBox=\"0 0 " + width + " " + height + "\" role=\"img\">\n";
    out += "<title>";
    append_escaped(out, title);
    out += "</title>\n";
    out += "<g shape-rendering=\"crispEdges\">\n";
    out += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
           std::string(palette[0]) + "\"/>\n";
    for (int y = 1; y <= Screen::rows; ++y)
        append_backgrounds(out, screen, y);
    out += "</g>\n";
    // Without xml:space, SVG would fold neighbouring blanks into one and the glyphs after them
    // would take the wrong x positions.
    out += "<g font-family=\"" + std::string(font_family) +
           "\" font-size=\"16\" xml:space=\"preserve\">\n";
    for (int y = 1; y <= Screen::rows; ++y)
        append_texts(out, screen, y);
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace screen_svg
