// The terminal's side of a present: what the terminal is in now (where its
// cursor is, which attributes and colours are in force, whether its
// line-drawing set is on), kept from one present to the next, and the bytes
// that give some of its cells a new look from there at the least cost. Each
// cursor move is the shortest the terminal offers (its full address, a
// column or row address, relative moves, a carriage return, or the few cells
// on the way written again as they are); colours and attributes are sent
// only where they change; runs of blanks are erased where that is shorter.
// Anything else that writes to the terminal makes all of it unknown
// (`forget`) until the next present has stated it again.
#pragma once

#include <span>
#include <string>

#include "pc/screen.h"
#include "terminal/glyphs.h"
#include "terminal/palette.h"
#include "terminal_strings.h"

// What one model cell looks like on the terminal.
struct Drawn {
    Glyph glyph;
    CellStyle style;

    bool operator==(const Drawn&) const = default;
};

class ScreenWriter {
  public:
    using Row = std::span<Drawn, Screen::columns>;
    using ConstRow = std::span<const Drawn, Screen::columns>;

    explicit ScreenWriter(TerminalStrings& strings) : strings_(strings) {}
    // Glyphs as UTF-8, or else from the line-drawing set and ASCII.
    void set_utf8(bool utf8) { utf8_ = utf8; }
    // Off, runs of blanks are written as blanks, never erased: for a screen
    // reader, as VTE (GNOME Terminal, xfce4-terminal) hands Orca a line
    // without its last letter where erased cells in another colour follow.
    void set_erasing(bool erasing) { erasing_ = erasing; }

    // The bytes written since `begin`, for one write to the terminal.
    void begin() { out_.clear(); }
    const std::string& bytes() const { return out_; }

    // Something else has written to the terminal.
    void forget();
    // The whole terminal blank in its own colours, the cursor at the top left.
    void clear_screen();
    // The cells of one model row from `first` to `last` where `differs`
    // holds, on terminal row y from column `left`, as `now` has them;
    // `shadow` (what the terminal shows) follows. Returns the number of
    // cells sent.
    int row(int y, int left, ConstRow now, std::span<const bool, Screen::columns> differs,
            Row shadow, int first, int last);
    // The cursor to (y, x); `shadow` is the model row it lands on, from
    // column `left`, when that row is on y.
    void place_cursor(int y, int x, ConstRow shadow, int left);
    // No attribute, no colour and the line-drawing set off, as a program
    // that writes next expects to find the terminal.
    void plain();
    // Leaves the line-drawing set, so that nothing of it carries over into
    // whatever the terminal shows between presents.
    void end_present();

    // For the rows left on the terminal at the end: a style and text.
    void set_style(const CellStyle& to);
    void text(std::string_view s) { out_ += s; }

  private:
    static constexpr std::size_t unusable = 1'000'000;

    void move(int y, int x, const Drawn* shadow, int left);
    void put_glyph(const Glyph& g);
    // Bytes of rewriting shadow cells [from, to) in the current style, or
    // `unusable`.
    std::size_t rewrite_cost(const Drawn* shadow, int from, int to, std::size_t limit) const;
    std::size_t glyph_bytes(const Glyph& g) const;
    bool erasable(const Drawn& d) const;
    void write_corner(int y, int x, const Drawn& d, const Drawn& before);
    bool scrolling_corner(int y, int x) const {
        return strings_.last_cell_scrolls() && y == strings_.lines() - 1 &&
               x == strings_.columns() - 1;
    }

    TerminalStrings& strings_;
    bool utf8_ = true;
    bool erasing_ = true;
    std::string out_;
    // The terminal's cursor, 0-based; -1 where it is not known (after
    // something else wrote, or after a write into the last column, where
    // terminals differ on where the cursor is).
    int y_ = -1;
    int x_ = -1;
    bool style_known_ = false;
    CellStyle style_;
    bool line_set_ = false;
};
