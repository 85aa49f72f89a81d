// The two information screens of the main menu and the closing page they
// share.
#pragma once

class Console;
struct ProgramState;

// "POVIJEST SUDBINKE": one page of the program's history, then the closing
// page.
void show_history(Console& con, const ProgramState& state);
// "O AUTORU SUDBINKE": two pages about the author, then the closing page.
void show_about(Console& con, const ProgramState& state);
// The last page of both pagers: contact lines and a tip of the day; returns
// after one key code.
void show_closing_page(Console& con);
