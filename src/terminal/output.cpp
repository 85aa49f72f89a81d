// The terminal device's drawing: each present renders only the model cells
// that changed since the last one, hands curses the cells whose look on the
// terminal changed, and curses sends the difference in one write. Cells
// that blink are blinked by the device where the terminal cannot. At a
// normal end the screen's rows are left on the terminal's normal screen.
#include <algorithm>
#include <cstring>
#include <string>

#include "device_impl.h"
#include "pc/cp437.h"
#include "terminfo.h"

using namespace terminal;

std::optional<int> PairTable::pair_for(int fg, int bg) {
    if (fg == -1 && bg == -1) return 0;
    const auto key = std::pair(fg, bg);
    if (const auto it = pairs_.find(key); it != pairs_.end()) return it->second;
    if (next_ >= limit_) return std::nullopt;
    init_extended_pair(next_, fg, bg);
    pairs_.emplace(key, next_);
    return next_++;
}

void TerminalDevice::Impl::draw_notice() {
    const std::string lines[] = {
        "Prozor je premalen: " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
        "Sudbinka treba barem " + std::to_string(model_columns) + "x" + std::to_string(model_rows) +
            ".",
    };
    werase(stdscr);
    const int top = std::max(0, (LINES - 2) / 2);
    for (int i = 0; i < 2 && top + i < LINES; ++i) {
        const int length = static_cast<int>(lines[i].size());
        const int x = std::max(0, (COLS - length) / 2);
        mvwaddnstr(stdscr, top + i, x, lines[i].c_str(), COLS - x);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

bool TerminalDevice::Impl::blink_on(Clock::time_point t) const {
    return (millis(t) / blink_half_period.count()) % 2 == 0;
}

// True when cells the device blinks itself are on screen and their phase
// has turned since they were drawn.
bool TerminalDevice::Impl::blink_due() const {
    return !blink_attribute_ && blinking_cells_ > 0 && blink_on(Clock::now()) != drawn_blink_on_;
}

Drawn TerminalDevice::Impl::render(const Cell& c, bool blink_on) const {
    Drawn d{terminal_glyph(c.ch, utf8_), cell_style(c.attr, depth_, own_colours_)};
    if (d.style.blink && !blink_attribute_) {
        // The terminal cannot blink: the device hides the glyph itself half
        // of the time, as the PC does.
        d.style.blink = false;
        if (!blink_on) d.glyph = Glyph{};
    }
    return d;
}

bool TerminalDevice::Impl::put(int y, int x, const Drawn& d) {
    attr_t attrs = A_NORMAL;
    if (d.style.bold) attrs |= A_BOLD;
    if (d.style.blink) attrs |= A_BLINK;
    if (d.style.reverse) attrs |= A_REVERSE;
    wchar_t text[2] = {static_cast<wchar_t>(d.glyph.ch), L'\0'};
    if (d.glyph.line_drawing) {
        const chtype c = NCURSES_ACS(static_cast<unsigned char>(d.glyph.ch));
        text[0] = static_cast<wchar_t>(c & A_CHARTEXT);
        attrs |= c & A_ALTCHARSET;
    }
    // Without a pair left the cell still shows its glyph, in the default
    // colours, and the caller hands the pairs out afresh.
    int pair = 0;
    bool coloured = true;
    if (depth_ != ColourDepth::mono) {
        const auto p = pairs_.pair_for(d.style.fg, d.style.bg);
        coloured = p.has_value();
        pair = p.value_or(0);
    }
    cchar_t cell{};
    setcchar(&cell, text, attrs, 0, &pair);
    mvwadd_wchnstr(stdscr, y, x, &cell, 1);
    return coloured;
}

void TerminalDevice::Impl::draw(bool retried) {
    if (screen_ == nullptr || too_small_) return;
    const Clock::time_point now = Clock::now();
    const bool on = blink_on(now);
    const bool unchanged = shadow_valid_ && screen_->revision() == drawn_revision_ &&
                           screen_->cursor_x() == drawn_cursor_x_ &&
                           screen_->cursor_y() == drawn_cursor_y_ &&
                           (blink_attribute_ || blinking_cells_ == 0 || on == drawn_blink_on_);
    if (unchanged) {
        pacer_.shown(micros(now));
        return;
    }

    const int left = (COLS - model_columns) / 2;
    const int top = (LINES - model_rows) / 2;
    int changed = 0;
    bool pairs_ran_out = false;
    // Cells the device blinks itself look different when the blink phase
    // has turned even if the model did not change.
    const bool phase_turned = !blink_attribute_ && on != drawn_blink_on_;
    for (int y = 1; y <= model_rows; ++y) {
        const auto row = screen_->row(y);
        const auto seen_row = std::span(presented_).subspan((y - 1) * model_columns, model_columns);
        if (shadow_valid_ && !phase_turned && std::equal(row.begin(), row.end(), seen_row.begin()))
            continue;
        for (int x = 1; x <= model_columns; ++x) {
            const Cell& c = row[x - 1];
            Cell& seen = seen_row[x - 1];
            if (shadow_valid_ && seen == c && !(phase_turned && c.attr.blink)) continue;
            blinking_cells_ += int{c.attr.blink} - int{seen.attr.blink};
            seen = c;
            const Drawn d = render(c, on);
            Drawn& last = shadow_[(y - 1) * model_columns + (x - 1)];
            if (shadow_valid_ && last == d) continue;
            if (!put(top + y - 1, left + x - 1, d)) pairs_ran_out = true;
            last = d;
            ++changed;
        }
    }
    shadow_valid_ = true;
    if (pairs_ran_out && !retried) {
        // More colour combinations than the terminal has pairs over time:
        // hand them out afresh for what the screen shows now.
        pairs_.clear();
        shadow_valid_ = false;
        clearok(curscr, TRUE);
        draw(true);
        return;
    }
    wmove(stdscr, top + screen_->cursor_y() - 1, left + screen_->cursor_x() - 1);
    wnoutrefresh(stdscr);
    const std::uint64_t written_before = present_log_.on() ? present_log_.bytes_written() : 0;
    doupdate();
    if (present_log_.on()) {
        present_log_.record(Clock::now(), present_log_.bytes_written() - written_before, changed);
    }

    drawn_revision_ = screen_->revision();
    drawn_cursor_x_ = screen_->cursor_x();
    drawn_cursor_y_ = screen_->cursor_y();
    drawn_blink_on_ = on;
    pacer_.shown(micros(Clock::now()));
}

std::string TerminalDevice::Impl::sgr(const CellStyle& s) const {
    std::string out = capability("sgr0");
    if (s.fg >= 0) out += with_parameter(capability("setaf"), s.fg);
    if (s.bg >= 0) out += with_parameter(capability("setab"), s.bg);
    if (s.bold) out += capability("bold");
    if (s.blink) out += capability("blink");
    if (s.reverse) out += capability("rev");
    return out;
}

// The rows above the model's cursor as text with their colours, for the
// terminal's normal screen once the program has left its own.
std::string TerminalDevice::Impl::final_rows() const {
    std::string out;
    const auto style_of = [this](const Cell& c) {
        CellStyle s = cell_style(c.attr, depth_, own_colours_);
        if (!blink_attribute_) s.blink = false;
        return s;
    };
    for (int y = 1; y < screen_->cursor_y(); ++y) {
        const auto row = screen_->row(y);
        // Blanks in the terminal's own background at the end of a row show
        // nothing, so they are left out.
        int end = model_columns;
        for (; end > 0; --end) {
            const Cell& c = row[end - 1];
            const CellStyle s = style_of(c);
            const bool blank = c.ch == ' ' || c.ch == 0 || c.ch == 255;
            if (!blank || s.bg != -1 || s.reverse) break;
        }
        CellStyle current;
        for (int x = 1; x <= end; ++x) {
            const Cell& c = row[x - 1];
            const CellStyle s = style_of(c);
            if (s != current) {
                out += sgr(s);
                current = s;
            }
            const Glyph g = terminal_glyph(c.ch, utf8_);
            if (utf8_) {
                out += cp437_utf8(c.ch);
            } else {
                out += g.line_drawing ? line_drawing_ascii(g.ch) : static_cast<char>(g.ch);
            }
        }
        if (current != CellStyle{}) out += capability("sgr0");
        out += "\r\n";
    }
    return out;
}
