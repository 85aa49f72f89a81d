#pragma once

class Console;
struct ProgramState;

// The opening show: colour bands, the name in its box, credits, one key. It
// expects the whole screen as its window with the cursor at (1, 1).
void show_intro(Console& con, ProgramState& state);
