// The reading sequence: the grey frame announcing the calculation, the red
// work panel flooded with random characters, the result frame with the first
// prophecy on a green bar, and the stream of further prophecies in the black
// box until the user presses Esc. The window, colours and screen are left as
// drawn; the main menu redraws everything next.
#include "readings/reading.h"

#include <cstdint>

#include "console/console.h"
#include "console/panel.h"
#include "pc/keys.h"
#include "state/program_state.h"

namespace {

// The calculation effect: 10 rounds of 5,000 characters, codes 32 to 255.
constexpr int effect_rounds = 10;
constexpr int effect_round_length = 5000;
constexpr unsigned effect_codes = 224;
constexpr unsigned effect_first_code = 32;

// The stream draws from the first 21 rows of every table only, so the love
// table's later rows can come up as the first prophecy alone.
constexpr unsigned stream_rows = 21;

const Text& detail(const ProgramState& state, Field field) {
    switch (field) {
        case Field::name:
            return state.name;
        case Field::number:
            return state.number;
        case Field::day:
            break;
    }
    return state.day;
}

Text random_prophecy(Console& con, const ProgramState& state, ReadingTable table, unsigned rows) {
    return compose(table[con.random_below(rows)], state);
}

}  // namespace

Text compose(const ResultTemplate& prophecy, const ProgramState& state) {
    Text out;
    for (const Piece& piece : prophecy.pieces()) {
        if (piece.slot) {
            out += detail(state, *piece.slot);
        } else {
            out += piece.fixed;
        }
    }
    return out;
}

void run_reading(Console& con, const ProgramState& state, ReadingTable table, unsigned stream_pause,
                 const std::optional<ResultTemplate>& hidden_prophecy) {
    grow_panel(con, 10, 2, 20, 62, colour::light_grey, state.step_delay);
    con.set_text_colour(colour::light_blue + colour::blink);
    con.write_text("             MOLIM SACEKAJTE... IZRACUNAVAM...");
    grow_panel(con, 11, 3, 18, 60, colour::red, state.step_delay);

    // No pause here: how long the flood lasts on screen is the output speed
    // of the terminal alone.
    con.begin_decoration();
    for (int round = 0; round < effect_rounds; ++round) {
        for (int i = 0; i < effect_round_length; ++i) {
            const auto code = static_cast<char>(con.random_below(effect_codes) + effect_first_code);
            con.write_text(std::string_view(&code, 1));
        }
    }
    con.end_decoration();
    con.clear_window();

    grow_panel(con, 10, 2, 20, 62, colour::light_grey, state.step_delay);
    con.set_text_colour(colour::white);
    con.write_text("                 REZULTATI IZRACUNAVANJA:");
    con.move_cursor(18, 21);
    con.set_text_colour(colour::light_cyan + colour::blink);
    con.write_text("Pritisnite ESC za nastavak!");
    grow_panel(con, 11, 3, 18, 60, colour::red, state.step_delay);

    const Text first =
        hidden_prophecy && state.name_matches && state.at_pressed
            ? compose(*hidden_prophecy, state)
            : random_prophecy(con, state, table, static_cast<unsigned>(table.size()));
    con.move_cursor(20, 6);
    con.write_text("Rezultat gatanja:");

    // The bar is one row of 59 columns: a longer prophecy wraps and scrolls
    // it blank at every wrap, so only its last part stays visible.
    con.set_background(colour::light_green);  // green as a background
    con.set_text_colour(colour::black + colour::blink);
    con.set_window(12, 10, 70, 10);
    con.clear_window();
    con.write_text(first);
    // The first prophecy keeps the focus while the stream runs.
    const std::optional<ScreenPoint> first_letter = con.first_letter();

    con.set_window(12, 16, 70, 20);
    con.set_background(colour::black);
    con.clear_window();
    for (;;) {
        con.mark_focus(first_letter);
        con.set_text_colour(colour::dark_grey);
        con.write_text(random_prophecy(con, state, table, stream_rows));
        con.pause_ms(stream_pause);
        if (con.key_waiting() && con.get_key() == key::esc) break;
    }
    con.write_text("Now Exiting!");
}
