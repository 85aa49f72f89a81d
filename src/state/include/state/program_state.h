// The one record through which the screens exchange their results. It lives
// for the whole run and starts zero-filled; every screen gets it explicitly.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "pc/text.h"
#include "state/choice_tags.h"

struct ProgramState {
    Text name;                                     // as typed in the details form
    Text number;                                   // as typed, never parsed
    Text day;                                      // as typed
    Text choice;                                   // tag of the menu item last selected
    bool cancelled = false;                        // Esc ended the reading-type menu
    bool at_pressed = false;                       // '@' was pressed in the reading-type menu
    bool name_matches = false;                     // the name is the hidden-prophecy value
    std::uint16_t step_delay = 0;                  // ms after each paced animation step
    ConsoleMode start_mode = ConsoleMode::colour;  // mode right after start-up
};
