// How the terminal device blinks: the phase on the clock, how a blinking
// cell is drawn while the program runs and in the rows it leaves behind,
// with blinking on or off and on terminals with and without a blink
// attribute, and which cells make the device wake for the blinking.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "terminal/blink.h"

namespace {

// Runs the blink arithmetic on plain values, with the time passed in as milliseconds, so nothing
// here waits or needs a terminal. The first test pins the phase at given moments; the second
// passes a phase to running_blink and sets the result beside that of final_blink, which takes
// none; the third asks turns_with_phase which cells change at a turn. attribute() supplies the
// colours and the blink flag for the last two.
TEST(BlinkPhase, AQuarterSecondShownAndAQuarterSecondHidden) {
    struct PhaseCase {
        std::uint64_t ms;
        bool shown;
        std::uint64_t next_turn;
    };
    // The phase is the parity of ms / 250: even is shown, odd hidden. 123456 / 250 is 493, so
    // hidden until 494 * 250 = 123500; 123600 falls in 494, so shown until 123750.
    const PhaseCase cases[] = {
        {0, true, 250},     {1, true, 250},          {249, true, 250},       {250, false, 500},
        {499, false, 500},  {500, true, 750},        {749, true, 750},       {750, false, 1000},
        {1000, true, 1250}, {123456, false, 123500}, {123600, true, 123750},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms");
        EXPECT_EQ(blink_shown(c.ms), c.shown);
        EXPECT_EQ(next_blink_turn(c.ms), c.next_turn);
        // The turn itself belongs to the new phase: 250 is already hidden, so a device woken
        // exactly then finds something to redraw.
        EXPECT_NE(blink_shown(c.next_turn), c.shown);
    }
}

Attribute attribute(bool blink) {
    Attribute a;
    a.fg = 10;
    a.bg = 1;
    a.blink = blink;
    return a;
}

TEST(BlinkLook, TheDeviceBlinksWhileRunningAndLeavesTheShownPhaseBehind) {
    struct LookCase {
        const char* name;
        bool cell_blinks;
        BlinkRules rules;
        bool shown_phase;
        BlinkLook running;
        BlinkLook at_exit;
    };
    // The rules read as blinking on, then terminal has a blink attribute; a look reads as text
    // shown, then blink attribute used. While running, the attribute stays off even where the
    // terminal has it, because the phase does the hiding.
    const LookCase cases[] = {
        {"blinking cell, shown phase, terminal with blink",
         true,
         {true, true},
         true,
         {true, false},
         {true, true}},
        {"blinking cell, hidden phase, terminal with blink",
         true,
         {true, true},
         false,
         {false, false},
         {true, true}},
        {"blinking cell, shown phase, terminal without blink",
         true,
         {true, false},
         true,
         {true, false},
         {true, false}},
        {"blinking cell, hidden phase, terminal without blink",
         true,
         {true, false},
         false,
         {false, false},
         {true, false}},
        {"blinking turned off, hidden phase",
         true,
         {false, true},
         false,
         {true, false},
         {true, false}},
        {"blinking turned off, terminal without blink",
         true,
         {false, false},
         false,
         {true, false},
         {true, false}},
        {"steady cell, hidden phase", false, {true, true}, false, {true, false}, {true, false}},
        {"steady cell, blinking off", false, {false, false}, true, {true, false}, {true, false}},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(running_blink(attribute(c.cell_blinks), c.rules, c.shown_phase), c.running);
        EXPECT_EQ(final_blink(attribute(c.cell_blinks), c.rules), c.at_exit);
    }
}

TEST(BlinkLook, OnlyBlinkingCellsWithSomethingToHideTurnWithThePhase) {
    struct TurnCase {
        const char* name;
        std::uint8_t code;
        bool cell_blinks;
        bool blinking;
        bool turns;
    };
    // Code 201 has lines to hide; 0, 32 and 255 draw as blanks, so waking for them would change
    // nothing on the screen.
    const TurnCase cases[] = {
        {"a blinking letter", 'S', true, true, true},
        {"a blinking box corner", 201, true, true, true},
        {"a blinking blank", ' ', true, true, false},
        {"a blinking code 0", 0, true, true, false},
        {"a blinking no-break space", 255, true, true, false},
        {"a steady letter", 'S', false, true, false},
        {"a blinking letter, blinking off", 'S', true, false, false},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Cell cell{c.code, attribute(c.cell_blinks)};
        EXPECT_EQ(turns_with_phase(cell, BlinkRules{c.blinking, false}), c.turns);
    }
}

}  // namespace
