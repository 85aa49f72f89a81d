// The details form and the reading-type menu: the form's layout, what each
// one-row bar keeps visible, the menu's single-code keys, the two flags it
// records, and Esc cancelling the reading in the main loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/details.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

// n must not be negative: the cast would turn it into a huge length.
std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// A fresh console and state for the form and its menu.
struct Details {
    ScriptedDevice dev;
    Console con{dev, dev.random};
    ProgramState state;

    Details() { con.init_console(); }
    const Screen& screen() const { return con.screen(); }

    // enter_details goes through the form and then the menu. How far a test gets depends on its
    // script: two lines stop in the third entry, three lines open the menu, and a key that ends
    // the menu makes it return.
    void run(ExpectedEnd end) {
        run_screen(end, [&] { enter_details(con, state); });
    }
};

}  // namespace

// Stopping in the third entry also shows that each value is stored when its own line is entered,
// not when the whole form is done.
TEST(DetailsForm, LayoutWithTwoEntriesTyped) {
    Details d;
    d.dev.line("Brenka").line("7");
    d.run(ScreenEnd::waiting);  // in the day's entry
    const Screen& s = d.screen();

    const std::vector<std::string> form = {
        "                                 ", "   Unesite slijedece podatke:    ",
        "                                 ", "  Neko Ime: Brenka               ",
        "                                 ", "  Neki broj:7                    ",
        "                                 ", "  Neki Dan:                      ",
        "                                 ", "                                 ",
    };
    EXPECT_EQ(screen_rows(s, 24, 11, 56, 20), form);

    const std::string grey = repeat('7', 33);
    const std::string green = "7" + repeat('2', 31) + "7";
    // One border column, 11 of label, 14 of entry bar, 6 of filling and one border make the form's
    // 33 columns. Counted from column 24, the grey bar covers 36 to 49, the same columns as the
    // window checked below.
    const std::string bar = "7" + repeat('2', 11) + repeat('7', 14) + repeat('2', 6) + "7";
    const std::vector<std::string> backgrounds = {
        grey, green, green, bar, green, bar, green, bar, green, grey,
    };
    std::vector<std::string> fg, bg, blink;
    for (int y = 11; y <= 20; ++y) {
        fg.push_back(fg_map(s, y, 24, 56));
        bg.push_back(bg_map(s, y, 24, 56));
        blink.push_back(blink_map(s, y, 24, 56));
    }
    EXPECT_EQ(bg, backgrounds);
    EXPECT_EQ(fg, std::vector<std::string>(10, repeat('f', 33)));
    EXPECT_EQ(blink, std::vector<std::string>(10, repeat('.', 33)));

    // The window left active is the third bar itself, one row high, with the cursor at its start,
    // so typing cannot reach the rest of the form.
    EXPECT_EQ(s.window(), (Window{36, 18, 49, 18}));
    EXPECT_EQ(s.cursor_x(), 36);
    EXPECT_EQ(s.cursor_y(), 18);
    EXPECT_EQ(d.state.name, "Brenka");
    EXPECT_EQ(d.state.number, "7");
}

TEST(DetailsForm, BarKeepsWhatTheLastScrollLeft) {
    struct Case {
        const char* name;
        std::string entry;
        std::string visible;  // the bar's 14 columns after the value is written again
    };
    // The bar is a window of one row and 14 columns, which scrolls blank each time it fills. What
    // stays visible is the length's remainder by 14: 20 characters leave 6, 40 leave 12, and 28 or
    // 126 leave none. Entries are cut to 126 before they are written.
    const std::vector<Case> cases = {
        {"empty", "", repeat(' ', 14)},
        {"13 characters", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM "},
        {"14 characters scroll the bar blank", "ABCDEFGHIJKLMN", repeat(' ', 14)},
        {"20 characters keep their last 6", "ABCDEFGHIJKLMNOPQRST", "OPQRST" + repeat(' ', 8)},
        {"28 characters scroll it blank twice", repeat('x', 27) + "y", repeat(' ', 14)},
        {"126 characters keep their last 0", repeat('z', 126), repeat(' ', 14)},
        {"129 characters are stored as 126", repeat('a', 120) + "bcdefghij", repeat(' ', 14)},
        {"40 characters keep their last 12", repeat('q', 28) + "0123456789ab", "0123456789ab  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Details d;
        // The same entry goes into the first two fields, so the bars in rows 14 and 16 must look
        // alike.
        d.dev.line(c.entry).line(c.entry);
        d.run(ScreenEnd::waiting);  // in the day's entry
        for (int row : {14, 16}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(row_text(d.screen(), row, 36, 49), c.visible);
            EXPECT_EQ(bg_map(d.screen(), row, 36, 49), repeat('7', 14));
            EXPECT_EQ(fg_map(d.screen(), row, 36, 49), repeat('f', 14));
        }
        // The state keeps the whole accepted entry even when the bar shows little or nothing of
        // it. For shorter entries substr simply returns all of the text.
        const std::string stored = c.entry.substr(0, Console::line_limit);
        EXPECT_EQ(d.state.name, stored);
        EXPECT_EQ(d.state.number, stored);
    }
}

TEST(DetailsForm, HiddenProphecyNameIsMatchedExactly) {
    struct Case {
        const char* name;
        std::string entry;
        bool before;  // name_matches when the form opens
        bool after;
    };
    // Just two spellings match, and blanks are neither trimmed nor ignored. The last row starts
    // with the flag set and types a different name: the form may set the flag but does not reset
    // it.
    const std::vector<Case> cases = {
        {"as written", "Brenka", false, true},
        {"in capitals", "BRENKA", false, true},
        {"lower case", "brenka", false, false},
        {"mixed case", "BRenka", false, false},
        {"trailing blank", "Brenka ", false, false},
        {"leading blank", " Brenka", false, false},
        {"shorter", "Brenk", false, false},
        {"another name never clears it", "Ana", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Details d;
        // Three lines fill the form, and the single Enter takes the menu's first item so that the
        // call returns.
        d.dev.line(c.entry).line("3").line("pon").key(keys::enter);
        d.state.name_matches = c.before;
        d.run(ScreenEnd::returned);
        EXPECT_EQ(d.state.name, c.entry);
        EXPECT_EQ(d.state.name_matches, c.after);
        EXPECT_EQ(d.dev.keys_left(), 0u);
    }
}

TEST(ReadingTypeMenu, LayoutOverTheForm) {
    Details d;
    d.dev.line("Brenka").line("7").line("pon");
    d.run(ScreenEnd::waiting);  // in the menu
    const Screen& s = d.screen();

    // Columns 24 to 66: the form's left part stays visible beside the menu.
    const std::vector<std::string> rows = {
        "                                           ",
        "   Unesite slijedece podatke:              ",
        "               Odaberite tip sudbinke:     ",
        "  Neko Ime                                 ",
        "             Ljubavna Sudbinka             ",
        "  Neki bro                                 ",
        "             Skolska Sudbinka              ",
        "  Neki Dan                                 ",
        "             Prijateljska Sudbinka         ",
        "                                           ",
        "               ↓↑-Koristite strelice       ",
    };
    // The menu starts at column 34, so the first ten digits of the middle rows belong to the form.
    // In the first two rows the form is seen at its full 33 columns, followed by ten untouched
    // black cells. The selected item has the grey run of 17 cells in the fifth row, as long as its
    // text.
    const std::vector<std::string> backgrounds = {
        "7777777777777777777777777777777770000000000",
        "7222222222222222222222222222222270000000000",
        "7222222222777777777777777777777777777777777",
        "7222222222744444444444444444444444444444447",
        "7222222222744777777777777777774444444444447",
        "7222222222744444444444444444444444444444447",
        "7222222222744444444444444444444444444444447",
        "7222222222744444444444444444444444444444447",
        "7222222222744444444444444444444444444444447",
        "7777777777744444444444444444444444444444447",
        "0000000000777777777777777777777777777777777",
    };
    std::vector<std::string> bg;
    for (int y = 11; y <= 21; ++y)
        bg.push_back(bg_map(s, y, 24, 66));
    EXPECT_EQ(screen_rows(s, 24, 11, 66, 21), rows);
    EXPECT_EQ(bg, backgrounds);
    // Row 13 and column 34 are the menu's own top left corner; the form's cells are left out here.
    for (int y = 13; y <= 21; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(fg_map(s, y, 34, 66), repeat('f', 33));
        EXPECT_EQ(blink_map(s, y, 34, 66), repeat('.', 33));
    }
    // The choice is stored as soon as an item is highlighted, before Enter.
    EXPECT_EQ(d.state.choice, "Ljubavna");
}

// An arrow arrives as 0 and then its scan code, and the menu acts on each code by itself. The up
// arrow's 72 is also the letter 'H' and the down arrow's 80 is 'P', so the capital letters move
// the highlight as well. F6 has scan code 64, the code of '@'.
TEST(ReadingTypeMenu, SingleCodeKeys) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* choice;
        bool cancelled;
        bool at_pressed;
        // Not zero only in rows with a key after the one that ends the menu; that key must remain
        // unread.
        std::size_t keys_left = 0;
    };
    using namespace keys;
    const Key at = ch('@'), P = ch('P'), H = ch('H');
    // The highlight stops at both ends instead of wrapping: four moves down from the first of the
    // three items end on the third. Down, down, up goes to the second, the third and back to the
    // second.
    const std::vector<Case> cases = {
        {"Enter at once", {enter}, "Ljubavna", false, false},
        {"Down arrow", {down, enter}, "Skolska", false, false},
        {"Down then Up", {down, down, up, enter}, "Skolska", false, false},
        {"plain P moves down", {P, enter}, "Skolska", false, false},
        {"plain H moves up", {P, P, H, enter}, "Skolska", false, false},
        {"clamped at the top", {up, up, H, enter}, "Ljubavna", false, false},
        {"clamped at the bottom", {down, down, down, P, enter}, "Prijateljska", false, false},
        {"lower-case p and h do nothing", {ch('p'), ch('h'), enter}, "Ljubavna", false, false},
        {"other keys do nothing", {left, right, ch('x'), ch('2'), enter}, "Ljubavna", false, false},
        {"'@' sets the flag, the menu goes on", {at, at, down, at, enter}, "Skolska", false, true},
        {"F6 acts like '@'", {f6, enter}, "Ljubavna", false, true},
        {"Esc cancels on the highlighted type", {down, down, esc}, "Prijateljska", true, false},
        {"Esc ends the menu at once", {at, esc, enter}, "Ljubavna", true, true, 1},
        {"Enter ends the menu at once", {enter, down}, "Ljubavna", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Details d;
        d.dev.line("Ana").line("3").line("pon");
        for (Key k : c.keys)
            d.dev.key(k);
        // Esc returns to the caller just as Enter does; only `cancelled` tells the two apart, and
        // the choice keeps the item that was highlighted.
        d.run(ScreenEnd::returned);
        EXPECT_EQ(d.state.choice, c.choice);
        EXPECT_EQ(d.state.cancelled, c.cancelled);
        EXPECT_EQ(d.state.at_pressed, c.at_pressed);
        EXPECT_EQ(d.dev.keys_left(), c.keys_left);
    }
}

TEST(ReadingTypeMenu, HighlightFollowsTheSelection) {
    Details d;
    d.dev.line("Ana").line("3").line("pon").key(keys::down).key(keys::down);
    d.run(ScreenEnd::waiting);
    const Screen& s = d.screen();
    // Only the selected item's own characters are light grey.
    EXPECT_EQ(bg_map(s, 15, 35, 65), repeat('4', 31));
    EXPECT_EQ(bg_map(s, 17, 35, 65), repeat('4', 31));
    // Two red cells, 21 grey ones for the item's text and 8 red ones make the 31 columns inside
    // the border. The rows of the two items passed on the way must be fully red again.
    EXPECT_EQ(bg_map(s, 19, 35, 65), "44" + repeat('7', 21) + repeat('4', 8));
    EXPECT_EQ(d.state.choice, "Prijateljska");
}

TEST(ReadingTypeMenu, CancelledIsClearedOnlyWhenTheMenuOpens) {
    {
        SCOPED_TRACE("the form alone leaves it set");
        Details d;
        d.state.cancelled = true;
        // Two lines leave the form waiting for its third, so the menu has not opened yet.
        d.dev.line("Ana").line("3");
        d.run(ScreenEnd::waiting);
        EXPECT_TRUE(d.state.cancelled);
    }
    {
        SCOPED_TRACE("the menu clears it");
        Details d;
        d.state.cancelled = true;
        // The third line opens the menu, which clears the flag before it has read a key of its
        // own.
        d.dev.line("Ana").line("3").line("pon");
        d.run(ScreenEnd::waiting);
        EXPECT_FALSE(d.state.cancelled);
    }
}

namespace {

// Keeps the result bar of a reading each time its stream looks for a key.
class BarWatcher : public ScriptedDevice {
  public:
    std::vector<std::string> bars;

    // The row is copied before the base class is asked, because that call throws once the script
    // is empty and the look would go unrecorded.
    bool key_ready() override {
        // Columns 12 to 70 are 59 cells, the width used in the comparisons below.
        bars.push_back(row_text(screen(), 10, 12, 70));
        return ScriptedDevice::key_ready();
    }
};

}  // namespace

// Runs the whole program to show what the caller does with the flag: after Esc it goes back to the
// main menu without starting a reading.
TEST(ReadingTypeMenu, EscSkipsTheReadingAndLeavesCancelledSet) {
    ScriptedDevice dev;
    dev.keys({keys::ch(' '), keys::enter});  // any key for the intro, the first speed
    dev.key(keys::enter);                    // "START SUDBINKE"
    dev.line("Ana").line("3").line("pon").key(keys::esc);
    Console con(dev, dev.random);
    ProgramState state;
    // The next main menu waits for a key the script no longer has.
    run_whole_program(ScreenEnd::waiting, con, state);

    EXPECT_TRUE(state.cancelled);
    EXPECT_EQ(state.name, "Ana");
    // No reading ran: its calculation alone would have drawn random numbers.
    EXPECT_EQ(dev.random_draws(), 0u);
    // The fresh main menu is on screen and has stored its first item.
    EXPECT_EQ(row_text(con.screen(), 10, 31, 41), "GLAVNI MENI");
    // The reading type chosen before Esc is gone, because both menus store their highlighted item
    // in the same field.
    EXPECT_EQ(state.choice, "Start");
}

// Two readings in one run, with the same name but '@' pressed only in the first. The hidden
// prophecy needs both, so if the flag lasted into the second pass, the second bar would show it
// again.
TEST(ReadingTypeMenu, FlagsActOnlyOnTheReadingOfTheirPass) {
    BarWatcher dev;
    dev.keys({keys::ch(' '), keys::enter});  // any key for the intro, the first speed
    // First pass: the hidden name with '@'; second pass: the same name alone.
    dev.key(keys::enter).line("Brenka").line("3").line("pon");
    // Enter takes the reading type, and the Esc after it is left for the stream, which it stops.
    dev.key(keys::ch('@')).key(keys::enter).key(keys::esc);
    dev.key(keys::enter).line("Brenka").line("3").line("pon");
    dev.key(keys::enter).key(keys::esc);
    Console con(dev, dev.random);
    ProgramState state;
    run_whole_program(ScreenEnd::waiting, con, state);

    // Each stream met its Esc at its first look for a key.
    ASSERT_EQ(dev.bars.size(), 2u);
    const std::string hidden = "Brenka ce prohodati s tobom 01.01.2000 !!!";
    // The text has 42 characters, so 17 blanks fill the bar. The cast is there because repeat
    // takes an int.
    EXPECT_EQ(dev.bars[0], hidden + repeat(' ', 59 - static_cast<int>(hidden.size())));
    EXPECT_EQ(dev.bars[1].find("prohodati"), std::string::npos);
    // Without this, a blank second bar would also pass the check above it.
    EXPECT_NE(dev.bars[1], repeat(' ', 59));  // an ordinary prophecy from the table
}
