/*
 * Copies ranges of the screen model into strings, one glyph or one map character a cell, from left
 * to right. Both ends of a range are included, so x1 = 3 and x2 = 7 read five cells, and a range
 * whose end lies before its start gives an empty result.
 */
#include "screen_text.h"

#include "pc/cp437.h"

namespace {
char hex(int v) {
    // The mask keeps the index within the sixteen digits: 14 gives 'e'.
    return "0123456789abcdef"[v & 15];
}
}  // namespace

std::string row_text(const Screen& s, int y, int x1, int x2) {
    std::string out;
    for (int x = x1; x <= x2; ++x)
        out += cp437_utf8(s.cell(x, y).ch);
    return out;
}

std::vector<std::string> screen_rows(const Screen& s) {
    return screen_rows(s, 1, 1, Screen::columns, Screen::rows);
}

std::vector<std::string> screen_rows(const Screen& s, int x1, int y1, int x2, int y2) {
    std::vector<std::string> rows;
    for (int y = y1; y <= y2; ++y)
        rows.push_back(row_text(s, y, x1, x2));
    return rows;
}

std::string fg_map(const Screen& s, int y, int x1, int x2) {
    std::string out;
    for (int x = x1; x <= x2; ++x)
        out += hex(s.cell(x, y).attr.fg);
    return out;
}

std::string bg_map(const Screen& s, int y, int x1, int x2) {
    std::string out;
    for (int x = x1; x <= x2; ++x)
        out += hex(s.cell(x, y).attr.bg);
    return out;
}

std::string blink_map(const Screen& s, int y, int x1, int x2) {
    std::string out;
    for (int x = x1; x <= x2; ++x)
        out += s.cell(x, y).attr.blink ? 'b' : '.';
    return out;
}
