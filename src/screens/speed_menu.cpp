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
#include "hint.h"
#include "menu.h"
#include "pc/keys.h"
#include "state/program_state.h"

namespace {

// Each item at column 2 of its row inside the green window (14, 15)-(65, 20).
constexpr std::array<MenuItem, 6> items = {{
    {2, 1, "Jako Spori kompjuter (oko 286 - 8/16 Mhz)", "JakoSpori"},
    {2, 2, "Spori kompjuter (oko 386SX - 25/33 Mhz)", "Spori"},
    {2, 3, "Srednji kompjuter (oko 386DX-40Mhz/486SX-25Mhz)", "Srednji"},
    {2, 4, "Brzi kompjuter (oko 486DX - 50 Mhz)", "Brzi"},
    {2, 5, "Vrlo brzi kompjuter (oko 486DX2/DX4 - 66/100 Mhz)", "VrloBrzi"},
    {2, 6, "Zvijer od kompjutera (Pentium ili jaca masina)", "Zvijer"},
}};

// The pause after each paced step for each item's tag, in milliseconds.
struct SpeedDelay {
    std::string_view tag;
    std::uint16_t step_delay;
};
constexpr std::array<SpeedDelay, 6> delays = {{
    {"JakoSpori", 2},
    {"Spori", 3},
    {"Srednji", 7},
    {"Brzi", 10},
    {"VrloBrzi", 15},
    {"Zvijer", 30},
}};

// Every item fits the green window without reaching its last column, which
// would move the cursor on, and every item has its delay.
constexpr bool items_fit() {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].text.size() > 50 || items[i].tag != delays[i].tag) return false;
    }
    return true;
}
static_assert(items_fit());

std::uint16_t delay_for(std::string_view tag) {
    for (const SpeedDelay& d : delays) {
        if (tag == d.tag) return d.step_delay;
    }
    return delays[0].step_delay;
}

}  // namespace

void choose_speed(Console& con, ProgramState& state) {
    // The text colour stays as the screen before left it: blue over the
    // intro, white over the main menu.
    con.set_window(13, 14, 66, 21);
    con.set_background(colour::light_grey);
    con.clear_window();
    con.write_text("        Odaberite brzinu vaseg kompjutera:");
    con.write_line();
    con.move_cursor(3, 8);
    con.write_text(arrow_glyphs);
    con.write_text("-Koristite strelice na tastaturi za upravljanje!");

    // Light green as a background is green.
    con.set_window(14, 15, 65, 20);
    con.set_background(colour::light_green);
    con.set_text_colour(colour::white);
    con.clear_window();
    write_menu_items(con, items, ItemEnd::none);

    std::string_view tag;
    int selected = 0;
    for (bool done = false; !done;) {
        tag = draw_menu_pass(con, items, selected, colour::light_green, ItemEnd::none);

        const unsigned c = con.get_key();
        if (c == key::extended) {
            const unsigned scan_code = con.get_key();
            if (scan_code == scan::up) --selected;
            if (scan_code == scan::down) ++selected;
            if (scan_code == scan::pointer) {
                const auto pointed =
                    choose_pointed_item(con, items, selected, colour::light_green, ItemEnd::none);
                if (pointed) {
                    tag = *pointed;
                    done = true;
                }
            }
        } else if (c == key::enter) {
            done = true;
        }
    }

    state.step_delay = delay_for(tag);
}
