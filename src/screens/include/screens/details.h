#pragma once

class Console;
struct ProgramState;

// The details form and the reading-type menu.
void enter_details(Console& con, ProgramState& state);
