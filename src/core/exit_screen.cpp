/*
 * Draws the closing credits in two passes: the whole box line by line, then two pieces of it again
 * in colour at fixed positions that must match the text.
 */
#include <string>

#include "console/console.h"
#include "core/run_program.h"
#include "pc/keys.h"
#include "state/program_state.h"
#include "state/release.h"

void show_exit_screen(Console& con, const ProgramState& state) {
    con.restore_mode(state.start_mode);
    con.clear_window();

    con.write_text(" ");
    con.write_line();
    con.write_text("               -----+---+--+-+| S U D B I N K A |+-+--+---+-----");
    con.write_line();
    con.write_text("               -----+---+--+-+| Version: 1.1 b  |+-+--+---+-----");
    con.write_line();
    con.write_text("                                ~~~~~~~~~~~~~~ ");
    con.write_line();
    con.write_text(std::string("               ----+--+-+| BY: GrUmBaLo    ") +
                   std::string(release_notice) + " |+-+--+----");
    con.write_line();

    // Over the same letters of the box: the name blinks, the handle shines.
    con.move_cursor(33, 2);
    con.set_text_colour(colour::light_blue + colour::blink);
    con.write_text("S U D B I N K A");
    // Fifteen spaces, 11 border characters and " BY: " fill columns 1 to 31, so the handle starts
    // at 32.
    con.move_cursor(32, 5);
    con.set_text_colour(colour::white);
    con.write_text("GrUmBaLo");

    // On a clean finish the terminal device keeps only rows above the cursor, so row 6 preserves
    // rows 1 to 5.
    con.move_cursor(1, 6);
}
