/*
 * Keeps the grid of cells and applies writes, clears and scrolls to the active window alone. The
 * cursor is stored in screen coordinates and every move keeps it inside the window, which lets put
 * index the cells without a check. Drawing raises the revision, while moving the cursor, window or
 * focus does not.
 */
#include "pc/screen.h"

#include <algorithm>

Screen::Screen() {
    Attribute terminal_default;
    terminal_default.own_fg = true;
    terminal_default.own_bg = true;
    cells_.fill(Cell{' ', terminal_default});
    attribute_ = terminal_default;
    start_attribute_ = terminal_default;
}

void Screen::set_window(int x1, int y1, int x2, int y2) {
    // A rejected window leaves the old one and its cursor in place.
    if (x1 < 1 || x1 > x2 || x2 > columns || y1 < 1 || y1 > y2 || y2 > rows) return;
    window_ = Window{x1, y1, x2, y2};
    cursor_x_ = x1;
    cursor_y_ = y1;
}

void Screen::clear_window() {
    const Cell blank{' ', attribute_};
    for (int y = window_.top; y <= window_.bottom; ++y) {
        std::fill_n(&cells_[index(window_.left, y)], window_.width(), blank);
    }
    ++revision_;
    cursor_x_ = window_.left;
    cursor_y_ = window_.top;
}

void Screen::move_cursor(int x, int y) {
    if (x < 1 || x > window_.width() || y < 1 || y > window_.height()) return;
    // With the window's left edge at 4, x = 2 gives screen column 5.
    cursor_x_ = window_.left + x - 1;
    cursor_y_ = window_.top + y - 1;
}

void Screen::put(std::uint8_t ch) {
    switch (ch) {
        case 8:
            if (cursor_x_ > window_.left) --cursor_x_;
            return;
        case 10:
            line_feed();
            return;
        case 13:
            cursor_x_ = window_.left;
            return;
        default:
            break;
    }
    cells_[index(cursor_x_, cursor_y_)] = Cell{ch, attribute_};
    ++revision_;
    // The cursor never rests beyond the last column: the row ends the moment
    // it is full, which is what blanks a one-row window when it fills.
    if (cursor_x_ == window_.right) {
        cursor_x_ = window_.left;
        line_feed();
    } else {
        ++cursor_x_;
    }
}

void Screen::line_end() {
    cursor_x_ = window_.left;
    line_feed();
}

void Screen::line_feed() {
    if (cursor_y_ < window_.bottom) {
        ++cursor_y_;
    } else {
        scroll_window();
    }
}

void Screen::scroll_window() {
    const int width = window_.width();
    // Rows are copied from the top down, so each is read before it is overwritten. A one-row
    // window skips the loop and is just blanked.
    for (int y = window_.top; y < window_.bottom; ++y) {
        std::copy_n(&cells_[index(window_.left, y + 1)], width, &cells_[index(window_.left, y)]);
    }
    std::fill_n(&cells_[index(window_.left, window_.bottom)], width, Cell{' ', attribute_});
    ++revision_;
}

std::optional<ScreenPoint> Screen::first_letter() const {
    for (int y = window_.top; y <= window_.bottom; ++y) {
        for (int x = window_.left; x <= window_.right; ++x) {
            const std::uint8_t ch = cells_[index(x, y)].ch;
            // Codes 0 and 255 also show as blanks in code page 437.
            if (ch != ' ' && ch != 0 && ch != 255) return ScreenPoint{x, y};
        }
    }
    return std::nullopt;
}

void Screen::set_focus(std::optional<ScreenPoint> p) {
    // An empty point passes this check and clears the focus; one off the screen keeps the old
    // focus.
    if (p && (p->x < 1 || p->x > columns || p->y < 1 || p->y > rows)) return;
    focus_ = p;
}
