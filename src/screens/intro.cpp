#include "screens/intro.h"

void show_intro(Console&, ProgramState&) {}
