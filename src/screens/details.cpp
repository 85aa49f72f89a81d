// The details form and the reading-type menu. The form collects the name,
// number and day every prophecy is built from, each typed into a one-row grey
// bar of 14 columns; the menu then picks the kind of reading. The menu reads
// single key codes, so a key without a character acts through its second
// code: the plain letters H and P move the highlight just as the arrows do,
// F6 counts as '@', and a click or tap on an item is read by its scan code.
#include "screens/details.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "console/panel.h"
#include "hint.h"
#include "menu.h"
#include "pc/keys.h"
#include "state/program_state.h"

namespace {

// At their places inside the red panel window (35, 14)-(65, 20).
constexpr std::array<MenuItem, 3> reading_types = {{
    {3, 2, "Ljubavna Sudbinka", tag::love},
    {3, 4, "Skolska Sudbinka", tag::school},
    {3, 6, "Prijateljska Sudbinka", tag::friendship},
}};

// The name that unlocks the love reading's hidden prophecy, in its only two
// accepted forms.
bool is_hidden_prophecy_name(const Text& name) {
    return name == "Brenka" || name == "BRENKA";
}

}  // namespace

void enter_details(Console& con, ProgramState& state) {
    grow_panel(con, 24, 11, 9, 32, colour::light_grey, state.step_delay);
    // Light green as a background is green.
    grow_panel(con, 25, 12, 7, 30, colour::light_green, state.step_delay);
    con.write_text("  Unesite slijedece podatke:");
    con.write_line();
    con.move_cursor(2, 3);
    con.write_text("Neko Ime:");
    con.write_line();
    con.move_cursor(2, 5);
    con.write_text("Neki broj:");
    con.write_line();
    con.move_cursor(2, 7);
    con.write_text("Neki Dan:");

    for (int row : {14, 16, 18}) {
        con.set_window(36, row, 49, row);
        con.set_background(colour::light_grey);
        con.clear_window();
    }

    // The Enter that ends an entry is echoed as a line end, which scrolls the
    // one-row bar blank; writing the value again puts it back. A value of 14
    // columns or more scrolls the same way as it is written, so only its
    // last part stays visible.
    con.set_window(36, 14, 49, 14);
    state.name = con.read_line();
    if (is_hidden_prophecy_name(state.name)) state.name_matches = true;
    con.write_text(state.name);

    con.set_window(36, 16, 49, 16);
    state.number = con.read_line();
    con.write_text(state.number);

    con.set_window(36, 18, 49, 18);
    state.day = con.read_line();
    con.write_text(state.day);

    grow_panel(con, 34, 13, 8, 32, colour::light_grey, state.step_delay);
    con.write_text("     Odaberite tip sudbinke:");
    con.move_cursor(3, 9);
    con.write_text("   ");
    con.write_text(arrow_glyphs);
    con.write_text("-Koristite strelice");

    // Light red as a background is red.
    grow_panel(con, 35, 14, 6, 30, colour::light_red, state.step_delay);
    write_menu_items(con, reading_types);

    state.cancelled = false;
    int selected = 1;
    bool done = false;
    do {
        state.choice = draw_menu_pass(con, reading_types, selected, colour::red);

        // Single codes: an arrow's scan code acts after its leading 0, and
        // F6's scan code is the same number as '@'.
        switch (con.get_key()) {
            case scan::up:
                --selected;
                break;
            case scan::down:
                ++selected;
                break;
            case key::at:
                state.at_pressed = true;
                break;
            case key::esc:
                state.cancelled = true;
                break;
            case key::enter:
                done = true;
                break;
            case scan::pointer:
                if (const auto pointed =
                        choose_pointed_item(con, reading_types, selected, colour::red)) {
                    state.choice = *pointed;
                    done = true;
                }
                break;
            default:
                break;
        }
    } while (!done && !state.cancelled);
}
