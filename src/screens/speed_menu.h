#pragma once

class Console;
struct ProgramState;

// Lets the user name the machine's speed class and sets `step_delay` from it.
void choose_speed(Console& con, ProgramState& state);
