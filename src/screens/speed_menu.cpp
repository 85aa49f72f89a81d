#include "screens/speed_menu.h"

void choose_speed(Console&, ProgramState&) {}
