// The speed menu: the user names the speed class of the machine, and the
// choice sets `step_delay`, the pause after every paced animation step. The
// faster the class, the longer the pause, so the show looks the same on every
// machine. It draws over whatever is on screen and starts on the first item
// every time it runs.
#include "screens/speed_menu.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "state/program_state.h"
#include "hint.h"

namespace {

struct SpeedItem {
    std::string_view text;
    std::string_view tag;
    std::uint16_t step_delay;  // ms
};

constexpr std::array<SpeedItem, 6> items = {{
    {"Jako Spori kompjuter (oko 286 - 8/16 Mhz)", "JakoSpori", 2},
    {"Spori kompjuter (oko 386SX - 25/33 Mhz)", "Spori", 3},
    {"Srednji kompjuter (oko 386DX-40Mhz/486SX-25Mhz)", "Srednji", 7},
    {"Brzi kompjuter (oko 486DX - 50 Mhz)", "Brzi", 10},
    {"Vrlo brzi kompjuter (oko 486DX2/DX4 - 66/100 Mhz)", "VrloBrzi", 15},
    {"Zvijer od kompjutera (Pentium ili jaca masina)", "Zvijer", 30},
}};

constexpr int item_count = static_cast<int>(items.size());

// Every item fits the green window (14, 15)-(65, 20) from its column 2 on
// without reaching the last column, which would move the cursor on.
constexpr bool items_fit() {
    for (const SpeedItem& item : items) {
        if (item.text.size() > 50) return false;
    }
    return true;
}
static_assert(items_fit());

std::uint16_t delay_for(const Text& tag) {
    for (const SpeedItem& item : items) {
        if (tag.view() == item.tag) return item.step_delay;
    }
    return items[0].step_delay;
}

}  // namespace

void choose_speed(Console& con, ProgramState& state) {
    // The text colour stays as the screen before left it: blue over the
    // intro, white over the main menu.
    con.set_window(13, 14, 66, 21);
    con.set_background(7);
    con.clear_window();
    con.write_text("        Odaberite brzinu vaseg kompjutera:");
    con.write_line();
    con.move_cursor(3, 8);
    con.write_text(arrow_glyphs);
    con.write_text("-Koristite strelice na tastaturi za upravljanje!");

    con.set_window(14, 15, 65, 20);
    con.set_background(10);
    con.set_text_colour(15);
    con.clear_window();
    for (int k = 1; k <= item_count; ++k) {
        con.move_cursor(2, k);
        con.write_text(items[k - 1].text);
    }

    Text tag;
    int selected = 0;
    for (bool done = false; !done;) {
        if (selected < 1) selected = 1;
        if (selected > item_count) selected = item_count;

        for (int k = 1; k <= item_count; ++k) {
            const SpeedItem& item = items[k - 1];
            con.move_cursor(2, k);
            con.set_background(k == selected ? 7 : 10);
            con.write_text(item.text);
            if (k == selected) tag = item.tag;
        }

        const unsigned c = con.get_key();
        if (c == 0) {
            const unsigned scan = con.get_key();
            if (scan == 72) --selected;
            if (scan == 80) ++selected;
        } else if (c == 13) {
            done = true;
        }
    }

    state.step_delay = delay_for(tag);
}
