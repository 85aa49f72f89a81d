// What a screen reader's device is given below the screens: the point of
// focus at every key wait (the highlighted item of each menu, a field's
// label and then its insertion point, the first letter of a page and of the
// first prophecy), and decorations that are presented only as they end, on
// a device that asks for it and on no other.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/panel.h"
#include "info/pagers.h"
#include "pc/keys.h"
#include "readings/readings.h"
#include "screen_end.h"
#include "screens/details.h"
#include "screens/main_menu.h"
#include "screens/speed_menu.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

using namespace keys;
using Focus = std::optional<ScreenPoint>;

struct FocusCase {
    const char* name;
    std::function<void(Console&, ProgramState&)> screen;
    std::vector<Key> keys;
    std::vector<Focus> expected;  // at each key wait, in order
};

std::string shown(const std::vector<Focus>& points) {
    std::string out;
    for (const Focus& p : points)
        out += p ? "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ") " : "none ";
    return out;
}

// Counts what the screens write, as a device with an output speed paces it.
class CountingDevice : public ScriptedDevice {
  public:
    std::size_t written = 0;
    void wrote(std::size_t characters) override { written += characters; }
};

bool same_cells(const Screen& a, const Screen& b) {
    for (int y = 1; y <= Screen::rows; ++y)
        for (int x = 1; x <= Screen::columns; ++x)
            if (!(a.cell(x, y) == b.cell(x, y))) return false;
    return true;
}

}  // namespace

TEST(ScreenReader, EveryKeyWaitHasItsPointOfFocus) {
    const std::vector<FocusCase> cases = {
        {"speed menu: each item's first letter as Up and Down move",
         choose_speed,
         {down, down, up, enter},
         {ScreenPoint{15, 15}, ScreenPoint{15, 16}, ScreenPoint{15, 17}, ScreenPoint{15, 16}}},
        {"main menu, the ends included",
         main_menu,
         {up, down, down, down, down, up, enter},
         {ScreenPoint{22, 12}, ScreenPoint{22, 12}, ScreenPoint{22, 15}, ScreenPoint{22, 18},
          ScreenPoint{22, 21}, ScreenPoint{22, 21}, ScreenPoint{22, 18}}},
        {"form: each label as it comes, then the insertion point; the type menu",
         enter_details,
         {ch('A'), ch('b'), enter, ch('7'), enter, ch('x'), enter, down, enter},
         {ScreenPoint{26, 14}, std::nullopt, std::nullopt, ScreenPoint{26, 16}, std::nullopt,
          ScreenPoint{26, 18}, std::nullopt, ScreenPoint{37, 15}, ScreenPoint{37, 17}}},
        {"pager: the title with its first page, drawn again, then the closing page's first letter",
         [](Console& con, ProgramState& state) { show_history(con, state); },
         {ch('x'), enter, ch('y')},
         {ScreenPoint{28, 7}, ScreenPoint{28, 7}, ScreenPoint{15, 11}}},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice dev;
        for (Key k : c.keys)
            dev.key(k);
        Console con(dev, dev.random);
        ProgramState state;
        run_screen(ScreenEnd::returned, [&] { c.screen(con, state); });
        EXPECT_EQ(shown(dev.focus_at_keys()), shown(c.expected));
        // The focus moves no cursor: what the screens draw keeps its place.
        EXPECT_FALSE(con.screen().focus()) << "a key read leaves no focus behind";
    }
}

TEST(ScreenReader, TheFirstProphecyKeepsTheFocusWhileTheStreamRuns) {
    ScriptedDevice dev;
    dev.set_decorations_at_once(true);
    // A stray key during the stream, then Esc later on.
    dev.key(ch('q'), 200).key(esc, 400);
    Console con(dev, dev.random);
    ProgramState state;
    state.name = "Ana";
    run_screen(ScreenEnd::returned, [&] { love_reading(con, state); });
    // Both keys, the stray one too, were read with the focus on the first
    // letter of the green bar.
    EXPECT_EQ(shown(dev.focus_at_keys()), shown({ScreenPoint{12, 10}, ScreenPoint{12, 10}}));
    EXPECT_NE(con.screen().cell(12, 10).ch, ' ');
    EXPECT_EQ(con.screen().cell(12, 10).attr.bg, colour::green);
}

TEST(ScreenReader, DecorationsArePresentedAtOnceOnlyWhereTheDeviceAsks) {
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "at once" : "as usual");
        ScriptedDevice dev;
        dev.set_decorations_at_once(at_once);
        Console con(dev, dev.random);
        grow_panel(con, 10, 5, 3, 20, colour::blue, 7);
        EXPECT_EQ(dev.presents(), at_once ? 1u : 20u);
        EXPECT_EQ(dev.clock_ms(), at_once ? 0u : 140u);
        EXPECT_EQ(con.screen().cell(30, 8).attr.bg, colour::blue);
        EXPECT_EQ(con.screen().cell(31, 8).attr.bg, 0u);
    }
}

TEST(ScreenReader, AWholeRunShowsTheSameScreensAtEveryKeyWait) {
    // Intro, speed menu, main menu, the form, a love reading with one
    // prophecy of the stream, the history pages, the credits.
    const std::vector<Key> script = {ch(' '), enter, enter,   ch('A'), ch('n'), ch('a'), enter,
                                     ch('7'), enter, ch('x'), enter,   enter,   esc,     down,
                                     enter,   enter, ch(' '), down,    down,    down,    enter};
    CountingDevice plain;
    CountingDevice at_once;
    at_once.set_decorations_at_once(true);
    std::vector<Screen> final_screens;
    for (CountingDevice* dev : {&plain, &at_once}) {
        dev->keep_screens();
        for (Key k : script)
            dev->key(k);
        Console con(*dev, dev->random);
        ProgramState state;
        run_whole_program(ScreenEnd::returned, con, state);
        EXPECT_EQ(dev->keys_left(), 0u);
        final_screens.push_back(con.screen());
    }
    ASSERT_EQ(plain.screens_at_keys().size(), at_once.screens_at_keys().size());
    for (std::size_t i = 0; i < plain.screens_at_keys().size(); ++i) {
        SCOPED_TRACE("key wait " + std::to_string(i + 1));
        EXPECT_TRUE(same_cells(plain.screens_at_keys()[i], at_once.screens_at_keys()[i]));
    }
    EXPECT_TRUE(same_cells(final_screens[0], final_screens[1]));
    EXPECT_EQ(shown(plain.focus_at_keys()), shown(at_once.focus_at_keys()));
    // Only the intro's closing wait and the stream's pause take time: no
    // step of a decoration is paced or presented.
    EXPECT_EQ(at_once.clock_ms(), 500u + 50u);
    EXPECT_LT(at_once.presents() * 20, plain.presents());
    // Nor is the calculation effect's flood paced as it is written.
    EXPECT_GE(plain.written - at_once.written, 50'000u);
}
