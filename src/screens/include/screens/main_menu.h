#pragma once

class Console;
struct ProgramState;

// The hub: banner, rule, the two-layer panel and four items; leaves the
// chosen item's tag in `choice`.
void main_menu(Console& con, ProgramState& state);
// Grows the main menu's grey and red panel layers and writes the title.
void draw_menu_panel(Console& con, const ProgramState& state);
