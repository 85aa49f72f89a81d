#include "terminal_strings.h"

#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "curses.h"
#include "terminfo.h"

namespace {

bool has_flag(const char* name) {
    return tigetflag(name) > 0;
}

// The last three numbers in `s` are r, g and b: a terminfo entry that takes
// 24-bit values in setaf may still send the lowest values as palette colours
// (xterm-direct: 0 to 7), and such a colour is not the exact one.
bool ends_with_components(const std::string& s, int r, int g, int b) {
    int numbers[3] = {-1, -1, -1};
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] < '0' || s[i] > '9') {
            ++i;
            continue;
        }
        int n = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            n = n * 10 + (s[i] - '0');
        numbers[0] = numbers[1];
        numbers[1] = numbers[2];
        numbers[2] = n;
    }
    return numbers[0] == r && numbers[1] == g && numbers[2] == b;
}

}  // namespace

bool entry_colours_are_rgb() {
    return has_flag("RGB") || tigetnum("RGB") == 8;
}

void TerminalStrings::load(ColourDepth depth) {
    depth_ = depth;
    plain_ = capability("sgr0");
    default_colours_ = capability("op");
    bold_ = capability("bold");
    blink_ = capability("blink");
    reverse_ = capability("rev");
    set_foreground_ = capability("setaf");
    set_background_ = capability("setab");
    // Direct colour in the entry's own strings: setrgbf and setrgbb, or an
    // entry whose colours are 24-bit values (the RGB flag, or 8 bits each).
    rgb_foreground_ = capability("setrgbf");
    rgb_background_ = capability("setrgbb");
    rgb_palette_ = entry_colours_are_rgb();
    moves_in_standout_ = has_flag("msgr");

    address_ = capability("cup");
    column_ = capability("hpa");
    row_ = capability("vpa");
    right_ = capability("cuf");
    left_ = capability("cub");
    up_ = capability("cuu");
    down_ = capability("cud");
    right_one_ = capability("cuf1");
    left_one_ = capability("cub1");
    up_one_ = capability("cuu1");
    down_one_ = capability("cud1");
    termios modes{};
    if (down_one_ == "\n" && (tcgetattr(STDOUT_FILENO, &modes) != 0 ||
                              ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0))) {
        down_one_.clear();
    }
    carriage_return_ = capability("cr");
    clear_ = capability("clear");
    home_ = capability("home");

    erase_ = capability("ech");
    erase_line_ = capability("el");
    erase_below_ = capability("ed");
    erases_in_colour_ = has_flag("bce");

    line_set_on_ = capability("smacs");
    line_set_off_ = capability("rmacs");
    line_set_chars_.fill('\0');
    if (!line_set_on_.empty()) {
        // The terminal's character for each line-drawing letter it has, in
        // pairs: the letter, then what the terminal takes for it.
        const std::string pairs = capability("acsc");
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            const auto letter = static_cast<unsigned char>(pairs[i]);
            if (letter < line_set_chars_.size()) line_set_chars_[letter] = pairs[i + 1];
        }
    }

    insert_one_ = capability("ich1");
    if (insert_one_.empty()) insert_one_ = with_parameters(capability("ich"), 1);
    last_cell_scrolls_ = has_flag("am") && !has_flag("xenl");

    for (Kept* k : {&rights_, &lefts_, &ups_, &downs_, &erases_})
        k->clear();
    foregrounds_.clear();
    backgrounds_.clear();
    top_ = left_edge_ = -1;
}

void TerminalStrings::place(int top, int left, int lines, int columns) {
    lines_ = lines;
    columns_ = columns;
    if (top == top_ && left == left_edge_) return;
    top_ = top;
    left_edge_ = left;
    addresses_.fill({});
    columns_kept_.fill({});
    rows_kept_.fill({});
}

const std::string& TerminalStrings::address(int y, int x) {
    const int my = y - top_;
    const int mx = x - left_edge_;
    if (my < 0 || my >= model_rows || mx < 0 || mx >= model_columns)
        return scratch(full_address(y, x));
    std::string& slot = addresses_[my * model_columns + mx];
    if (slot.empty()) slot = full_address(y, x);
    return slot;
}

// The entry's cup; where it has none that formats, a row and a column
// address, or the top left (home) and relative moves from there.
std::string TerminalStrings::full_address(int y, int x) const {
    std::string s = with_parameters(address_, y, x);
    if (!s.empty()) return s;
    const std::string to_row = with_parameters(row_, y);
    const std::string to_column = with_parameters(column_, x);
    if (!to_row.empty() && !to_column.empty()) return to_row + to_column;
    if (home_.empty()) return {};
    s = home_;
    if (y > 0) {
        const std::string down = with_parameters(down_, y);
        if (down.empty()) return {};
        s += down;
    }
    if (x > 0) {
        const std::string right = with_parameters(right_, x);
        if (right.empty()) return {};
        s += right;
    }
    return s;
}

const std::string& TerminalStrings::column(int x) {
    const int mx = x - left_edge_;
    if (mx < 0 || mx >= model_columns) return scratch(with_parameters(column_, x));
    std::string& slot = columns_kept_[mx];
    if (slot.empty()) slot = with_parameters(column_, x);
    return slot;
}

const std::string& TerminalStrings::row(int y) {
    const int my = y - top_;
    if (my < 0 || my >= model_rows) return scratch(with_parameters(row_, y));
    std::string& slot = rows_kept_[my];
    if (slot.empty()) slot = with_parameters(row_, y);
    return slot;
}

const std::string& TerminalStrings::kept_move(Kept& slots, const std::string& cap, int n) {
    if (n < 0 || n > 1024) return scratch(with_parameters(cap, n));
    if (slots.size() <= static_cast<std::size_t>(n)) slots.resize(n + 1);
    std::string& slot = slots[n];
    if (slot.empty()) slot = with_parameters(cap, n);
    return slot;
}

std::string& TerminalStrings::scratch(std::string s) {
    std::string& slot = scratch_[next_scratch_++ % scratch_.size()];
    slot = std::move(s);
    return slot;
}

const std::string& TerminalStrings::colour_string(KeptColours& kept, bool foreground, int colour) {
    for (const auto& [c, s] : kept) {
        if (c == colour) return s;
    }
    std::string s = depth_ == ColourDepth::direct
                        ? direct_colour(foreground, colour)
                        : with_parameters(foreground ? set_foreground_ : set_background_, colour);
    kept.emplace_back(colour, std::move(s));
    return kept.back().second;
}

std::string TerminalStrings::direct_colour(bool foreground, int colour) const {
    const int r = (colour >> 16) & 0xff;
    const int g = (colour >> 8) & 0xff;
    const int b = colour & 0xff;
    const std::string& own = foreground ? rgb_foreground_ : rgb_background_;
    if (!own.empty()) return with_parameters(own, r, g, b);
    if (rgb_palette_) {
        std::string s = with_parameters(foreground ? set_foreground_ : set_background_, colour);
        if (ends_with_components(s, r, g, b)) return s;
    }
    // The entry has no 24-bit colour string of its own, or none for this
    // colour: the ISO 8613-6 form that COLORTERM=truecolor promises.
    return "\x1b[" + std::string(foreground ? "38" : "48") + ";2;" + std::to_string(r) + ";" +
           std::to_string(g) + ";" + std::to_string(b) + "m";
}
