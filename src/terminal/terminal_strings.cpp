#include "terminal_strings.h"

#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "curses.h"
#include "terminfo.h"

namespace {

std::string without_padding(std::string s) {
    for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
        const std::size_t end = s.find('>', at);
        if (end == std::string::npos) break;
        const std::string_view inside = std::string_view(s).substr(at + 2, end - at - 2);
        if (inside.find_first_not_of("0123456789.*/") != std::string_view::npos) {
            at += 2;
            continue;
        }
        s.erase(at, end - at + 1);
    }
    return s;
}

std::string plain_capability(const char* name) {
    return without_padding(capability(name));
}

std::string formatted(const std::string& cap, int a) {
    return without_padding(with_parameter(cap, a));
}

std::string formatted(const std::string& cap, int a, int b, int c) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), a, b, c);
    return s ? without_padding(s) : std::string();
}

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
    plain_ = plain_capability("sgr0");
    default_colours_ = plain_capability("op");
    bold_ = plain_capability("bold");
    blink_ = plain_capability("blink");
    reverse_ = plain_capability("rev");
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
    right_one_ = plain_capability("cuf1");
    left_one_ = plain_capability("cub1");
    up_one_ = plain_capability("cuu1");
    down_one_ = plain_capability("cud1");
    termios modes{};
    if (down_one_ == "\n" && (tcgetattr(STDOUT_FILENO, &modes) != 0 ||
                              ((modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0))) {
        down_one_.clear();
    }
    carriage_return_ = plain_capability("cr");
    clear_ = plain_capability("clear");

    erase_ = capability("ech");
    erase_line_ = plain_capability("el");
    erase_below_ = plain_capability("ed");
    erases_in_colour_ = has_flag("bce");

    line_set_on_ = plain_capability("smacs");
    line_set_off_ = plain_capability("rmacs");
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

    insert_one_ = plain_capability("ich1");
    if (insert_one_.empty()) insert_one_ = formatted(capability("ich"), 1);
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
    if (my < 0 || my >= model_rows || mx < 0 || mx >= model_columns) {
        const char* s = address_.empty() ? nullptr : tiparm(address_.c_str(), y, x);
        return scratch(s ? without_padding(s) : std::string());
    }
    std::string& slot = addresses_[my * model_columns + mx];
    if (slot.empty() && !address_.empty()) {
        const char* s = tiparm(address_.c_str(), y, x);
        if (s) slot = without_padding(s);
    }
    return slot;
}

const std::string& TerminalStrings::column(int x) {
    const int mx = x - left_edge_;
    if (mx < 0 || mx >= model_columns) return scratch(formatted(column_, x));
    std::string& slot = columns_kept_[mx];
    if (slot.empty()) slot = formatted(column_, x);
    return slot;
}

const std::string& TerminalStrings::row(int y) {
    const int my = y - top_;
    if (my < 0 || my >= model_rows) return scratch(formatted(row_, y));
    std::string& slot = rows_kept_[my];
    if (slot.empty()) slot = formatted(row_, y);
    return slot;
}

const std::string& TerminalStrings::kept_move(Kept& slots, const std::string& cap, int n) {
    if (n < 0 || n > 1024) return scratch(formatted(cap, n));
    if (slots.size() <= static_cast<std::size_t>(n)) slots.resize(n + 1);
    std::string& slot = slots[n];
    if (slot.empty()) slot = formatted(cap, n);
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
                        : formatted(foreground ? set_foreground_ : set_background_, colour);
    kept.emplace_back(colour, std::move(s));
    return kept.back().second;
}

std::string TerminalStrings::direct_colour(bool foreground, int colour) const {
    const int r = (colour >> 16) & 0xff;
    const int g = (colour >> 8) & 0xff;
    const int b = colour & 0xff;
    const std::string& own = foreground ? rgb_foreground_ : rgb_background_;
    if (!own.empty()) return formatted(own, r, g, b);
    if (rgb_palette_) {
        std::string s = formatted(foreground ? set_foreground_ : set_background_, colour);
        if (ends_with_components(s, r, g, b)) return s;
    }
    // The entry has no 24-bit colour string of its own, or none for this
    // colour: the ISO 8613-6 form that COLORTERM=truecolor promises.
    return "\x1b[" + std::string(foreground ? "38" : "48") + ";2;" + std::to_string(r) + ";" +
           std::to_string(g) + ";" + std::to_string(b) + "m";
}
