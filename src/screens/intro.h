#pragma once

class Console;
struct ProgramState;

// The opening show: colour bands, the name in its box, credits, one key.
void show_intro(Console& con, ProgramState& state);
