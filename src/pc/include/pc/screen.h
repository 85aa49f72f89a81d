// The PC text screen model: 80 by 25 cells of a code page 437 byte and an
// attribute, plus the active window, the cursor and the current and start
// attributes. This file owns the DOS text-output rules: a character landing in
// the window's last column moves the cursor to the next row at once, a line
// feed from the window's last row scrolls the window up, and every write that
// would fall outside the window is simply ignored. Nothing here can fail.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// Colour of one cell. `own_fg` and `own_bg` mark the program's start
// attribute: such cells are shown in the terminal's own default colours, so
// text drawn in the start attribute looks at home in the user's terminal.
struct Attribute {
    std::uint8_t fg = 7;  // 0-15
    std::uint8_t bg = 0;  // 0-7
    bool blink = false;
    bool own_fg = false;
    bool own_bg = false;

    bool operator==(const Attribute&) const = default;
};

struct Cell {
    std::uint8_t ch = ' ';
    Attribute attr;

    bool operator==(const Cell&) const = default;
};

// A window in 1-based screen coordinates, both corners inclusive.
struct Window {
    int left = 1;
    int top = 1;
    int right = 80;
    int bottom = 25;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool operator==(const Window&) const = default;
};

// One cell's place in 1-based screen coordinates.
struct ScreenPoint {
    int x = 1;
    int y = 1;

    bool operator==(const ScreenPoint&) const = default;
};

class Screen {
  public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    Screen();

    // 1-based screen coordinates; callers stay inside 1..80 and 1..25.
    const Cell& cell(int x, int y) const { return cells_[index(x, y)]; }
    // Row y, 1-based, as 80 cells from column 1.
    std::span<const Cell, columns> row(int y) const {
        return std::span<const Cell, columns>(&cells_[index(1, y)], columns);
    }
    const Window& window() const { return window_; }
    int cursor_x() const { return cursor_x_; }  // screen column of the cursor
    int cursor_y() const { return cursor_y_; }  // screen row of the cursor
    ScreenPoint cursor() const { return {cursor_x_, cursor_y_}; }
    // A window-relative place as a screen point.
    ScreenPoint window_point(int x, int y) const {
        return {window_.left + x - 1, window_.top + y - 1};
    }
    // The first cell of the window, row by row, that shows more than a blank.
    std::optional<ScreenPoint> first_letter() const;

    // The point of focus: where a person's attention belongs while the
    // program waits for a key (the highlighted item of a menu, a field's
    // label, the first letter of a new page). It is no part of what is drawn
    // and moves no cursor; a device for a screen reader puts the terminal's
    // cursor there. Nothing while no screen has marked one.
    const std::optional<ScreenPoint>& focus() const { return focus_; }
    // Ignored outside the screen.
    void set_focus(std::optional<ScreenPoint> p);
    const Attribute& attribute() const { return attribute_; }
    const Attribute& start_attribute() const { return start_attribute_; }

    // Counts every change to a cell, so a device can skip a present that has
    // nothing new to show.
    std::uint64_t revision() const { return revision_; }

    void set_attribute(const Attribute& a) { attribute_ = a; }
    void set_start_attribute(const Attribute& a) { start_attribute_ = a; }

    // Ignored unless 1 <= x1 <= x2 <= 80 and 1 <= y1 <= y2 <= 25.
    void set_window(int x1, int y1, int x2, int y2);
    // Blanks the window in the current attribute; cursor to its top-left.
    void clear_window();
    // Window-relative; ignored outside the window.
    void move_cursor(int x, int y);
    // One character with the DOS rules for 8, 10 and 13; every other code,
    // bell included, is a glyph here (the console sounds the bell itself).
    void put(std::uint8_t ch);
    // Carriage return and line feed.
    void line_end();

  private:
    static int index(int x, int y) { return (y - 1) * columns + (x - 1); }
    void line_feed();
    void scroll_window();

    std::array<Cell, columns * rows> cells_{};
    Window window_{};
    int cursor_x_ = 1;
    int cursor_y_ = 1;
    Attribute attribute_{};
    Attribute start_attribute_{};
    std::uint64_t revision_ = 0;
    std::optional<ScreenPoint> focus_;
};
