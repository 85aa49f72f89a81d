#include "core/run_program.h"

#include "console/console.h"
#include "info/pagers.h"
#include "readings/readings.h"
#include "screens/details.h"
#include "screens/intro.h"
#include "screens/main_menu.h"
#include "screens/speed_menu.h"
#include "state/program_state.h"

namespace {

// Acts on the tag the main menu left. Each comparison sees `choice` as the
// actions before it in the same pass left it, so "Start" runs the details
// form and then, through the tag the form stores, the reading it chose.
// Returns false when the user asked to leave.
bool act_on_choice(Console& con, ProgramState& state) {
    if (state.choice == tag::start) enter_details(con, state);
    if (state.choice == tag::history) show_history(con, state);
    if (state.choice == tag::about) show_about(con, state);
    if (state.choice == tag::leave) return false;
    if (state.choice == tag::rate_change) choose_speed(con, state);
    if (state.choice == tag::love) {
        if (!state.cancelled) love_reading(con, state);
    } else if (state.choice == tag::school) {
        if (!state.cancelled) school_reading(con, state);
    } else if (state.choice == tag::friendship) {
        if (!state.cancelled) friendship_reading(con, state);
    }
    return true;
}

}  // namespace

int run_program(Console& con) {
    ProgramState state;
    return run_program(con, state);
}

int run_program(Console& con, ProgramState& state) {
    try {
        con.init_console();
        state.start_mode = con.mode();
        con.disable_break();
        con.seed_random();
        con.clear_window();
        show_intro(con, state);
        choose_speed(con, state);

        do {
            state.at_pressed = false;
            state.name_matches = false;
            main_menu(con, state);
        } while (act_on_choice(con, state));

        show_exit_screen(con, state);
        return 0;
    } catch (const ProgramExit& e) {
        return e.status;
    }
}
