#pragma once

class Console;
struct ProgramState;

// The whole program on one console: start-up, intro, speed menu, the main
// loop and the closing credits. Returns the exit status: 0 after the credits,
// or the status a device asked for when the run had to end early.
int run_program(Console& con);
// The same over a state the caller owns, so a test can look at it afterwards.
int run_program(Console& con, ProgramState& state);

// The closing credits; the screen keeps them after the program ends.
void show_exit_screen(Console& con, const ProgramState& state);
