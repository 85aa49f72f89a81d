#include "screen_writer.h"

#include <algorithm>

#include "pc/cp437.h"

namespace {

std::size_t utf8_length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

bool has_attributes(const CellStyle& s) {
    return s.bold || s.blink || s.reverse;
}

// The cheapest of several ways to write the same move: each way is its
// cost in bytes and what it writes.
struct Way {
    std::size_t cost;
    int kind;
    int n = 0;
};

void keep_cheaper(Way& best, Way candidate) {
    if (candidate.cost < best.cost) best = candidate;
}

}  // namespace

void ScreenWriter::forget() {
    y_ = x_ = -1;
    style_known_ = false;
    // Nor whether the line-drawing set is on, where the device uses it:
    // `plain` leaves it.
    line_set_ = !utf8_;
}

void ScreenWriter::plain() {
    if (line_set_) {
        out_ += strings_.line_set_off();
        line_set_ = false;
    }
    if (!style_known_ || style_ != CellStyle{}) {
        out_ += strings_.plain();
        style_ = CellStyle{};
        style_known_ = true;
    }
}

void ScreenWriter::clear_screen() {
    plain();
    out_ += strings_.clear();
    y_ = x_ = 0;
}

void ScreenWriter::end_present() {
    if (line_set_) {
        out_ += strings_.line_set_off();
        line_set_ = false;
    }
}

// From the current style only what differs is sent where nothing has to be
// turned off; an attribute turned off (terminfo has no string for that) or
// an unknown current style starts from plain. The shorter of the two wins.
void ScreenWriter::set_style(const CellStyle& to) {
    if (style_known_ && to == style_) return;
    TerminalStrings& s = strings_;
    const auto attributes_cost = [&s](const CellStyle& from, const CellStyle& on) {
        return (on.bold && !from.bold ? s.bold().size() : 0) +
               (on.blink && !from.blink ? s.blink().size() : 0) +
               (on.reverse && !from.reverse ? s.reverse().size() : 0);
    };
    const std::size_t from_plain = s.plain().size() + attributes_cost(CellStyle{}, to) +
                                   (to.fg >= 0 ? s.foreground(to.fg).size() : 0) +
                                   (to.bg >= 0 ? s.background(to.bg).size() : 0);

    std::size_t from_here = unusable;
    bool through_default = false;
    const CellStyle& from = style_;
    if (style_known_ && !(from.bold && !to.bold) && !(from.blink && !to.blink) &&
        !(from.reverse && !to.reverse)) {
        through_default = (to.fg < 0 && from.fg >= 0) || (to.bg < 0 && from.bg >= 0);
        if (!through_default) {
            from_here = attributes_cost(from, to) +
                        (to.fg != from.fg ? s.foreground(to.fg).size() : 0) +
                        (to.bg != from.bg ? s.background(to.bg).size() : 0);
        } else if (!s.default_colours().empty()) {
            from_here = attributes_cost(from, to) + s.default_colours().size() +
                        (to.fg >= 0 ? s.foreground(to.fg).size() : 0) +
                        (to.bg >= 0 ? s.background(to.bg).size() : 0);
        }
    }

    CellStyle base = from;
    if (from_here > from_plain) {
        // Whether plain also leaves the line-drawing set differs between
        // terminals; leaving it first leaves no doubt.
        if (line_set_) {
            out_ += s.line_set_off();
            line_set_ = false;
        }
        out_ += s.plain();
        base = CellStyle{};
    } else if (through_default) {
        out_ += s.default_colours();
        base.fg = base.bg = -1;
    }
    if (to.bold && !base.bold) out_ += s.bold();
    if (to.blink && !base.blink) out_ += s.blink();
    if (to.reverse && !base.reverse) out_ += s.reverse();
    if (to.fg >= 0 && to.fg != base.fg) out_ += s.foreground(to.fg);
    if (to.bg >= 0 && to.bg != base.bg) out_ += s.background(to.bg);
    style_ = to;
    style_known_ = true;
}

std::size_t ScreenWriter::glyph_bytes(const Glyph& g) const {
    return utf8_ ? utf8_length(g.ch) : 1;
}

void ScreenWriter::put_glyph(const Glyph& g) {
    if (g.line_drawing) {
        // From the terminal's line-drawing set where it has the character,
        // else the nearest ASCII.
        const char in_set = strings_.line_drawing(g.ch);
        if ((in_set != '\0') != line_set_) {
            out_ += line_set_ ? strings_.line_set_off() : strings_.line_set_on();
            line_set_ = !line_set_;
        }
        out_ += in_set != '\0' ? in_set : line_drawing_ascii(g.ch);
    } else {
        if (line_set_) {
            out_ += strings_.line_set_off();
            line_set_ = false;
        }
        if (utf8_) {
            append_utf8(out_, g.ch);
        } else {
            out_ += static_cast<char>(g.ch);
        }
    }
    if (x_ >= 0) ++x_;
    // Past the last column the terminal decides where its cursor is.
    if (x_ >= strings_.columns()) y_ = x_ = -1;
}

std::size_t ScreenWriter::rewrite_cost(const Drawn* shadow, int from, int to,
                                       std::size_t limit) const {
    if (shadow == nullptr || from < 0 || to > Screen::columns || !style_known_ || line_set_)
        return unusable;
    std::size_t cost = 0;
    for (int i = from; i < to && cost < limit; ++i) {
        const Drawn& d = shadow[i];
        if (d.style != style_ || d.glyph.line_drawing) return unusable;
        cost += glyph_bytes(d.glyph);
    }
    return cost;
}

// The cursor to (y, x) the shortest way: the full address, or a vertical
// and a horizontal part, each the cheapest of what the terminal offers (a
// row or column address, a relative move, one-cell moves repeated, a
// carriage return, or the cells on the way written again as they are).
void ScreenWriter::move(int y, int x, const Drawn* shadow, int left) {
    if (y == y_ && x == x_) return;
    TerminalStrings& s = strings_;
    if (!s.moves_in_standout() && style_known_ && has_attributes(style_)) plain();

    enum { address, row_address, column_address, relative, one_by_one, carriage, rewrite, none };
    const std::string& full = s.address(y, x);
    Way whole{full.empty() ? unusable : full.size(), address};
    if (y_ < 0 || x_ < 0) {
        // A move the terminal cannot make leaves its cursor unknown, never
        // taken to be where it was not sent.
        out_ += full;
        y_ = full.empty() ? -1 : y;
        x_ = full.empty() ? -1 : x;
        return;
    }
    const auto some = [](const std::string& str) { return str.empty() ? unusable : str.size(); };

    Way vertical{0, none};
    if (y != y_) {
        vertical = Way{some(s.row(y)), row_address};
        const int n = std::abs(y - y_);
        const bool down = y > y_;
        keep_cheaper(vertical, Way{some(down ? s.down(n) : s.up(n)), relative, n});
        const std::string& one = down ? s.down_one() : s.up_one();
        if (!one.empty()) keep_cheaper(vertical, Way{one.size() * n, one_by_one, n});
    }
    Way horizontal{0, none};
    if (x != x_) {
        horizontal = Way{some(s.column(x)), column_address};
        const int n = std::abs(x - x_);
        const bool right = x > x_;
        keep_cheaper(horizontal, Way{some(right ? s.right(n) : s.left(n)), relative, n});
        const std::string& one = right ? s.right_one() : s.left_one();
        if (!one.empty()) keep_cheaper(horizontal, Way{one.size() * n, one_by_one, n});
        if (!s.carriage_return().empty()) {
            std::size_t after = 0;
            if (x > 0) {
                after = std::min(some(s.right(x)),
                                 s.right_one().empty() ? unusable : s.right_one().size() * x);
            }
            keep_cheaper(horizontal, Way{s.carriage_return().size() + after, carriage, x});
        }
        if (right && y == y_) {
            const std::size_t cost = rewrite_cost(shadow, x_ - left, x - left, horizontal.cost);
            keep_cheaper(horizontal, Way{cost, rewrite});
        }
    }

    if (vertical.cost + horizontal.cost >= whole.cost) {
        out_ += full;
        if (full.empty()) {
            y_ = x_ = -1;
            return;
        }
    } else {
        switch (vertical.kind) {
            case row_address:
                out_ += s.row(y);
                break;
            case relative:
                out_ += y > y_ ? s.down(vertical.n) : s.up(vertical.n);
                break;
            case one_by_one:
                for (int i = 0; i < vertical.n; ++i)
                    out_ += y > y_ ? s.down_one() : s.up_one();
                break;
        }
        switch (horizontal.kind) {
            case column_address:
                out_ += s.column(x);
                break;
            case relative:
                out_ += x > x_ ? s.right(horizontal.n) : s.left(horizontal.n);
                break;
            case one_by_one:
                for (int i = 0; i < horizontal.n; ++i)
                    out_ += x > x_ ? s.right_one() : s.left_one();
                break;
            case carriage:
                out_ += s.carriage_return();
                if (x > 0) {
                    if (!s.right_one().empty() && s.right_one().size() * x <= some(s.right(x))) {
                        for (int i = 0; i < x; ++i)
                            out_ += s.right_one();
                    } else {
                        out_ += s.right(x);
                    }
                }
                break;
            case rewrite:
                for (int i = x_ - left; i < x - left; ++i)
                    put_glyph(shadow[i].glyph);
                break;
        }
    }
    y_ = y;
    x_ = x;
}

// A blank the terminal can erase to: erased cells take the current
// background on terminals that erase in colour, their own one elsewhere.
bool ScreenWriter::erasable(const Drawn& d) const {
    return !d.glyph.line_drawing && d.glyph.ch == U' ' && !d.style.reverse &&
           (strings_.erases_in_colour() || d.style.bg < 0);
}

// The bottom-right cell of a terminal that would scroll on it: written one
// to the left, then pushed into place by inserting a cell in front of it,
// and the cell to the left written again.
void ScreenWriter::write_corner(int y, int x, const Drawn& d, const Drawn& before) {
    move(y, x - 1, nullptr, 0);
    set_style(d.style);
    put_glyph(d.glyph);
    out_ += strings_.address(y, x - 1);
    set_style(before.style);
    out_ += strings_.insert_one();
    x_ = x - 1;
    y_ = y;
    put_glyph(before.glyph);
}

int ScreenWriter::row(int y, int left, ConstRow now, std::span<const bool, Screen::columns> differs,
                      Row shadow, int first, int last) {
    constexpr int width = Screen::columns;
    int sent = 0;
    for (int i = first; i <= last;) {
        if (!differs[i]) {
            ++i;
            continue;
        }
        const Drawn& d = now[i];
        const int x = left + i;
        if (scrolling_corner(y, x)) {
            // Without a way to insert the cell stays as it was.
            if (i == 0 || strings_.insert_one().empty()) break;
            write_corner(y, x, d, shadow[i - 1]);
            shadow[i] = d;
            ++sent;
            break;
        }
        move(y, x, shadow.data(), left);
        set_style(d.style);

        int run = 1;
        if (erasing_ && erasable(d)) {
            while (i + run <= last && differs[i + run] && now[i + run] == d)
                ++run;
        }
        if (run > 1) {
            // Erasing leaves the cursor where it is: unless the run ends the
            // row the next cell costs a move that writing would not.
            const bool ends_row = i + run == width;
            const std::size_t move_on =
                ends_row
                    ? 0
                    : std::min({strings_.right(run).empty() ? unusable : strings_.right(run).size(),
                                strings_.column(x + run).empty() ? unusable
                                                                 : strings_.column(x + run).size(),
                                strings_.address(y, x + run).size()});
            std::size_t best = static_cast<std::size_t>(run);
            int way = 0;
            if (!strings_.erase(run).empty() && strings_.erase(run).size() + move_on < best) {
                best = strings_.erase(run).size() + move_on;
                way = 1;
            }
            // To the end of the terminal's row: the margin right of the model
            // is blank in the terminal's own colours, and so stays.
            const bool to_edge = ends_row && (x + run == strings_.columns() || d.style.bg < 0);
            if (to_edge && !strings_.erase_line().empty() && strings_.erase_line().size() < best)
                way = 2;
            if (way != 0) {
                out_ += way == 1 ? strings_.erase(run) : strings_.erase_line();
                std::fill_n(shadow.begin() + i, run, d);
                sent += run;
                i += run;
                continue;
            }
        }
        // Written as blanks, short of a corner that would scroll.
        int written = 0;
        do {
            put_glyph(d.glyph);
            ++written;
        } while (written < run && !scrolling_corner(y, x + written));
        std::fill_n(shadow.begin() + i, written, d);
        sent += written;
        i += written;
    }
    return sent;
}

void ScreenWriter::place_cursor(int y, int x, ConstRow shadow, int left) {
    move(y, x, shadow.data(), left);
}
