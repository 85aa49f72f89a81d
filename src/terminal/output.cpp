// The terminal device's drawing. Each present renders only the model cells
// that changed since the last one and writes the cells whose look on the
// terminal changed itself, from its shadow of what the terminal shows, in
// one write (screen_writer.h). Curses' own screen update would plan the
// cursor over the whole screen and format every string anew, several times
// what the rest of a present costs, for a change the device already knows
// cell by cell. Curses still draws the size notice, and before it does the
// terminal is handed back to it as it left it. Blinking cells are blinked
// by the device (terminal/blink.h). At a normal end the screen's rows are
// left on the terminal's normal screen.
#include <algorithm>
#include <cstring>
#include <string>

#include "device_impl.h"
#include "pc/cp437.h"
#include "terminfo.h"

using namespace terminal;

namespace {

// Cells compared as their bytes: a present compares every cell of a row the
// model touched, and field by field that was most of its time.
bool same_cell(const Cell& a, const Cell& b) {
    return std::memcmp(&a, &b, sizeof(Cell)) == 0;
}

// The first and the last cell of a row that differ from what the last
// present saw, in a row where some do.
int first_change(const Cell* row, const Cell* seen) {
    constexpr int block = 8;
    int i = 0;
    while (i + block <= model_columns && std::memcmp(row + i, seen + i, block * sizeof(Cell)) == 0)
        i += block;
    while (i < model_columns && same_cell(row[i], seen[i]))
        ++i;
    return i;
}

int last_change(const Cell* row, const Cell* seen) {
    constexpr int block = 8;
    int end = model_columns;
    while (end >= block &&
           std::memcmp(row + end - block, seen + end - block, block * sizeof(Cell)) == 0)
        end -= block;
    while (end > 0 && same_cell(row[end - 1], seen[end - 1]))
        --end;
    return end - 1;
}

}  // namespace

void TerminalDevice::Impl::forget_terminal() {
    writer_.forget();
    shadow_valid_ = false;
}

void TerminalDevice::Impl::send(std::string_view bytes) {
    if (!write_all(bytes)) forget_terminal();
}

void TerminalDevice::Impl::hand_to_curses() {
    writer_.begin();
    writer_.plain();
    // Curses moves on from where it believes it left the cursor.
    const int y = getcury(curscr);
    const int x = getcurx(curscr);
    if (y >= 0 && x >= 0 && y < LINES && x < COLS) writer_.text(strings_.address(y, x));
    send(writer_.bytes());
    writer_.forget();
}

void TerminalDevice::Impl::draw_notice() {
    const std::string lines[] = {
        "Prozor je premalen: " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
        "Sudbinka treba barem " + std::to_string(model_columns) + "x" + std::to_string(model_rows) +
            ".",
    };
    hand_to_curses();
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

// True when cells the device blinks are on screen and their phase has
// turned since they were drawn.
bool TerminalDevice::Impl::blink_due() const {
    return blinking_cells_ > 0 && blink_shown(millis(Clock::now())) != drawn_shown_;
}

// A screen reader follows the terminal's cursor: for one, the cursor stands
// on the point of focus a screen marked, while it lasts.
ScreenPoint TerminalDevice::Impl::shown_cursor() const {
    if (options_.screen_reader && screen_->focus()) return *screen_->focus();
    return screen_->cursor();
}

Drawn TerminalDevice::Impl::render(const Cell& c, bool shown) const {
    Drawn d{glyphs_[c.ch], style_of(c.attr)};
    d.style.blink = running_blink(c.attr, blink_rules_, shown).blink_attribute;
    if (!running_blink(c.attr, blink_rules_, shown).glyph_shown) d.glyph = Glyph{};
    return d;
}

void TerminalDevice::Impl::draw() {
    if (screen_ == nullptr || too_small_) return;
    const Clock::time_point now = Clock::now();
    const bool shown = blink_shown(millis(now));
    // Cells the device blinks look different when the phase has turned even
    // if the model did not change.
    const bool phase_turned = blinking_cells_ > 0 && shown != drawn_shown_;
    const ScreenPoint cursor = shown_cursor();
    const bool unchanged = shadow_valid_ && !phase_turned &&
                           screen_->revision() == drawn_revision_ && cursor.x == drawn_cursor_x_ &&
                           cursor.y == drawn_cursor_y_;
    if (unchanged) {
        if (idle_) {
            // The last present was a step of an animation; now the device
            // waits for a key.
            writer_.begin();
            writer_.plain();
            send(writer_.bytes());
        }
        pacer_.shown(micros(now));
        return;
    }

    const std::uint64_t written_before = present_log_.on() ? present_log_.bytes_written() : 0;
    const bool anew = !shadow_valid_;
    writer_.begin();
    if (anew) {
        // Blank in the terminal's own colours: only the cells that are not
        // need sending.
        writer_.clear_screen();
        shadow_.fill(Drawn{});
    }
    const int left = (COLS - model_columns) / 2;
    const int top = (LINES - model_rows) / 2;
    int changed = 0;
    std::array<Drawn, model_columns> now_row;
    std::array<bool, model_columns> differs;
    for (int y = 1; y <= model_rows; ++y) {
        const Cell* row = screen_->row(y).data();
        Cell* seen_row = &presented_[(y - 1) * model_columns];
        // Only the stretch of the row from its first to its last change.
        int first = 0;
        int last = model_columns - 1;
        if (!anew && !phase_turned) {
            if (std::memcmp(row, seen_row, model_columns * sizeof(Cell)) == 0) continue;
            first = first_change(row, seen_row);
            last = last_change(row, seen_row);
        }
        const ScreenWriter::Row shadow_row(&shadow_[(y - 1) * model_columns], model_columns);
        bool any = false;
        for (int i = first; i <= last; ++i) {
            const Cell& c = row[i];
            Cell& seen = seen_row[i];
            differs[i] = false;
            if (!anew && same_cell(seen, c) && !(phase_turned && c.attr.blink)) continue;
            blinking_cells_ +=
                int{turns_with_phase(c, blink_rules_)} - int{turns_with_phase(seen, blink_rules_)};
            seen = c;
            now_row[i] = render(c, shown);
            differs[i] = now_row[i] != shadow_row[i];
            any = any || differs[i];
        }
        if (any) {
            changed += writer_.row(top + y - 1, left, now_row, differs, shadow_row, first, last);
        }
    }
    shadow_valid_ = true;
    writer_.place_cursor(
        top + cursor.y - 1, left + cursor.x - 1,
        ScreenWriter::ConstRow(&shadow_[(cursor.y - 1) * model_columns], model_columns), left);
    if (idle_) {
        writer_.plain();
    } else {
        writer_.end_present();
    }
    send(writer_.bytes());
    if (present_log_.on() && !writer_.bytes().empty()) {
        present_log_.record(Clock::now(), present_log_.bytes_written() - written_before, changed);
    }

    drawn_revision_ = screen_->revision();
    drawn_cursor_x_ = cursor.x;
    drawn_cursor_y_ = cursor.y;
    drawn_shown_ = shown;
    pacer_.shown(micros(Clock::now()));
}

// The rows above the model's cursor as text with their colours, for the
// terminal's normal screen once the program has left its own. Nothing blinks
// them any more: blinking text is shown, with the terminal's blink attribute
// where it has one. The colours of a present stay in force until the next
// one, and a window-size change meanwhile fills the new cells in them on some
// terminals, the normal screen's too: the rest of each row and the screen
// below the rows are erased in the terminal's own colours.
std::string TerminalDevice::Impl::final_rows() {
    writer_.forget();
    writer_.begin();
    for (int y = 1; y < screen_->cursor_y(); ++y) {
        const auto row = screen_->row(y);
        const auto final_style = [this](const Cell& c) {
            CellStyle s = style_of(c.attr);
            s.blink = final_blink(c.attr, blink_rules_).blink_attribute;
            return s;
        };
        // Blanks in the terminal's own background at the end of a row show
        // nothing, so they are left out.
        int end = model_columns;
        for (; end > 0; --end) {
            const Cell& c = row[end - 1];
            const CellStyle s = final_style(c);
            if (!blank_code(c.ch) || s.bg != -1 || s.reverse) break;
        }
        for (int x = 1; x <= end; ++x) {
            const Cell& c = row[x - 1];
            writer_.set_style(final_style(c));
            const Glyph g = glyphs_[c.ch];
            if (g.line_drawing) {
                const char plain = line_drawing_ascii(g.ch);
                writer_.text(std::string_view(&plain, 1));
            } else if (utf8_) {
                std::string character;
                append_utf8(character, g.ch);
                writer_.text(character);
            } else {
                const char plain = static_cast<char>(g.ch);
                writer_.text(std::string_view(&plain, 1));
            }
        }
        // Plain before the line ends: a new row scrolled in must not take
        // the last cell's background. A row that fills the terminal's width
        // has nothing after it, and the cursor still on its last cell.
        writer_.plain();
        if (end < COLS) writer_.text(strings_.erase_line());
        writer_.text("\r\n");
    }
    // Below the rows the normal screen is blank, in the terminal's own
    // colours.
    writer_.plain();
    writer_.text(strings_.erase_below());
    return writer_.bytes();
}
