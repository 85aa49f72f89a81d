/*
 * Declares the three readings; forward declarations suffice because only references appear.
 */
#pragma once

class Console;
struct ProgramState;

void love_reading(Console& con, const ProgramState& state);
void school_reading(Console& con, const ProgramState& state);
void friendship_reading(Console& con, const ProgramState& state);
