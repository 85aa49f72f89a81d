#pragma once

class Console;
struct ProgramState;

// The hub: banner, rule, the two-layer panel and four items; leaves the
// chosen item's tag in `choice`.
void main_menu(Console& con, ProgramState& state);
