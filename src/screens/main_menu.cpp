/*
 * Redraws the whole screen, runs the highlight menu and leaves one tag in `state.choice` for the
 * caller to act on. The still parts come first, then the two panels, whose inner one becomes the
 * window the items are placed in. After that a loop alternates one drawing pass with one key until
 * Enter, a click on an item or the rate-change key ends it.
 */
#include "screens/main_menu.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "console/panel.h"
#include "hint.h"
#include "menu.h"
#include "pc/keys.h"
#include "state/program_state.h"

namespace {

// The program's name and version in block letters, 72 columns a row.
constexpr std::array<std::string_view, 5> banner = {
    "       **** *   * ****  ****  *** *   * *   *  ***      *     *  *      ",
    "      *     *   * *   * *   *  *  **  * *  *  *   *    **    **  *      ",
    "       ***  *   * *   * ****   *  * * * ***   *****     *     *  ***    ",
    "          * *   * *   * *   *  *  *  ** *  *  *   *     *     *  *  *   ",
    "      ****   ***  ****  ****  *** *   * *   * *   *    *** * *** ***    ",
};

// At their places inside the red panel window (18, 11)-(58, 22).
constexpr std::array<MenuItem, 4> items = {{
    {5, 2, "START SUDBINKE", tag::start},
    {5, 5, "POVIJEST SUDBINKE", tag::history},
    {5, 8, "O AUTORU SUDBINKE", tag::about},
    {5, 11, "IZLAZAK IZ SUDBINKE", tag::leave},
}};

// Alt+R's scan code and Ctrl+S's code are the same number.
static_assert(scan::alt_r == key::ctrl_s);
constexpr unsigned rate_change_key = key::ctrl_s;

// The grey and red panel layers and the title.
void draw_menu_panel(Console& con, const ProgramState& state) {
    // The order matters: the red panel is grown last, so it lies on the grey one and its window is
    // current when the items are written.
    grow_panel(con, 17, 10, 13, 42, colour::light_grey, state.step_delay);
    con.write_text("              GLAVNI MENI");
    grow_panel(con, 18, 11, 11, 40, colour::red, state.step_delay);
}

}  // namespace

void main_menu(Console& con, ProgramState& state) {
    con.set_window(1, 1, 80, 25);
    con.set_background(colour::blue);
    con.clear_window();
    con.set_text_colour(colour::white);

    con.move_cursor(1, 2);
    for (std::string_view row : banner) {
        con.write_text(row);
        con.write_line();
    }
    con.write_text("                                By: GrUmBaLo");
    con.write_line();

    // The 77 cells fill columns 2 to 78, so the rule stops short of the right edge and does not
    // wrap.
    con.move_cursor(2, 8);
    for (int i = 0; i < 77; ++i) {
        con.write_text("=");
        con.pause_ms(state.step_delay);
    }

    // No line end here: one on the screen's last row would scroll the screen.
    con.move_cursor(13, 25);
    con.write_text(arrow_glyphs);
    con.write_text("-Koristite strelice na tastaturi za upravljanje!");

    draw_menu_panel(con, state);

    write_menu_items(con, items);

    // Starts below the first item; the first pass raises it to 1.
    int selected = 0;
    for (bool done = false; !done;) {
        // The tag is stored on every pass, so Enter has only to end the loop. Stepping past either
        // end is undone here too: Down on item 4 gives 5, which is clamped back to 4.
        state.choice = draw_menu_pass(con, items, selected, colour::red);

        unsigned c = con.get_key();
        if (c == key::extended) {
            c = con.get_key();
            if (c == scan::up) --selected;
            if (c == scan::down) ++selected;
            if (c == scan::pointer) {
                if (const auto pointed = choose_pointed_item(con, items, selected, colour::red)) {
                    state.choice = *pointed;
                    done = true;
                }
            }
        } else if (c == key::enter) {
            done = true;
        }
        // Tested after both branches because `c` may hold a plain code (Ctrl+S) or the second code
        // of an extended key (Alt+R). It replaces the highlighted item's tag.
        if (c == rate_change_key) {
            state.choice = tag::rate_change;
            done = true;
        }
    }
}
