#pragma once

class Console;
struct ProgramState;

// Lets the user name the machine's speed class and sets `step_delay` from it:
// 2 ms for the slowest class up to 30 ms for the fastest.
void choose_speed(Console& con, ProgramState& state);
