// The opening show, run once before the speed menu: fifty colour bands sweep
// up the screen, then the name appears in its box on a blue screen with the
// version and the credits, and the intro waits for any key. The bands and the
// closing wait have pauses of their own; the name and the box are paced by
// `step_delay`, which is still 0 here, so they appear at once.
#include "screens/intro.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "pc/keys.h"
#include "state/program_state.h"
#include "state/release.h"

namespace {

constexpr std::array<std::string_view, 8> name_letters = {"S ", "U ", "D ", "B ",
                                                          "I ", "N ", "K ", "A "};

// Each band scrolls in from the bottom one row per line end; the first bands
// take their time, from the ninth on a band takes 25 ms.
void sweep_colour_bands(Console& con) {
    const Console::Decoration decoration(con);
    unsigned d = 10;
    for (unsigned band = 1; band <= 50; ++band) {
        --d;
        if (d == 0) d = 1;
        con.set_background(band);  // only the low three bits count
        for (int line = 0; line < 25; ++line) {
            con.pause_ms(d);
            con.write_text("");
            con.write_line();
        }
    }
}

void draw_paced(Console& con, const ProgramState& state, std::string_view text) {
    con.write_text(text);
    con.pause_ms(state.step_delay);
}

}  // namespace

void show_intro(Console& con, ProgramState& state) {
    sweep_colour_bands(con);

    con.set_background(colour::blue);
    con.clear_window();

    con.move_cursor(25, 10);
    con.set_text_colour(colour::light_green + colour::blink);
    for (std::size_t i = 0; i < name_letters.size(); ++i) {
        con.write_text(name_letters[i]);
        if (i + 1 < name_letters.size()) con.pause_ms(state.step_delay);
    }

    con.set_text_colour(colour::white);
    con.move_cursor(23, 8);
    for (int i = 0; i < 30; ++i)
        draw_paced(con, state, "=");
    con.move_cursor(23, 13);
    for (int i = 0; i < 30; ++i)
        draw_paced(con, state, "=");
    for (int row = 9; row <= 12; ++row) {
        con.move_cursor(23, row);
        draw_paced(con, state, "|");
    }
    for (int row = 9; row <= 12; ++row) {
        con.move_cursor(52, row);
        draw_paced(con, state, "|");
    }

    con.pause_ms(500);

    con.move_cursor(42, 10);
    con.write_text("V 1.1b");
    con.move_cursor(25, 12);
    con.write_text("By: GrUmBaLo");
    con.move_cursor(43, 12);
    con.write_text(release_notice);
    con.move_cursor(20, 20);
    con.write_text("Pritisnite bilo koju tipku za nastavak!");

    // The cursor waits in the bottom-right cell, blue on blue.
    con.move_cursor(80, 25);
    con.set_text_colour(colour::blue);
    con.set_background(colour::blue);
    con.get_key();
}
