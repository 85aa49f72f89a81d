#include "screens/details.h"

void enter_details(Console&, ProgramState&) {}
