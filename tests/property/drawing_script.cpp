#include "drawing_script.h"

#include <algorithm>

#include <array>

#include "console/console.h"
#include "console/panel.h"

namespace {

// Keys a terminal sends in their usual forms, the control keys included:
// with the terminal's modes raw, Ctrl+C, Ctrl+Z and Ctrl+\ must arrive as
// keys instead of signals, Ctrl+S and Ctrl+Q instead of flow control.
constexpr std::array<TypedKey, 20> typed_keys = {{
    {"g", "g", {'g', 0}},
    {"Enter", "\r", {13, 0}},
    {"Backspace", "\x7f", {8, 0}},
    {"Tab", "\t", {9, 0}},
    {"Esc", "\x1b", {27, 0}},
    {"Up", "\x1b[A", {0, 72}},
    {"Down in application mode", "\x1bOB", {0, 80}},
    {"Home", "\x1b[1~", {0, 71}},
    {"End", "\x1b[4~", {0, 79}},
    {"Del", "\x1b[3~", {0, 83}},
    {"F1", "\x1bOP", {0, 59}},
    {"F12", "\x1b[24~", {0, 134}},
    {"Alt+R", "\x1br", {0, 19}},
    {"e acute", "\xc3\xa9", {130, 0}},
    {"c caron", "\xc4\x8d", {'c', 0}},
    {"Ctrl+C", "\x03", {3, 0}},
    {"Ctrl+S", "\x13", {19, 0}},
    {"Ctrl+Q", "\x11", {17, 0}},
    {"Ctrl+Z", "\x1a", {26, 0}},
    {"Ctrl+Backslash", "\x1c", {28, 0}},
}};

}  // namespace

std::string DrawingScript::random_text() {
    std::string text(below(90), ' ');
    for (char& c : text) {
        // Mostly printable, with every other code in the mix: control
        // codes, the glyphs 1-31 and 127, and the upper half.
        const unsigned kind = below(10);
        if (kind < 5) {
            c = static_cast<char>(between(32, 126));
        } else if (kind < 8) {
            c = static_cast<char>(between(128, 255));
        } else {
            c = static_cast<char>(between(0, 31));
        }
    }
    return text;
}

void DrawingScript::draw_batch(Console& con) {
    if (first_batch_) {
        // As the credits end: white on the terminal's own background.
        first_batch_ = false;
        con.set_text_colour(15);
        con.write_text("GrUmBaLo ");
        con.set_text_colour(7);
    }
    const unsigned operations = 1 + below(30);
    for (unsigned i = 0; i < operations; ++i) {
        switch (below(14)) {
            case 0:
            case 1: {
                const int x1 = between(1, 80), y1 = between(1, 25);
                con.set_window(x1, y1, between(x1, 80), between(y1, 25));
                break;
            }
            case 2:
                con.set_window(between(-1, 82), between(-1, 27), between(-1, 82), between(-1, 27));
                break;
            case 3:
                con.move_cursor(between(0, 81), between(0, 26));
                break;
            case 4:
            case 5:
            case 6:
                con.write_text(random_text());
                break;
            case 7:
                con.write_line();
                break;
            case 8:
                con.clear_window();
                break;
            case 9:
                con.set_text_colour(below(40));
                break;
            case 10:
                con.set_background(below(20));
                break;
            case 11:
                if (below(4) == 0) con.restore_mode(ConsoleMode::colour);
                break;
            case 12:
                grow_panel(con, between(1, 60), between(1, 20), between(0, 5), between(1, 20),
                           below(8), 0);
                break;
            case 13:
                // A pause shows the screen in the middle of a batch.
                if (below(3) == 0) con.pause_ms(1);
                break;
        }
    }
    if (!focus_marks_) return;
    switch (below(3)) {
        case 0:
            con.mark_focus(std::nullopt);
            break;
        case 1:
            con.mark_focus(ScreenPoint{between(1, 80), between(1, 25)});
            break;
        default:
            con.mark_focus(con.first_letter());
            break;
    }
}

const TypedKey& DrawingScript::next_key() {
    for (;;) {
        const TypedKey& k = typed_keys[below(typed_keys.size())];
        const bool utf8 = std::any_of(k.bytes.begin(), k.bytes.end(),
                                      [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
        if (utf8_keys_ || !utf8) return k;
    }
}
