// Blinking text. Terminals blink text in their own way or not at all (some
// change its phase only when they redraw for other output, some leave it to
// a setting), so while the program runs the device blinks it itself, on every
// terminal: all blinking cells in unison, their glyphs shown for a quarter
// second and hidden for a quarter second, about the PC's rate, on the
// monotonic clock. The device wakes for the blinking only while a cell whose
// glyph it hides is on screen. Once the program has ended nothing can blink
// the cells, so the rows left on the terminal show blinking text in its
// shown phase, with the terminal's own blink attribute where it has one.
// With blinking turned off by the user, blinking text is shown steady.
#pragma once

#include <cstdint>

#include "pc/screen.h"

inline constexpr std::uint64_t blink_half_period_ms = 250;

// The phase at `ms` on the monotonic clock: shown in the first quarter
// second of each half second, hidden in the second.
bool blink_shown(std::uint64_t ms);
// The first moment after `ms` at which the phase turns.
std::uint64_t next_blink_turn(std::uint64_t ms);

// How a cell's blinking is drawn.
struct BlinkLook {
    bool glyph_shown = true;
    bool blink_attribute = false;

    bool operator==(const BlinkLook&) const = default;
};

struct BlinkRules {
    bool blinking = true;          // the user's choice; off, blinking text stays
    bool terminal_blinks = false;  // the terminal has a blink attribute
};

// While the program runs, in the phase `shown`.
BlinkLook running_blink(const Attribute& a, BlinkRules rules, bool shown);
// In the rows left on the terminal after the program.
BlinkLook final_blink(const Attribute& a, BlinkRules rules);
// A cell that looks different in the two phases: one that blinks, and whose
// glyph is not a blank.
bool turns_with_phase(const Cell& c, BlinkRules rules);
