// The closing credits, which stay in the user's terminal after the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "core/run_program.h"
#include "screen_end.h"
#include "screen_text.h"
#include "scripted_device.h"
#include "state/program_state.h"

TEST(ExitScreen, GoldenScreenInTheTerminalsOwnColours) {
    ScriptedDevice dev;
    Console con(dev, dev.random);
    con.init_console();
    ProgramState state;
    state.start_mode = con.mode();
    // Whatever the screens before left, the credits start from a clean screen.
    con.set_window(10, 10, 20, 20);
    con.set_background(4);
    con.clear_window();
    // No key: the credits return at once and stay on screen.
    run_screen(ScreenEnd::returned, [&] { show_exit_screen(con, state); });

    const Screen& s = con.screen();
    const std::vector<std::string> expected = {
        " ",
        "               -----+---+--+-+| S U D B I N K A |+-+--+---+-----",
        "               -----+---+--+-+| Version: 1.1 b  |+-+--+---+-----",
        "                                ~~~~~~~~~~~~~~ ",
        "               ----+--+-+| BY: GrUmBaLo    (C) 1997. |+-+--+----",
        "",
    };
    for (int y = 1; y <= 25; ++y) {
        SCOPED_TRACE(y);
        std::string line = y <= 6 ? expected[y - 1] : "";
        line.resize(80, ' ');
        EXPECT_EQ(row_text(s, y), line);
    }

    // The name blinks light blue and the handle is white; all else keeps the
    // terminal's own colours.
    for (int x = 33; x <= 47; ++x) {
        EXPECT_EQ(s.cell(x, 2).attr.fg, 9) << x;
        EXPECT_TRUE(s.cell(x, 2).attr.blink) << x;
        EXPECT_FALSE(s.cell(x, 2).attr.own_fg) << x;
        EXPECT_TRUE(s.cell(x, 2).attr.own_bg) << x;
    }
    for (int x = 32; x <= 39; ++x) {
        EXPECT_EQ(s.cell(x, 5).attr.fg, 15) << x;
        EXPECT_FALSE(s.cell(x, 5).attr.blink) << x;
    }
    EXPECT_EQ(s.cell(31, 5).attr, s.start_attribute());
    EXPECT_EQ(s.cell(32, 2).attr, s.start_attribute());
    EXPECT_EQ(s.cell(15, 15).attr, s.start_attribute());
    EXPECT_EQ(s.cursor_x(), 1);
    EXPECT_EQ(s.cursor_y(), 6);
}
