/*
 * Builds the string of questions sent to a terminal and sorts its replies, one per call, into a
 * `TerminalAnswers`. The device attributes question goes last, so its reply marks the end of the
 * answers. Replies of an unexpected form are dropped. The background can also be read from a
 * COLORFGBG value, without asking the terminal.
 */
#include "terminal/answers.h"

#include <cstdlib>

#include "terminal/parameters.h"

namespace {

constexpr std::string_view st = "\x1b\\";

// One colour of an answer: "rgb:" and three fields of 1 to 4 hex digits
// each, scaled to 8 bits.
std::optional<int> colour_spec(std::string_view s) {
    if (!s.starts_with("rgb:")) return std::nullopt;
    s.remove_prefix(4);
    int rgb = 0;
    for (int field = 0; field < 3; ++field) {
        // The last field takes all that is left, so a further slash fails as a non-hex digit or by
        // length.
        const std::size_t end = field < 2 ? s.find('/') : s.size();
        if (end == std::string_view::npos || end == 0 || end > 4) return std::nullopt;
        unsigned value = 0;
        for (char c : s.substr(0, end)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        // The largest value the field's digits can hold; adding half of it rounds to nearest. For
        // "8000" that is 65535, giving 128, and for a single "8" it is 15, giving 136.
        const unsigned top = (1u << (4 * end)) - 1;
        rgb = rgb * 256 + static_cast<int>((value * 255 + top / 2) / top);
        s.remove_prefix(field < 2 ? end + 1 : end);
    }
    return rgb;
}

}  // namespace

// The columns the probe text took up: reports of columns 1 and 3 give 2. Nothing is returned until
// both reports are in.
std::optional<int> TerminalAnswers::probe_width() const {
    if (cursor_columns.size() < 2) return std::nullopt;
    return cursor_columns[1] - cursor_columns[0];
}

std::string terminal_questions(bool palette, std::string_view probe) {
    std::string q = "\x1b]11;?" + std::string(st);
    if (palette) {
        // One colour a question: some terminals answer only the first of several.
        for (int i = 0; i < 16; ++i)
            q += "\x1b]4;" + std::to_string(i) + ";?" + std::string(st);
    }
    q += "\x1b[?1036$p\x1b[?1006$p";
    if (!probe.empty()) {
        // The carriage return starts the probe at the left edge, and the cursor is asked for on
        // both sides of it.
        q += "\r\x1b[6n";
        q += probe;
        q += "\x1b[6n";
    }
    q += "\x1b[c";
    return q;
}

// Expects one whole reply, from its escape character to its terminator.
void take_answer(std::string_view r, TerminalAnswers& a) {
    if (r.starts_with("\x1b]")) {
        // An operating-system command, up to BEL or ST.
        r.remove_prefix(2);
        if (r.ends_with('\a')) {
            r.remove_suffix(1);
        } else if (r.ends_with(st)) {
            r.remove_suffix(2);
        } else {
            return;
        }
        if (r.starts_with("11;")) {
            // A malformed colour empties the background, whereas a malformed palette colour leaves
            // its entry as it was.
            a.background = colour_spec(r.substr(3));
        } else if (r.starts_with("4;")) {
            r.remove_prefix(2);
            const std::size_t semicolon = r.find(';');
            if (semicolon == std::string_view::npos) return;
            const auto index = parameter_numbers(r.substr(0, semicolon));
            // Only entries 0 to 15 are asked for, and a higher index is refused before it is used
            // as a subscript.
            if (!index || index->size() != 1 || (*index)[0] > 15) return;
            if (const auto c = colour_spec(r.substr(semicolon + 1))) a.palette[(*index)[0]] = c;
        }
        return;
    }
    if (!r.starts_with("\x1b[") || r.size() < 3) return;
    r.remove_prefix(2);
    const char final = r.back();
    r.remove_suffix(1);
    if (final == 'c' && r.starts_with('?')) {
        a.done = true;
    } else if (final == 'R') {
        const auto p = parameter_numbers(r);
        // The report is row then column, and only the column is kept, in order of arrival, which
        // `probe_width` relies on.
        if (p && p->size() == 2) a.cursor_columns.push_back((*p)[1]);
    } else if (final == 'y' && r.starts_with("?1036;") && r.ends_with('$')) {
        // Cuts the six-character prefix and the closing '$': "?1036;2$" leaves "2".
        const auto p = parameter_numbers(r.substr(6, r.size() - 7));
        // 1 set, 2 reset, 3 and 4 set and reset for good; 0 unknown.
        if (p && p->size() == 1 && (*p)[0] >= 1 && (*p)[0] <= 4)
            a.meta_sends_escape = (*p)[0] % 2 == 1;
    } else if (final == 'y' && r.starts_with("?1006;") && r.ends_with('$')) {
        const auto p = parameter_numbers(r.substr(6, r.size() - 7));
        // Unlike the mode above, this records whether the terminal knows the mode, so 2 (reset)
        // still gives true and 0 gives false.
        if (p && p->size() == 1 && (*p)[0] <= 4) a.sgr_mouse = (*p)[0] != 0;
    }
}

// The background is the last field, so "15;0" gives 0; a null pointer, a value without a semicolon
// or a number above 15 gives nothing.
std::optional<int> colorfgbg_background(const char* colorfgbg) {
    if (colorfgbg == nullptr) return std::nullopt;
    const std::string_view s = colorfgbg;
    const std::size_t last = s.rfind(';');
    if (last == std::string_view::npos) return std::nullopt;
    const auto n = parameter_numbers(s.substr(last + 1));
    if (!n || n->size() != 1 || (*n)[0] > 15) return std::nullopt;
    return (*n)[0];
}
