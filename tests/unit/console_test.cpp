// The console's DOS text rules: wrapping, scrolling, control codes, window
// validity, line editing and the pending scan code of keys without a
// character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "screen_text.h"
#include "scripted_device.h"

namespace {

// `dev` must stay declared before `con`: members are built in that order, and con's initialiser
// uses both the device and its random source.
struct Fixture {
    ScriptedDevice dev;
    Console con{dev, dev.random};
    Fixture() { con.init_console(); }
    const Screen& screen() const { return con.screen(); }
};

// Counted from 1 on the whole screen, not within the window, unlike the arguments of move_cursor.
struct Cursor {
    int x, y;
    bool operator==(const Cursor&) const = default;
};
// Found by gtest through the argument's namespace, so a failure prints (7, 7) rather than raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Cursor& c) {
    return out << "(" << c.x << ", " << c.y << ")";
}
Cursor cursor_of(const Screen& s) {
    return {s.cursor_x(), s.cursor_y()};
}

}  // namespace

// Each row writes one text into a fresh console's window and compares that window's cells and the
// cursor.
TEST(ConsoleWrite, WrapScrollAndControlCodes) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;  // window
        std::string text;
        std::vector<std::string> rows;  // the window's rows afterwards
        Cursor cursor;                  // screen position afterwards
    };
    // Wrapping and scrolling happen as a row fills, not when the next character comes. In the
    // window of three columns and two rows, "abc" fills the first row and "def" the second; the
    // window scrolls at once, leaving "def" above a blank row with the cursor at (3, 3). In the
    // one-row window of four columns "abcd" is scrolled away before "ef" is written.
    const std::vector<Case> cases = {
        {"plain text stays on its row", 3, 2, 7, 4, "abc", {"abc  ", "     ", "     "}, {6, 2}},
        {"filling the last column moves to the next row at once",
         3,
         2,
         7,
         4,
         "abcde",
         {"abcde", "     ", "     "},
         {3, 3}},
        {"text runs on into the next row",
         3,
         2,
         7,
         4,
         "abcdefg",
         {"abcde", "fg   ", "     "},
         {5, 3}},
        {"filling the last row scrolls at once", 3, 2, 5, 3, "abcdef", {"def", "   "}, {3, 3}},
        {"a one-row window blanks itself when it fills", 1, 1, 4, 1, "abcd", {"    "}, {1, 1}},
        {"a one-row window keeps the remainder of a longer text",
         1,
         1,
         4,
         1,
         "abcdef",
         {"ef  "},
         {3, 1}},
        {"line feed keeps the column", 1, 1, 4, 3, "ab\ncd", {"ab  ", "  cd", "    "}, {1, 3}},
        {"carriage return goes to the window's first column",
         2,
         1,
         5,
         2,
         "abc\rX",
         {"Xbc ", "    "},
         {3, 1}},
        {"backspace moves back one column", 1, 1, 4, 2, "abc\bX", {"abX ", "    "}, {4, 1}},
        {"backspace stops at the left edge", 3, 1, 6, 2, "\b\bX", {"X   ", "    "}, {4, 1}},
        {"line feed from the last row scrolls",
         1,
         1,
         3,
         2,
         "ab\r\ncd\r\nef",
         {"cd ", "ef "},
         {3, 2}},
        {"the bell shows nothing", 1, 1, 4, 1, "a\ab", {"ab  "}, {3, 1}},
        {"arrows and other low codes are glyphs",
         1,
         1,
         6,
         1,
         "\x19\x18\x01\x1b",
         {"↓↑☺←  "},
         {5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Setting a window also puts the cursor in its top left corner, so the text starts there
        // without a move_cursor.
        f.con.set_window(c.x1, c.y1, c.x2, c.y2);
        f.con.write_text(c.text);
        EXPECT_EQ(screen_rows(f.screen(), c.x1, c.y1, c.x2, c.y2), c.rows);
        EXPECT_EQ(cursor_of(f.screen()), c.cursor);
    }
}

// The window covers columns 2 to 4 of rows 2 and 3. Six characters fill both rows and scroll once,
// so "def" ends in row 2 and row 3 comes in blank. In the maps "14441" the outer digits are
// columns 1 and 5, which must keep background 1.
TEST(ConsoleWrite, ScrolledInRowTakesTheCurrentAttributeAndOnlyTheWindowMoves) {
    Fixture f;
    f.con.set_background(1);
    // No smaller window is set yet, so this paints the whole screen with background 1, against
    // which a stray change beside the window would show.
    f.con.clear_window();
    f.con.move_cursor(1, 1);
    f.con.write_text("outside");
    f.con.set_window(2, 2, 4, 3);
    f.con.set_background(4);
    f.con.set_text_colour(14);
    f.con.write_text("abcdef");
    EXPECT_EQ(row_text(f.screen(), 1, 1, 7), "outside");
    EXPECT_EQ(row_text(f.screen(), 2, 1, 5), " def ");
    EXPECT_EQ(row_text(f.screen(), 3, 1, 5), "     ");
    EXPECT_EQ(bg_map(f.screen(), 2, 1, 5), "14441");
    EXPECT_EQ(bg_map(f.screen(), 3, 1, 5), "14441");
    EXPECT_EQ(fg_map(f.screen(), 2, 2, 4), "eee");
}

TEST(ConsoleWrite, BellRingsTheDevice) {
    Fixture f;
    // Two codes in one write must give two bells, not one.
    f.con.write_text("\a\a");
    EXPECT_EQ(f.dev.bells(), 2u);
}

// The limits are tried from both sides: column 80 and row 25 are accepted, 81 and 26 are not, and
// a window of a single cell is valid.
TEST(ConsoleWindow, InvalidWindowsAreIgnored) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"whole screen", 1, 1, 80, 25, true},
        {"one cell", 80, 25, 80, 25, true},
        {"left edge zero", 0, 1, 10, 10, false},
        {"top edge zero", 1, 0, 10, 10, false},
        {"right edge past the screen", 1, 1, 81, 10, false},
        {"bottom edge past the screen", 1, 1, 10, 26, false},
        {"left beyond right", 11, 1, 10, 10, false},
        {"top below bottom", 1, 11, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A known valid window and a cursor off its corner, so that a refused call can be seen to
        // change neither. Position (3, 3) in a window starting at (5, 5) is (7, 7) on the screen,
        // since 5 + 3 - 1 = 7.
        f.con.set_window(5, 5, 20, 10);
        f.con.move_cursor(3, 3);
        f.con.set_window(c.x1, c.y1, c.x2, c.y2);
        const Window expected = c.accepted ? Window{c.x1, c.y1, c.x2, c.y2} : Window{5, 5, 20, 10};
        const Cursor cursor = c.accepted ? Cursor{c.x1, c.y1} : Cursor{7, 7};
        EXPECT_EQ(f.screen().window(), expected);
        EXPECT_EQ(cursor_of(f.screen()), cursor);
    }
}

// The window is 10 columns by 4 rows, so (10, 4) is its last cell: 10 + 10 - 1 = 19 and 5 + 4 - 1
// = 8.
TEST(ConsoleWindow, MoveCursorIsWindowRelativeAndIgnoredOutside) {
    Fixture f;
    f.con.set_window(10, 5, 19, 8);
    f.con.move_cursor(10, 4);
    EXPECT_EQ(cursor_of(f.screen()), (Cursor{19, 8}));
    // Each pair is one step outside a different edge. The cursor must stay where it was, not move
    // to the nearest valid cell.
    for (auto [x, y] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 5}}) {
        f.con.move_cursor(x, y);
        EXPECT_EQ(cursor_of(f.screen()), (Cursor{19, 8})) << x << ',' << y;
    }
}

// A text colour of 25 is 16 + 9: foreground 9 with blinking on. A background keeps only its
// remainder by 8, so 25 gives 1 and 12 gives 4. Setting a background leaves blinking alone, while
// a text colour below 16 turns it off.
TEST(ConsoleColours, TextColourAndBackgroundRules) {
    Fixture f;
    f.con.set_text_colour(25);
    f.con.set_background(25);
    EXPECT_EQ(f.screen().attribute().fg, 9);
    EXPECT_TRUE(f.screen().attribute().blink);
    EXPECT_EQ(f.screen().attribute().bg, 1);
    f.con.set_text_colour(15);
    f.con.set_background(12);
    EXPECT_EQ(f.screen().attribute().fg, 15);
    EXPECT_FALSE(f.screen().attribute().blink);
    EXPECT_EQ(f.screen().attribute().bg, 4);
}

TEST(ConsoleMode, StartAttributeIsTheTerminalsOwnAndRestoreModeReturnsToIt) {
    Fixture f;
    const Attribute start = f.screen().start_attribute();
    EXPECT_TRUE(start.own_fg && start.own_bg);
    EXPECT_FALSE(start.blink);
    f.con.set_window(3, 3, 10, 10);
    f.con.set_background(4);
    // 30 is 16 + 14, so blinking is on as well and the restored attribute has to clear it.
    f.con.set_text_colour(30);
    f.con.clear_window();
    f.con.restore_mode(ConsoleMode::colour);
    EXPECT_EQ(f.screen().window(), (Window{1, 1, 80, 25}));
    EXPECT_EQ(f.screen().attribute(), start);
    // This cell lies inside the window painted with background 4 above, so it shows that restoring
    // the mode also clears the screen's cells.
    EXPECT_EQ(f.screen().cell(5, 5).attr, start);
    EXPECT_EQ(cursor_of(f.screen()), (Cursor{1, 1}));
}

TEST(ConsoleMode, MonochromeDeviceGivesMonochromeMode) {
    // Built by hand because Fixture calls init_console in its constructor, which leaves no moment
    // to make the device monochrome first.
    ScriptedDevice dev;
    dev.set_monochrome(true);
    Console con(dev, dev.random);
    con.init_console();
    EXPECT_EQ(con.mode(), ConsoleMode::mono);
}

// Three scripted keys give five reads: 0 and 72 for the up arrow, 'a' by itself, then 0 and 19 for
// the last key. A caller that sees 0 must read once more, or it will take the scan code for a
// character.
TEST(ConsoleKeys, KeyWithoutCharacterReadsAsZeroThenItsScanCode) {
    Fixture f;
    f.dev.keys({keys::up, keys::ch('a'), keys::alt_r});
    EXPECT_EQ(f.con.get_key(), 0);
    EXPECT_TRUE(f.con.key_waiting());
    EXPECT_EQ(f.con.get_key(), 72);
    EXPECT_EQ(f.con.get_key(), 'a');
    EXPECT_EQ(f.con.get_key(), 0);
    EXPECT_EQ(f.con.get_key(), 19);
    EXPECT_EQ(f.dev.keys_left(), 0u);
}

TEST(ConsoleKeys, KeyWaitingFollowsTheClockAndPausesAddUp) {
    Fixture f;
    // The key is due at 100 ms. After 60 it is not ready, the zero pause adds nothing, and 40 more
    // reach 100 exactly, which already counts as ready. Some key must remain in the script, as
    // polling an empty one ends the run.
    f.dev.key(keys::esc, 100);
    EXPECT_FALSE(f.con.key_waiting());
    f.con.pause_ms(60);
    EXPECT_FALSE(f.con.key_waiting());
    f.con.pause_ms(0);
    f.con.pause_ms(40);
    EXPECT_TRUE(f.con.key_waiting());
    EXPECT_EQ(f.dev.clock_ms(), 100u);
    EXPECT_EQ(f.con.get_key(), 27);
}

// The counts trace the rule: no present after the zero pause, one after the pause of 5 ms, a
// second for the wait in get_key.
TEST(ConsoleKeys, ScreenIsShownBeforeEveryWaitButNotForAZeroPause) {
    Fixture f;
    f.dev.key(keys::enter);
    f.con.pause_ms(0);
    EXPECT_EQ(f.dev.presents(), 0u);
    f.con.pause_ms(5);
    EXPECT_EQ(f.dev.presents(), 1u);
    f.con.get_key();
    EXPECT_EQ(f.dev.presents(), 2u);
}

TEST(ConsoleReadLine, Editing) {
    struct Case {
        const char* name;
        std::vector<Key> typed;  // Enter is added
        std::string entry;
        std::string shown;  // the window row after the entry (10 columns)
    };
    using namespace keys;
    // The letters beyond ASCII are stored as their single code page bytes, 0x82 and 0x81, while
    // `shown` holds their UTF-8 form because row_text converts.
    const std::vector<Case> cases = {
        {"typed text", {ch('a'), ch('b')}, "ab", "ab        "},
        {"backspace deletes one", {ch('a'), ch('b'), backspace, ch('c')}, "ac", "ac        "},
        {"backspace on nothing does nothing", {backspace, ch('x')}, "x", "x         "},
        {"esc clears the entry", {ch('a'), ch('b'), esc, ch('c')}, "c", "c         "},
        {"keys without a character are ignored",
         {ch('a'), up, f6, alt_r, ch('b')},
         "ab",
         "ab        "},
        {"control codes are ignored",
         {ch('a'), Key{9, 0}, Key{3, 0}, Key{19, 0}, ch('b')},
         "ab",
         "ab        "},
        {"code page 437 letters are kept", {Key{130, 0}, Key{129, 0}}, "\x82\x81", "éü        "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Two rows are needed: the line end after Enter goes to the second, where a one-row window
        // would scroll the entry away before it is compared.
        f.con.set_window(1, 1, 10, 2);
        for (Key k : c.typed)
            f.dev.key(k);
        f.dev.key(enter);
        EXPECT_EQ(f.con.read_line(), c.entry);
        EXPECT_EQ(row_text(f.screen(), 1, 1, 10), c.shown);
        EXPECT_EQ(cursor_of(f.screen()), (Cursor{1, 2})) << "Enter ends with a line end";
    }
}

// The four characters past the limit are dropped without ending the entry; Enter still ends it.
TEST(ConsoleReadLine, AcceptsAtMost126Characters) {
    Fixture f;
    f.dev.text(std::string(130, 'x')).key(keys::enter);
    EXPECT_EQ(f.con.read_line().size(), 126u);
}

// Of the nine characters added to 250 only the first five fit, so the tail is "bcdef" and the rest
// is lost without an error. Building a Text from an overlong string cuts it at the same length.
TEST(TextValues, JoiningTruncatesAt255) {
    Text t(std::string(250, 'a'));
    t += "bcdefghij";
    EXPECT_EQ(t.size(), 255u);
    EXPECT_EQ(t.view().substr(250), "bcdef");
    EXPECT_EQ(Text(std::string(300, 'z')).size(), 255u);
    EXPECT_EQ((Text("ab") + Text("cd")), "abcd");
}
