// The main menu: its drawing, its pace, the highlight and the hidden speed key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/main_menu.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

// Plays a whole menu session inside a constructor, so a test needs little more than a key script
// and checks on what is left behind. Keys are queued on the scripted device first, then the menu
// runs under run_screen with the end the test expects: ScreenEnd::returned for a script that
// closes with a choosing key, ScreenEnd::waiting for an empty one. The tests then read the final
// screen, the device's clock and unread keys, and the choice stored in the program state. The last
// two tests call the menu twice on one console and build these objects by hand.
struct MenuRun {
    ScriptedDevice dev;
    // Must stay declared after dev: members are built in declaration order, and the console is
    // constructed from dev and its random source.
    Console con{dev, dev.random};
    ProgramState state;

    MenuRun(ExpectedEnd end, std::vector<Key> keys, std::uint16_t step_delay = 0) {
        for (Key k : keys)
            dev.key(k);
        con.init_console();
        state.step_delay = step_delay;
        run_screen(end, [&] { main_menu(con, state); });
    }
    const Screen& screen() const { return con.screen(); }
};

// Which item (1-4) is drawn highlighted, 0 if none.
int highlighted(const Screen& s) {
    // The items sit three rows apart, so index k stands for row 12 + 3k and item k + 1; row 18,
    // for example, is index 2 and item 3.
    const int rows[] = {12, 15, 18, 21};
    for (int k = 0; k < 4; ++k) {
        // Column 22 holds the first letter of each item, which is red (4) normally and grey (7)
        // when highlighted. Columns 17 and 59 would not do, as the frame is grey there on each
        // row.
        if (s.cell(22, rows[k]).attr.bg == 7) return k + 1;
    }
    return 0;
}

}  // namespace

TEST(MainMenu, GoldenScreen) {
    MenuRun run(ScreenEnd::waiting, {});
    const std::vector<std::string> expected = {
        "                                                                                ",
        "       **** *   * ****  ****  *** *   * *   *  ***      *     *  *              ",
        "      *     *   * *   * *   *  *  **  * *  *  *   *    **    **  *              ",
        "       ***  *   * *   * ****   *  * * * ***   *****     *     *  ***            ",
        "          * *   * *   * *   *  *  *  ** *  *  *   *     *     *  *  *           ",
        "      ****   ***  ****  ****  *** *   * *   * *   *    *** * *** ***            ",
        "                                By: GrUmBaLo                                    ",
        " =============================================================================  ",
        "                                                                                ",
        "                              GLAVNI MENI                                       ",
        "                                                                                ",
        "                     START SUDBINKE                                             ",
        "                                                                                ",
        "                                                                                ",
        "                     POVIJEST SUDBINKE                                          ",
        "                                                                                ",
        "                                                                                ",
        "                     O AUTORU SUDBINKE                                          ",
        "                                                                                ",
        "                                                                                ",
        "                     IZLAZAK IZ SUDBINKE                                        ",
        "                                                                                ",
        "                                                                                ",
        "                                                                                ",
        "            ↓↑-Koristite strelice na tastaturi za upravljanje!                  ",
    };
    EXPECT_EQ(screen_rows(run.screen()), expected);

    // Each character of a map stands for one column and gives its colour as a hex digit: 1 blue, 4
    // red, 7 grey, f (15) white. The pieces of a full row have to add up to 80.
    const std::string blue(80, '1');
    const std::string grey_frame =
        std::string(16, '1') + std::string(43, '7') + std::string(21, '1');
    // Blue in columns 1-16, the frame's grey edge in 17, red in 18-58, grey again in 59, blue in
    // 60-80: 16 + 1 + 41 + 1 + 21 = 80.
    const std::string red_row =
        std::string(16, '1') + "7" + std::string(41, '4') + "7" + std::string(21, '1');
    // The highlight covers just the 14 letters of "START SUDBINKE", columns 22-35, not the full
    // width of the panel: 16 + 1 + 4 + 14 + 23 + 1 + 21 = 80.
    const std::string first_item_row = std::string(16, '1') + "7" + "4444" + std::string(14, '7') +
                                       std::string(23, '4') + "7" + std::string(21, '1');
    EXPECT_EQ(bg_map(run.screen(), 8), blue);
    EXPECT_EQ(bg_map(run.screen(), 9), blue);
    // Rows 10 and 23 are the top and bottom edges of the panel; the checks on rows 9, 11 and 22
    // pin the change of colour right beside them.
    EXPECT_EQ(bg_map(run.screen(), 10), grey_frame);
    EXPECT_EQ(bg_map(run.screen(), 11), red_row);
    EXPECT_EQ(bg_map(run.screen(), 12), first_item_row);
    EXPECT_EQ(bg_map(run.screen(), 15), red_row);
    EXPECT_EQ(bg_map(run.screen(), 22), red_row);
    EXPECT_EQ(bg_map(run.screen(), 23), grey_frame);
    EXPECT_EQ(bg_map(run.screen(), 25), blue);
    // The last two arguments are the first and last column, both included, so 7 to 72 gives 66
    // characters.
    EXPECT_EQ(fg_map(run.screen(), 2, 7, 72), std::string(66, 'f'));
    EXPECT_EQ(fg_map(run.screen(), 25, 13, 62), std::string(50, 'f'));
    EXPECT_EQ(fg_map(run.screen(), 21, 22, 40), std::string(19, 'f'));
    // The same mark in all 80 columns shows that the highlighted item differs from its row in
    // background only, not in blinking.
    EXPECT_EQ(blink_map(run.screen(), 12), std::string(80, '.'));
}

TEST(MainMenu, AppearanceCostsItsPacedSteps) {
    for (std::uint16_t delay : {0, 2, 30}) {
        SCOPED_TRACE(delay);
        MenuRun run(ScreenEnd::returned, {keys::enter}, delay);
        // 159 paced steps in all: 318 ms at a delay of 2 and 4,770 ms at 30. The run with delay 0
        // must leave the clock at 0, which shows that nothing else in the menu, reading Enter
        // included, spends time.
        EXPECT_EQ(run.dev.clock_ms(), (77u + 42u + 40u) * delay);
    }
}

TEST(MainMenu, HighlightMovesAndClamps) {
    using namespace keys;
    struct Case {
        const char* name;
        std::vector<Key> keys;  // before the final Enter
        int item;
        const char* tag;
    };
    // The arrow keys arrive as a 0 followed by scan code 72 (up) or 80 (down), the same numbers as
    // the letters H and P. The plain letter cases therefore check that the menu takes these codes
    // as arrows only after a 0.
    const std::vector<Case> cases = {
        {"Enter at once", {}, 1, "Start"},
        {"down once", {down}, 2, "Povijest"},
        {"down twice", {down, down}, 3, "Oautoru"},
        {"down to the last", {down, down, down}, 4, "Izlazak"},
        {"down past the last stays", {down, down, down, down, down}, 4, "Izlazak"},
        {"up on the first stays", {up, up}, 1, "Start"},
        {"down then up", {down, down, up}, 2, "Povijest"},
        {"plain H and P do nothing", {ch('P'), ch('P'), ch('H')}, 1, "Start"},
        {"other keys without a character do nothing", {left, right, f6}, 1, "Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Key> script = c.keys;
        script.push_back(enter);
        MenuRun run(ScreenEnd::returned, script);
        EXPECT_EQ(run.state.choice, c.tag);
        // The highlight is read after the menu has returned, so it must stay on the chosen item.
        // An empty key queue then shows that the final Enter, and no earlier key, ended the menu.
        EXPECT_EQ(highlighted(run.screen()), c.item);
        EXPECT_EQ(run.dev.keys_left(), 0u);
    }
}

TEST(MainMenu, CodeNineteenStoresRateChangeInBothForms) {
    // Alt+R sends 0 and then scan code 19, while Ctrl+S is the character 19 itself. Either must
    // end the menu without Enter and win over the highlighted item, here the third, whose own tag
    // would be "Oautoru".
    for (Key k : {keys::alt_r, keys::ctrl_s}) {
        SCOPED_TRACE(k.code);
        MenuRun run(ScreenEnd::returned, {keys::down, keys::down, k});
        EXPECT_EQ(run.state.choice, "RateChg");
        EXPECT_EQ(highlighted(run.screen()), 3);
    }
}

TEST(MainMenu, PendingScanCodeIsTheFirstCode) {
    // A key without a character whose 0 the screen before consumed: its scan
    // code is what the menu reads first.
    ScriptedDevice dev;
    Console con(dev, dev.random);
    con.init_console();
    ProgramState state;
    for (auto [scan, tag] : {std::pair{19, "RateChg"}, {80, "Start"}}) {
        SCOPED_TRACE(scan);
        dev.key(Key{0, static_cast<std::uint8_t>(scan)});
        // Takes the 0 and leaves the scan code pending in front of the menu. It is an ASSERT
        // because the rest of the test means nothing without that leftover code.
        ASSERT_EQ(con.get_key(), 0);
        // A leading 19 ends the menu by itself. A leading 80 has lost its 0, so it reads as a
        // plain P and moves nothing; Enter is then needed to return, with "Start" still
        // highlighted.
        if (scan != 19) dev.key(keys::enter);
        run_screen(ScreenEnd::returned, [&] { main_menu(con, state); });
        EXPECT_EQ(state.choice, tag);
    }
}

TEST(MainMenu, EveryCallStartsOnTheFirstItem) {
    ScriptedDevice dev;
    // The first call uses up three keys and the second gets the lone Enter. Had the position been
    // kept between calls, the second would choose "Oautoru" again.
    dev.keys({keys::down, keys::down, keys::enter, keys::enter});
    Console con(dev, dev.random);
    con.init_console();
    ProgramState state;
    run_screen(ScreenEnd::returned, [&] { main_menu(con, state); });
    EXPECT_EQ(state.choice, "Oautoru");
    run_screen(ScreenEnd::returned, [&] { main_menu(con, state); });
    EXPECT_EQ(state.choice, "Start");
}
