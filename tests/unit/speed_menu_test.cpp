// The speed menu: its panels and texts, the item each key sequence chooses
// and the `step_delay` it sets, and the title colour it inherits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/main_menu.h"
#include "screens/speed_menu.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

// A console over a screen the intro would leave: blue on blue everywhere.
struct Fixture {
    // Has to be declared before con, which is built from it: members are initialised in this
    // order.
    ScriptedDevice dev;
    Console con{dev, dev.random};
    ProgramState state;

    // The colour that is current when the menu starts: 1 is what the intro leaves, 15 what the
    // main menu leaves.
    explicit Fixture(unsigned text_colour = 1) {
        con.init_console();
        con.set_background(1);
        con.set_text_colour(1);
        // Clearing fills the screen with the current colours, so both must be blue before this
        // call. The colour set after it affects only what is written later.
        con.clear_window();
        con.set_text_colour(text_colour);
    }
    void run(ExpectedEnd end) {
        run_screen(end, [&] { choose_speed(con, state); });
    }
};

}  // namespace

// No key is scripted, so the menu stops at its first wait and the screen shows exactly what it
// draws before any input.
TEST(SpeedMenu, DrawsTitleHintAndItemsOverTheScreen) {
    Fixture f;
    f.run(ScreenEnd::waiting);

    const Screen& s = f.con.screen();
    // Columns 13 to 66 and rows 14 to 21: the title on the frame's top row, the six items, and the
    // hint on its bottom row.
    EXPECT_EQ(screen_rows(s, 13, 14, 66, 21),
              (std::vector<std::string>{
                  "        Odaberite brzinu vaseg kompjutera:            ",
                  "  Jako Spori kompjuter (oko 286 - 8/16 Mhz)           ",
                  "  Spori kompjuter (oko 386SX - 25/33 Mhz)             ",
                  "  Srednji kompjuter (oko 386DX-40Mhz/486SX-25Mhz)     ",
                  "  Brzi kompjuter (oko 486DX - 50 Mhz)                 ",
                  "  Vrlo brzi kompjuter (oko 486DX2/DX4 - 66/100 Mhz)   ",
                  "  Zvijer od kompjutera (Pentium ili jaca masina)      ",
                  "  ↓↑-Koristite strelice na tastaturi za upravljanje!  ",
              }));

    // Grey frame one cell wide around the green (10, so 2 as a background)
    // window; item 1 highlighted only over its own characters.
    const std::string grey(54, '7');
    EXPECT_EQ(bg_map(s, 14, 13, 66), grey);
    EXPECT_EQ(bg_map(s, 21, 13, 66), grey);
    // From the left: the frame, one green cell, the 41 characters of item 1 in grey, ten green
    // cells and the frame again, 54 in all.
    EXPECT_EQ(bg_map(s, 15, 13, 66), "72" + std::string(41, '7') + std::string(10, '2') + "7");
    EXPECT_EQ(bg_map(s, 16, 13, 66), "7" + std::string(52, '2') + "7");
    EXPECT_EQ(fg_map(s, 16, 14, 65), std::string(52, 'f'));
    // Everything outside the panels keeps what was there.
    EXPECT_EQ(row_text(s, 13), std::string(80, ' '));
    // The row below the panel and the cells beside the title are still blue, so neither the frame
    // nor the window reaches further than it should.
    EXPECT_EQ(bg_map(s, 22), std::string(80, '1'));
    EXPECT_EQ(bg_map(s, 14, 1, 12), std::string(12, '1'));
    EXPECT_EQ(bg_map(s, 14, 67, 80), std::string(14, '1'));
}

// The menu sets no colour of its own for these two texts, so the caller's choice shows. After the
// intro that gives blue on grey.
TEST(SpeedMenu, TitleAndHintTakeTheCurrentTextColour) {
    struct Case {
        const char* name;
        unsigned text_colour;
        char shown;
    };
    for (const Case& c : {Case{"after the intro", 1, '1'}, Case{"from the main menu", 15, 'f'}}) {
        SCOPED_TRACE(c.name);
        Fixture f(c.text_colour);
        f.dev.key(keys::enter);
        f.run(ScreenEnd::returned);
        // Read after the menu has returned: it leaves its panels on the screen for the caller to
        // draw over.
        const Screen& s = f.con.screen();
        EXPECT_EQ(fg_map(s, 14, 21, 54), std::string(34, c.shown));  // the title's letters
        EXPECT_EQ(fg_map(s, 21, 15, 64), std::string(50, c.shown));  // arrows and hint
        EXPECT_EQ(bg_map(s, 21, 15, 64), std::string(50, '7'));
    }
}

// Checks both results of a choice, the delay in the state and the highlight on the screen, since
// one could be right without the other.
TEST(SpeedMenu, KeysChooseTheItemAndItsDelay) {
    using keys::down;
    using keys::enter;
    using keys::up;
    struct Case {
        const char* name;
        std::vector<Key> script;
        int item;  // highlighted when Enter came
        unsigned step_delay;
    };
    // Moves past either end are dropped and not saved up: after seven downs the menu is on item 6,
    // and one up gives item 5. "H" and "P" have the same codes, 72 and 80, as the scan codes of
    // the Up and Down arrows, so they may count as arrows only after a leading 0.
    const std::vector<Case> cases = {
        {"Enter at once", {enter}, 1, 2},
        {"one down", {down, enter}, 2, 3},
        {"two down", {down, down, enter}, 3, 7},
        {"three down", {down, down, down, enter}, 4, 10},
        {"four down", {down, down, down, down, enter}, 5, 15},
        {"five down", {down, down, down, down, down, enter}, 6, 30},
        {"up on the first item stays", {up, up, enter}, 1, 2},
        {"down past the last item stays", {down, down, down, down, down, down, down, enter}, 6, 30},
        {"down past the end then up", {down, down, down, down, down, down, down, up, enter}, 5, 15},
        {"plain H and P are no arrows", {down, keys::ch('H'), keys::ch('P'), enter}, 2, 3},
        {"other scan codes do nothing", {keys::left, keys::right, keys::f6, enter}, 1, 2},
        {"other characters do nothing", {keys::esc, keys::ch(' '), keys::ch('2'), enter}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (Key k : c.script)
            f.dev.key(k);
        f.run(ScreenEnd::returned);
        EXPECT_EQ(f.state.step_delay, c.step_delay);
        // Nothing may be left over, as a scan code still waiting would reach the next screen as an
        // ordinary character.
        EXPECT_EQ(f.dev.keys_left(), 0u);
        const Screen& s = f.con.screen();
        // Item n is on screen row 14 + n. One cell inside each item's text is enough to tell grey
        // from green, and looking at all six also catches an old highlight that was not taken
        // away.
        for (int row = 1; row <= 6; ++row) {
            // Column 16 is the first letter of every item.
            EXPECT_EQ(s.cell(16, 14 + row).attr.bg, row == c.item ? 7 : 2) << "row " << row;
        }
    }
}

// The first call ends on item 4 with a delay of 10. The second gets nothing but Enter and must
// give 2, so neither the old position nor the old delay decides where it starts.
TEST(SpeedMenu, EveryCallStartsOnTheFirstItem) {
    Fixture f;
    f.dev.keys({keys::down, keys::down, keys::down, keys::enter, keys::enter});
    f.run(ScreenEnd::returned);
    EXPECT_EQ(f.state.step_delay, 10);
    // Changed between the calls so that the second title, drawn over the first, has to come out
    // white.
    f.con.set_text_colour(15);
    f.run(ScreenEnd::returned);
    EXPECT_EQ(f.state.step_delay, 2);
    EXPECT_EQ(fg_map(f.con.screen(), 14, 21, 54), std::string(34, 'f'));
}

TEST(SpeedMenu, ScanCodeLeftPendingOnlyRedraws) {
    // A key without a character ending the intro leaves its scan code for us.
    Fixture f;
    f.dev.keys({keys::down, keys::enter});
    // Takes only the leading 0 of the Down key. The menu then reads the scan code 80 without that
    // 0, sees a plain "P" and stays on item 1.
    EXPECT_EQ(f.con.get_key(), 0);
    f.run(ScreenEnd::returned);
    EXPECT_EQ(f.state.step_delay, 2);
}

TEST(SpeedMenu, RunsWithoutPauses) {
    Fixture f;
    // A delay other than 0 is needed here: with 0, a paced panel would not move the clock and the
    // test would prove nothing.
    f.state.step_delay = 30;
    f.dev.keys({keys::down, keys::enter});
    f.run(ScreenEnd::returned);
    EXPECT_EQ(f.dev.clock_ms(), 0u);
}

// Runs both menus on one console and one state, so the delay travels from one to the other as it
// does in the program. The 77 + 42 + 40 = 159 steps take 318 ms at 2 and 4770 ms at 30.
TEST(SpeedMenu, ChosenDelayPacesTheMainMenu) {
    // The main menu's rule has 77 paced steps and its panels 42 and 40.
    struct Case {
        const char* name;
        int downs;
        std::uint64_t menu_ms;
    };
    for (const Case& c : {Case{"slowest machine", 0, 159u * 2u}, Case{"beast", 5, 159u * 30u}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.downs; ++i)
            f.dev.key(keys::down);
        // The first Enter closes the speed menu; the second waits in the queue and closes the main
        // menu.
        f.dev.keys({keys::enter, keys::enter});
        f.run(ScreenEnd::returned);
        f.dev.reset_clock();
        run_screen(ScreenEnd::returned, [&] { main_menu(f.con, f.state); });
        EXPECT_EQ(f.dev.clock_ms(), c.menu_ms);
    }
}
