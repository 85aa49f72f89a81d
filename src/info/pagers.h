#pragma once

class Console;
struct ProgramState;

void show_history(Console& con, const ProgramState& state);
void show_about(Console& con, const ProgramState& state);
// The last page of both pagers: contact lines and a tip of the day.
void show_closing_page(Console& con);
