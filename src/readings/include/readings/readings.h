// The three readings the reading-type menu offers. Each runs the shared
// reading sequence over its own table of prophecies.
#pragma once

class Console;
struct ProgramState;

// Love: 31 prophecies, the stream from the first 21, 50 ms between entries,
// and the hidden prophecy for the one name that unlocks it.
void love_reading(Console& con, const ProgramState& state);
// School: 21 prophecies, 50 ms between entries.
void school_reading(Console& con, const ProgramState& state);
// Friendship: 21 prophecies, paced by the chosen speed's step delay.
void friendship_reading(Console& con, const ProgramState& state);
