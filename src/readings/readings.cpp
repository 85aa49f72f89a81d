/*
 * Gives the three readings empty bodies that return without drawing.
 */
#include "readings/readings.h"

void love_reading(Console&, const ProgramState&) {}
void school_reading(Console&, const ProgramState&) {}
void friendship_reading(Console&, const ProgramState&) {}
