// The intro: the fifty colour bands and their pauses, the final screen with
// the name in its box, the one key it reads, and the start of the program
// through the intro and the speed menu.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "pc/screen.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/intro.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

using Rows = std::vector<std::string>;

// Keeps what the intro did in order: every pause with its length and every
// line end, and the screen's backgrounds after each 25th line end, which is
// where a band ends.
class IntroWatcher : public ScriptedDevice {
  public:
    struct Band {
        std::vector<Attribute> cells;  // row by row
    };

    std::vector<unsigned> pauses;
    std::string events;  // 'p' a pause, 'l' a line end, 't' other text
    std::vector<Band> bands;

    void pause(unsigned ms) override {
        pauses.push_back(ms);
        events += 'p';
        ScriptedDevice::pause(ms);
    }

    // A line end tells the device of two characters; the only texts of two
    // characters come after the bands, as do all texts that are not empty.
    void wrote(std::size_t characters) override {
        if (characters == 0) return;
        const bool line_end = characters == 2 && bands.size() < 50;
        events += line_end ? 'l' : 't';
        if (line_end && ++line_ends_ % 25 == 0) {
            Band b;
            for (int y = 1; y <= Screen::rows; ++y) {
                for (int x = 1; x <= Screen::columns; ++x)
                    b.cells.push_back(screen().cell(x, y).attr);
            }
            bands.push_back(b);
        }
    }

  private:
    int line_ends_ = 0;
};

// The console as start-up leaves it for the intro: the whole screen cleared
// in the start attribute, cursor at (1, 1).
struct Fixture {
    IntroWatcher dev;
    Console con{dev, dev.random};
    ProgramState state;

    Fixture() {
        con.init_console();
        con.clear_window();
    }
    void run(ExpectedEnd end) {
        run_screen(end, [&] { show_intro(con, state); });
    }
    const Screen& screen() const { return con.screen(); }
};

const Rows final_screen = {
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                      ==============================                            ",
    "                      |                            |                            ",
    "                      | S U D B I N K A  V 1.1b    |                            ",
    "                      |                            |                            ",
    "                      | By: GrUmBaLo      (C) 1997.|                            ",
    "                      ==============================                            ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                   Pritisnite bilo koju tipku za nastavak!                      ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
};

// Band pauses: 25 of 9 ms, 25 of 8 ms, ... 25 of 1 ms, then 41 more bands of
// 25 ms each; and the 500 ms before the texts.
constexpr std::uint64_t band_ms = 25u * (9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1) + 25u * 41u;
constexpr std::uint64_t intro_ms = band_ms + 500u;

}  // namespace

TEST(Intro, FinalScreenWaitsForAKey) {
    Fixture f;
    f.run(ScreenEnd::waiting);

    const Screen& s = f.screen();
    EXPECT_EQ(screen_rows(s), final_screen);
    for (int y = 1; y <= Screen::rows; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(bg_map(s, y), std::string(80, '1'));
    }
    // The name blinks in light green, its blanks included; box and texts
    // are white and steady.
    EXPECT_EQ(fg_map(s, 10, 25, 40), std::string(16, 'a'));
    EXPECT_EQ(blink_map(s, 10), std::string(24, '.') + std::string(16, 'b') + std::string(40, '.'));
    EXPECT_EQ(fg_map(s, 10, 42, 47), "ffffff");
    for (int y : {8, 13})
        EXPECT_EQ(fg_map(s, y, 23, 52), std::string(30, 'f'));
    for (int y = 9; y <= 12; ++y)
        EXPECT_EQ(fg_map(s, y, 23, 23) + fg_map(s, y, 52, 52), "ff");
    EXPECT_EQ(fg_map(s, 12, 25, 36), std::string(12, 'f'));
    EXPECT_EQ(fg_map(s, 12, 43, 51), std::string(9, 'f'));
    EXPECT_EQ(fg_map(s, 20, 20, 58), std::string(39, 'f'));
    EXPECT_EQ(blink_map(s, 20), std::string(80, '.'));

    // Waiting blue on blue in the bottom-right cell, with the whole screen
    // as the window.
    EXPECT_EQ(s.cursor_x(), 80);
    EXPECT_EQ(s.cursor_y(), 25);
    EXPECT_EQ(s.attribute().fg, 1);
    EXPECT_EQ(s.attribute().bg, 1);
    EXPECT_FALSE(s.attribute().blink);
    EXPECT_EQ(s.window(), (Window{1, 1, 80, 25}));

    EXPECT_EQ(f.dev.clock_ms(), intro_ms);
    EXPECT_EQ(f.state.step_delay, 0);
}

TEST(Intro, BandPausesComeBeforeEachLineEnd) {
    Fixture f;
    f.dev.key(keys::enter);
    f.run(ScreenEnd::returned);

    std::vector<unsigned> expected;
    for (int band = 1; band <= 50; ++band) {
        const unsigned d = band <= 9 ? 10u - band : 1u;
        expected.insert(expected.end(), 25, d);
    }
    expected.push_back(500);
    EXPECT_EQ(f.dev.pauses, expected);

    std::string bands;
    for (int i = 0; i < 50 * 25; ++i)
        bands += "pl";
    EXPECT_EQ(f.dev.events.substr(0, bands.size()), bands);
    // After the bands: eight letters, the 68 characters of the box, the
    // pause, then the four texts.
    EXPECT_EQ(f.dev.events.substr(bands.size()), std::string(8 + 68, 't') + "p" + "tttt");
}

TEST(Intro, BandColours) {
    Fixture f;
    f.dev.key(keys::enter);
    f.run(ScreenEnd::returned);
    ASSERT_EQ(f.dev.bands.size(), 50u);

    // The first band has only scrolled in its bottom row; the rest of the
    // screen is still in the start attribute.
    const std::vector<Attribute>& first = f.dev.bands[0].cells;
    for (int y = 1; y <= Screen::rows; ++y) {
        for (int x = 1; x <= Screen::columns; ++x) {
            const Attribute& a = first[(y - 1) * Screen::columns + (x - 1)];
            if (y == Screen::rows) {
                ASSERT_EQ(a.bg, 1) << x << "," << y;
                ASSERT_FALSE(a.own_bg) << x << "," << y;
            } else {
                ASSERT_TRUE(a.own_bg) << x << "," << y;
            }
        }
    }
    // From the second band on each band covers the whole screen in its
    // colour, band mod 8: blue, green, cyan, red, magenta, brown, light grey,
    // black and again, the fiftieth green.
    for (int band = 2; band <= 50; ++band) {
        SCOPED_TRACE("band " + std::to_string(band));
        for (const Attribute& a : f.dev.bands[band - 1].cells) {
            ASSERT_EQ(a.bg, band % 8);
            ASSERT_FALSE(a.own_bg);
        }
    }
    EXPECT_EQ(f.dev.bands[49].cells.front().bg, 2);
}

TEST(Intro, NameAndBoxArePacedByStepDelay) {
    Fixture f;
    f.state.step_delay = 4;
    f.dev.key(keys::enter);
    f.run(ScreenEnd::returned);
    // Seven letters (none after the last), 30 + 30 + 4 + 4 box characters.
    const std::vector<unsigned> tail(f.dev.pauses.begin() + 50 * 25, f.dev.pauses.end());
    std::vector<unsigned> expected(7 + 68, 4);
    expected.push_back(500);
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(f.dev.clock_ms(), intro_ms + 75u * 4u);
    EXPECT_EQ(screen_rows(f.screen()), final_screen);
}

TEST(Intro, KeyWithoutACharacterLeavesItsScanCode) {
    Fixture f;
    f.dev.key(keys::down);
    f.run(ScreenEnd::returned);
    EXPECT_EQ(f.dev.keys_left(), 0u);
    EXPECT_EQ(f.con.get_key(), 80);
}

TEST(StartUp, IntroThenSpeedMenu) {
    ScriptedDevice dev;
    dev.keys({keys::ch('x'), keys::down, keys::down});
    Console con(dev, dev.random);
    ProgramState state;
    run_whole_program(ScreenEnd::waiting, con, state);
    EXPECT_EQ(dev.clock_ms(), intro_ms);

    // The speed menu waits over the intro's screen, its title and hint in
    // the intro's blue, item 3 highlighted.
    const Screen& s = con.screen();
    EXPECT_EQ(row_text(s, 10, 23, 52), "| S U D B I N K A  V 1.1b    |");
    EXPECT_EQ(row_text(s, 14, 13, 66), "        Odaberite brzinu vaseg kompjutera:            ");
    EXPECT_EQ(fg_map(s, 14, 21, 54), std::string(34, '1'));
    EXPECT_EQ(fg_map(s, 21, 15, 64), std::string(50, '1'));
    EXPECT_EQ(bg_map(s, 17, 15, 16), "77");
    EXPECT_EQ(row_text(s, 12, 23, 52), "| By: GrUmBaLo      (C) 1997.|");
}

TEST(StartUp, AltRAtAPagersClosingPageLeadsToTheSpeedMenu) {
    ScriptedDevice dev;
    dev.keys({keys::enter,                 // intro
              keys::enter,                 // speed menu
              keys::down, keys::enter,     // main menu: history
              keys::enter, keys::alt_r});  // pager, closing page
    Console con(dev, dev.random);
    ProgramState state;
    run_whole_program(ScreenEnd::waiting, con, state);
    EXPECT_EQ(state.choice, "RateChg");
    // The speed menu waits, drawn over the main menu with its title in white.
    EXPECT_EQ(row_text(con.screen(), 14, 13, 66),
              "        Odaberite brzinu vaseg kompjutera:            ");
    EXPECT_EQ(fg_map(con.screen(), 14, 21, 54), std::string(34, 'f'));
    EXPECT_EQ(row_text(con.screen(), 2, 1, 12), "       **** ");
}
