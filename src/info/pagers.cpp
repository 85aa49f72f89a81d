#include "info/pagers.h"

void show_history(Console&, const ProgramState&) {}
void show_about(Console&, const ProgramState&) {}
void show_closing_page(Console&) {}
