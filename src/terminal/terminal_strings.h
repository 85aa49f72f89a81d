// The strings the device draws with, every one from the terminal's own
// terminfo entry: attributes and colours, cursor addresses and relative
// moves, erasing, the line-drawing set. Those with parameters are formatted
// once each and kept: formatting one (terminfo's tparm) costs more than
// everything else a present does for a cell. Cursor addresses are kept for
// the cells of the model only, where the model sits on the terminal now.
// Every string comes through terminfo.h: without its padding, and formatted
// only where it takes the numbers it is given. An address the entry's cup
// cannot give is made of other moves; an empty string is a move the
// terminal cannot make.
//
// The one string not always from the entry is a 24-bit colour where the
// entry has none of its own (see `foreground`).
#pragma once

#include <array>
#include <deque>
#include <string>
#include <utility>

#include "pc/screen.h"
#include "terminal/palette.h"

// The terminal's entry takes 24-bit colour values in setaf and setab (its
// RGB capability).
bool entry_colours_are_rgb();

class TerminalStrings {
  public:
    static constexpr int model_columns = Screen::columns;
    static constexpr int model_rows = Screen::rows;

    // Once curses has read the terminal's entry, and again whenever the
    // terminal's modes may have changed (after a stop).
    void load(ColourDepth depth);
    // The model starts at (top, left) of a terminal of lines x columns,
    // all 0-based.
    void place(int top, int left, int lines, int columns);

    int lines() const { return lines_; }
    int columns() const { return columns_; }

    // Attributes and colours. `plain` (sgr0) turns every attribute off;
    // `default_colours` (op) gives back the terminal's own colours.
    const std::string& plain() const { return plain_; }
    const std::string& default_colours() const { return default_colours_; }
    const std::string& bold() const { return bold_; }
    const std::string& blink() const { return blink_; }
    const std::string& reverse() const { return reverse_; }
    // A colour as palette.h gives it: a palette number, or at the direct
    // depth 0xRRGGBB.
    const std::string& foreground(int colour) { return colour_string(foregrounds_, true, colour); }
    const std::string& background(int colour) { return colour_string(backgrounds_, false, colour); }
    // The terminal may move the cursor with attributes on (msgr).
    bool moves_in_standout() const { return moves_in_standout_; }

    // Cursor moves, 0-based; an empty string where the terminal has no such
    // move.
    const std::string& address(int y, int x);
    const std::string& column(int x);
    const std::string& row(int y);
    const std::string& right(int n) { return kept_move(rights_, right_, n); }
    const std::string& left(int n) { return kept_move(lefts_, left_, n); }
    const std::string& up(int n) { return kept_move(ups_, up_, n); }
    const std::string& down(int n) { return kept_move(downs_, down_, n); }
    const std::string& right_one() const { return right_one_; }
    const std::string& left_one() const { return left_one_; }
    const std::string& up_one() const { return up_one_; }
    // Empty where it is a line feed that the terminal's output modes turn
    // into a carriage return and a line feed.
    const std::string& down_one() const { return down_one_; }
    const std::string& carriage_return() const { return carriage_return_; }
    const std::string& clear() const { return clear_; }

    // Erasing n cells from the cursor (ech) and the rest of the row (el);
    // neither moves the cursor. Erased cells take the current background
    // where the terminal erases in colour (bce), its own one elsewhere.
    const std::string& erase(int n) { return kept_move(erases_, erase_, n); }
    const std::string& erase_line() const { return erase_line_; }
    // Erasing from the cursor to the end of the screen (ed).
    const std::string& erase_below() const { return erase_below_; }
    bool erases_in_colour() const { return erases_in_colour_; }

    // The line-drawing set, for locales without UTF-8.
    const std::string& line_set_on() const { return line_set_on_; }
    const std::string& line_set_off() const { return line_set_off_; }
    // What the terminal takes in its line-drawing set for the letter; 0
    // where it has no such character.
    char line_drawing(char32_t letter) const {
        return letter < line_set_chars_.size() ? line_set_chars_[letter] : '\0';
    }

    // A terminal that wraps at once on its last column (am without xenl)
    // scrolls when its bottom-right cell is written; such a cell is written
    // one to the left and pushed into place by inserting a cell before it.
    bool last_cell_scrolls() const { return last_cell_scrolls_; }
    const std::string& insert_one() const { return insert_one_; }

  private:
    // Deques: a string handed out stays where it is while more are kept.
    using Kept = std::deque<std::string>;
    using KeptColours = std::deque<std::pair<int, std::string>>;
    const std::string& kept_move(Kept& slots, const std::string& cap, int n);
    const std::string& colour_string(KeptColours& kept, bool foreground, int colour);
    // For the rare string outside what is kept: a few in turn, so that the
    // last ones handed out stay valid together.
    std::string& scratch(std::string s);
    std::string direct_colour(bool foreground, int colour) const;
    std::string full_address(int y, int x) const;

    ColourDepth depth_ = ColourDepth::mono;
    std::string plain_, default_colours_, bold_, blink_, reverse_;
    std::string set_foreground_, set_background_, rgb_foreground_, rgb_background_;
    bool rgb_palette_ = false;
    bool moves_in_standout_ = false;
    std::string address_, column_, row_, right_, left_, up_, down_;
    std::string right_one_, left_one_, up_one_, down_one_, carriage_return_, clear_, home_;
    std::string erase_, erase_line_, erase_below_, line_set_on_, line_set_off_, insert_one_;
    bool erases_in_colour_ = false;
    bool last_cell_scrolls_ = false;
    std::array<char, 128> line_set_chars_{};

    int top_ = -1, left_edge_ = -1, lines_ = 0, columns_ = 0;
    std::array<std::string, model_columns * model_rows> addresses_;
    std::array<std::string, model_columns> columns_kept_;
    std::array<std::string, model_rows> rows_kept_;
    Kept rights_, lefts_, ups_, downs_, erases_;
    // At most a few dozen colours are ever used: a short list beats a table.
    KeptColours foregrounds_, backgrounds_;
    std::array<std::string, 4> scratch_;
    std::size_t next_scratch_ = 0;
};
