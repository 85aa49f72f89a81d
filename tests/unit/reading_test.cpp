// The reading sequence and the three tables: the calculation effect, the
// result frame, the first prophecy of each table, the hidden prophecy, the
// stream's keys and pace, and what a one-row bar keeps of a long prophecy.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "readings/reading.h"
#include "readings/readings.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/details.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

// The effect takes one random draw and one single-character write for each of its characters. So
// this number is both the write count that ReadingDevice waits for and the place where the
// recorded bounds change from the effect's to the prophecies'.
constexpr std::size_t calculation_length = 50000;

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}
// The default of 59 is the inner width of the bar and the stream box, columns 12 to 70. It counts
// bytes, so a text with a character outside ASCII must be filled by hand, and a text longer than
// the width is cut, not rejected.
std::string padded(std::string s, std::size_t width = 59) {
    s.resize(width, ' ');
    return s;
}

// Forced random values: `calculation` for every character of the effect
// (0 gives a blank), then the given draws.
std::vector<unsigned> after_calculation(std::vector<unsigned> draws, unsigned calculation = 0) {
    // The forced values are used up in drawing order, so the 50,000 for the effect must come
    // first. A shorter lead would let the effect swallow the values meant for the prophecies.
    std::vector<unsigned> all(calculation_length, calculation);
    all.insert(all.end(), draws.begin(), draws.end());
    return all;
}

// Keeps the screen as the calculation effect left it, just before the work
// panel is cleared.
class ReadingDevice : public ScriptedDevice {
  public:
    // Counts writes of exactly one character. The later texts go out in longer writes, so the
    // total still equals calculation_length when the reading is over.
    std::size_t single_writes = 0;
    // Holds a copy, because the live screen is overwritten by the result frame long before the
    // test can look at it. It stays empty if the effect stops short.
    std::optional<Screen> flooded;
    std::uint64_t flooded_at_ms = 0;

    void wrote(std::size_t characters) override {
        // The count goes up only for single-character writes, as && skips the increment for longer
        // ones. Testing for equality takes the copy once, right after the 50,000th character and
        // before the program can clear the panel.
        if (characters == 1 && ++single_writes == calculation_length) {
            flooded = screen();
            flooded_at_ms = clock_ms();
        }
    }
    // Draws after the calculation: the first prophecy's, then the stream's.
    std::vector<unsigned> later_bounds() const {
        // Valid only once the whole effect has run: with fewer than 50,000 recorded bounds the
        // start would lie past the end. A test in which no reading runs must use random_draws()
        // instead.
        const std::vector<unsigned>& bounds = random.bounds;
        return {bounds.begin() + static_cast<std::ptrdiff_t>(calculation_length), bounds.end()};
    }
};

using ReadingFn = std::function<void(Console&, const ProgramState&)>;

// Members are initialised in the order they are declared, so dev has to stand before con, which is
// built from dev and its random source.
struct Reading {
    ReadingDevice dev;
    Console con{dev, dev.random};
    ProgramState state;

    // step_delay keeps its default, with which the panels take no time on the scripted clock. That
    // is why tests that leave it alone can give key times in stream pauses alone, such as 150 ms
    // for three entries.
    Reading() {
        con.init_console();
        state.name = "Ana";
        state.number = "tri";
        state.day = "petak";
    }
    const Screen& screen() const { return con.screen(); }
    std::string bar() const { return row_text(screen(), 10, 12, 70); }
    std::vector<std::string> stream_box() const { return screen_rows(screen(), 12, 16, 70, 20); }
    // Takes away the one draw of the first prophecy. After a hidden prophecy, which draws nothing,
    // the result would be one too low, so the hidden cases compare later_bounds() directly.
    std::size_t stream_entries() const { return dev.later_bounds().size() - 1; }

    void run(ExpectedEnd end, const ReadingFn& reading) {
        run_screen(end, [&] { reading(con, state); });
    }
};

}  // namespace

// Replaces the blanks that the other tests use with visible characters at the end of the flood, so
// that wrapping, scrolling and the panel's edges can be checked to the column.
TEST(Reading, CalculationFloodsOnlyTheRedPanel) {
    Reading r;
    r.state.step_delay = 5;
    // Blanks (code 32) until the last 41 characters, which are "A" to "h"
    // and then code 255; one more draw for the first prophecy.
    std::vector<unsigned> draws(calculation_length - 41, 0);
    std::string last_row;
    // The effect adds 32 to each draw: 33 gives 65, "A", and 72 gives 104, "h". These are 40
    // characters, and the draw after the loop makes the 41st.
    for (unsigned v = 33; v < 73; ++v) {
        draws.push_back(v);
        last_row += static_cast<char>(v + 32);
    }
    // The highest value that the bound of 224 allows: 223 + 32 = 255, the last character code.
    draws.push_back(223);
    draws.push_back(0);
    r.dev.force_random(draws);
    r.dev.key(keys::esc);
    r.run(ScreenEnd::returned, love_reading);

    ASSERT_TRUE(r.dev.flooded.has_value());
    EXPECT_EQ(r.dev.single_writes, calculation_length);
    // Compares the bound of each draw, not its value, so the range is checked although the values
    // are forced.
    const std::vector<unsigned> effect_bounds(r.dev.random.bounds.begin(),
                                              r.dev.random.bounds.begin() + calculation_length);
    EXPECT_EQ(effect_bounds, std::vector<unsigned>(calculation_length, 224u));
    // Only the two panel growths paused before it; the flood itself never does.
    EXPECT_EQ(r.dev.flooded_at_ms, (62u + 60u) * 5u);

    // 50,000 characters in rows of 61 wrap and scroll the panel, leaving the
    // last 41 on its bottom row, the last of them in column 51.
    const Screen& s = *r.dev.flooded;
    // Columns 11 to 71 and rows 3 to 21, so 19 strings of 61 columns. 819 full rows take 49,959
    // characters, which leaves 41 for the last row.
    std::vector<std::string> panel = screen_rows(s, 11, 3, 71, 21);
    std::vector<std::string> expected(19, repeat(' ', 61));
    // Code 255 reads back as a no-break space, two bytes in UTF-8 but one column. The row is
    // therefore put together by columns, 40 + 1 + 20 = 61, and not with padded().
    expected[18] = last_row + "\u00a0" + repeat(' ', 20);
    EXPECT_EQ(panel, expected);
    for (int y = 3; y <= 21; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(bg_map(s, y, 11, 71), repeat('4', 61));
        EXPECT_EQ(fg_map(s, y, 11, 71), repeat('f', 61));
        // The columns just left and right of the panel are still grey, so no character of the
        // flood went past the window's edges.
        EXPECT_EQ(bg_map(s, y, 10, 10) + bg_map(s, y, 72, 72), "77");
    }
    // The row text shows this cell as a kind of blank; the stored code proves that 255 itself was
    // written and not an ordinary space.
    EXPECT_EQ(s.cell(51, 21).ch, 255);
    // The grey frame around it still announces the calculation, blinking.
    EXPECT_EQ(row_text(s, 2, 10, 72), padded("             MOLIM SACEKAJTE... IZRACUNAVAM...", 63));
    EXPECT_EQ(fg_map(s, 2, 23, 55), repeat('9', 33));
    EXPECT_EQ(blink_map(s, 2, 23, 55), repeat('b', 33));
    EXPECT_EQ(bg_map(s, 2, 10, 72), repeat('7', 63));
    EXPECT_EQ(bg_map(s, 22, 10, 72), repeat('7', 63));
}

// Compares the finished screen as a whole, then its colours area by area, after three stream
// entries of known text.
TEST(Reading, ResultFrame) {
    Reading r;
    // First prophecy row 17, then three stream entries: rows 3, 5 and 19.
    r.dev.force_random(after_calculation({17, 3, 5, 19}));
    // With pauses of 50 ms and panels that take no time, Esc at 150 is found after the third
    // entry.
    r.dev.key(keys::esc, 150);
    r.run(ScreenEnd::returned, love_reading);
    const Screen& s = r.screen();

    // The three entries have 13, 33 and 15 characters, 61 together, and follow each other without
    // a break. The box is 59 wide, so "a!" goes over to its second row and "Now Exiting!"
    // continues from there.
    const std::vector<std::string> frame = {
        "                 REZULTATI IZRACUNAVANJA:                      ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                    Rezultat gatanja:                          ",
        "                                                               ",
        "  Ana te spominje tri puta na dan!                             ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "  Ana te sanja!Ana te stalno spominje u drustvu!Ana te obozav  ",
        "  a!Now Exiting!                                               ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                                                               ",
        "                 Pritisnite ESC za nastavak!                   ",
    };
    EXPECT_EQ(screen_rows(s, 10, 2, 72, 22), frame);

    // Columns 10 to 72: one grey cell, 61 red ones, one grey cell. The rows with the bar or the
    // stream box have 59 cells of another colour inside the red, which leaves one red cell on each
    // side.
    const std::string red_row = "7" + repeat('4', 61) + "7";
    EXPECT_EQ(bg_map(s, 2, 10, 72), repeat('7', 63));
    EXPECT_EQ(bg_map(s, 8, 10, 72), red_row);
    EXPECT_EQ(bg_map(s, 10, 10, 72), "74" + repeat('2', 59) + "47");
    for (int y = 16; y <= 20; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(bg_map(s, y, 10, 72), "74" + repeat('0', 59) + "47");
    }
    EXPECT_EQ(bg_map(s, 22, 10, 72), repeat('7', 63));

    // Title white, first prophecy black and blinking, stream dark grey, the
    // Esc hint light cyan and blinking.
    EXPECT_EQ(fg_map(s, 2, 27, 50), repeat('f', 24));
    EXPECT_EQ(blink_map(s, 2, 10, 72), repeat('.', 63));
    EXPECT_EQ(fg_map(s, 8, 30, 46) + blink_map(s, 8, 30, 46), repeat('f', 17) + repeat('.', 17));
    EXPECT_EQ(fg_map(s, 10, 12, 70), repeat('0', 59));
    // The whole bar blinks, blanks included, since clearing the window fills it with the current
    // attribute and not only the letters carry it.
    EXPECT_EQ(blink_map(s, 10, 12, 70), repeat('b', 59));
    EXPECT_EQ(fg_map(s, 16, 12, 70), repeat('8', 59));
    // The box was cleared while the bar's blinking black was still set.
    EXPECT_EQ(fg_map(s, 17, 12, 70), repeat('8', 14) + repeat('0', 45));
    EXPECT_EQ(blink_map(s, 17, 12, 70), repeat('.', 14) + repeat('b', 45));
    // The two maps use "b" differently: here it is the hexadecimal digit for colour 11, while in
    // the blink map below it marks a blinking cell and "." a steady one.
    EXPECT_EQ(fg_map(s, 22, 27, 53), repeat('b', 27));
    EXPECT_EQ(blink_map(s, 22, 27, 53), repeat('b', 27));

    // The first prophecy is drawn from all 31 rows of the love table, the three stream entries
    // from its first 21.
    EXPECT_EQ(r.dev.later_bounds(), (std::vector<unsigned>{31, 21, 21, 21}));
}

// The forced draw is the row number itself, so each case names a row and the text it must give
// with the details filled in. First and last rows are included to catch a table that is one row
// off.
TEST(Reading, FirstProphecyOfEachTable) {
    struct Case {
        const char* name;
        ReadingFn reading;
        unsigned row;
        std::string prophecy;
        // Cases are filled in by position, so one that changes the name or the flags must also
        // spell out this bound, even when it is the usual 21.
        unsigned rows = 21;  // the first draw's bound
        std::string name_entry = "Ana", number = "tri", day = "petak";
        bool both_flags = false;
    };
    // The backslash in the text of friendship 8 keeps its question marks and exclamation mark from
    // forming a trigraph, which older C++ standards would replace; the text itself has no
    // backslash.
    const std::vector<Case> cases = {
        {"love 0", love_reading, 0, "Sudjeno vam je!", 31},
        {"love 8 ends with the day", love_reading, 8, "Ana nemoze bez tebe kada je petak", 31},
        {"love 17 has the number as typed", love_reading, 17, "Ana te spominje tri puta na dan!",
         31},
        {"love 26", love_reading, 26, "Ana je tvoj/tvoja za tri dana!", 31},
        {"love 30, the last", love_reading, 30, "Ana te niti ne pozna!", 31},
        {"love with empty details", love_reading, 17, " te spominje  puta na dan!", 31, "", "", ""},
        {"love 15, empty name", love_reading, 15, "U snu ti odzvanja ime !", 31, ""},
        {"school 0", school_reading, 0, "ALARM! - Blizi se test!"},
        {"school 6", school_reading, 6, "Ana ce markirati kada bude petak"},
        {"school 7", school_reading, 7, "Ana ce tri puta pasti razred!"},
        {"school 14", school_reading, 14,
         "Nijedna ovisnost nije stetna ako se na proba! - Ne uci!"},
        {"school 20", school_reading, 20, "Ana Cuvaj se knjige kada bude petak"},
        {"school ignores the hidden name and '@'", school_reading, 2, "Brenka prepisuje od tebe!",
         21, "Brenka", "tri", "petak", true},
        {"friendship 0", friendship_reading, 0, "Sto ce ti neprijatelji kad imas takovo drustvo??"},
        {"friendship 8", friendship_reading, 8, "Ana je samo crv !?\?!?!"},
        {"friendship 12", friendship_reading, 12, "Ana ima sretan broj: tri"},
        {"friendship 19", friendship_reading, 19, "Sjeti se imena Ana kada bude petak!!"},
        {"friendship 20", friendship_reading, 20, "Ana ne vjeruje u gatanje"},
        {"friendship ignores the hidden name and '@'", friendship_reading, 9, "BRENKA je budala!",
         21, "BRENKA", "tri", "petak", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        r.state.name = Text(c.name_entry);
        r.state.number = Text(c.number);
        r.state.day = Text(c.day);
        // Sets the flags directly, without the details screen, to show that the school and
        // friendship readings draw as usual even when both are on.
        r.state.name_matches = r.state.at_pressed = c.both_flags;
        r.state.step_delay = 3;
        // The second value is for the single stream entry that is written before the waiting Esc
        // is read.
        r.dev.force_random(after_calculation({c.row, 0}));
        r.dev.key(keys::esc);
        r.run(ScreenEnd::returned, c.reading);
        EXPECT_EQ(r.bar(), padded(c.prophecy));
        // Exactly two draws: a reading that took the hidden path would have one less, even if the
        // bar happened to look right.
        EXPECT_EQ(r.dev.later_bounds(), (std::vector<unsigned>{c.rows, 21}));
    }
}

// Goes through the real details screen, so the flags come from typed keys, and then gives the same
// state to the love reading. Both the name and the "@" are needed, and the name must match to the
// letter.
TEST(Reading, HiddenProphecy) {
    struct Case {
        const char* name;
        std::string name_entry;
        std::vector<Key> menu_keys;
        std::optional<std::string> first;  // none when no reading runs
    };
    // F6 has scan code 64 on a PC keyboard, the same number as "@", which is why one case expects
    // it to count as that character.
    const Key at = keys::ch('@');
    const std::string hidden = " ce prohodati s tobom 01.01.2000 !!!";
    const std::vector<Case> cases = {
        {"Brenka with '@'", "Brenka", {at, keys::enter}, "Brenka" + hidden},
        {"BRENKA with '@'", "BRENKA", {at, keys::enter}, "BRENKA" + hidden},
        {"'@' twice, moving",
         "Brenka",
         {keys::down, at, keys::up, at, keys::enter},
         "Brenka" + hidden},
        {"F6 counts as '@'", "Brenka", {keys::f6, keys::enter}, "Brenka" + hidden},
        {"the name without '@'", "Brenka", {keys::enter}, "Brenka te sanja!"},
        {"'@' with another name", "Ana", {at, keys::enter}, "Ana te sanja!"},
        {"lower case", "brenka", {at, keys::enter}, "brenka te sanja!"},
        {"a trailing blank", "Brenka ", {at, keys::enter}, "Brenka  te sanja!"},
        {"'@' then Esc", "Brenka", {at, keys::esc}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        // The three lines answer the questions in the order name, number, day; the keys after them
        // go to the type menu.
        r.dev.line(c.name_entry).line("3").line("pon");
        for (Key k : c.menu_keys)
            r.dev.key(k);
        r.dev.key(keys::esc);  // ends the stream after one entry
        // A random first prophecy is row 3; the stream's one entry is row 3
        // after a hidden prophecy, row 5 after a random one.
        r.dev.force_random(after_calculation({3, 5}));
        run_screen(ScreenEnd::returned, [&] { enter_details(r.con, r.state); });
        // Esc leaves both flags set, so the cancelled state is what keeps a reading from being run
        // here. The extra Esc and the forced values stay unused.
        if (r.state.cancelled) {
            EXPECT_FALSE(c.first.has_value());
            EXPECT_TRUE(r.state.at_pressed);
            EXPECT_TRUE(r.state.name_matches);
            EXPECT_EQ(r.dev.random_draws(), 0u);
            continue;
        }
        ASSERT_TRUE(c.first.has_value());
        r.run(ScreenEnd::returned, love_reading);
        EXPECT_EQ(r.bar(), padded(*c.first));
        const bool was_hidden = c.first->ends_with(hidden);
        // The hidden prophecy takes no draw; the stream draws from the table.
        const std::vector<unsigned> bounds =
            was_hidden ? std::vector<unsigned>{21} : std::vector<unsigned>{31, 21};
        EXPECT_EQ(r.dev.later_bounds(), bounds);
        const std::string stream_entry =
            c.name_entry + (was_hidden ? " te sanja!" : " te stalno spominje u drustvu!");
        // Even the longest entry here, 37 characters with the trailing blank, fits on the first
        // row together with the 12 of "Now Exiting!", so one row is enough to compare.
        EXPECT_EQ(r.stream_box()[0], padded(stream_entry + "Now Exiting!"));
    }
}

// The table has 31 rows, but rows 21 to 30 can come up only as the first prophecy. The values are
// left unforced, because the recorded bounds already show the limit.
TEST(Reading, LoveStreamNeverDrawsRowsBeyond20) {
    Reading r;
    // Found after the fortieth pause, at 40 * 50 = 2000 ms.
    r.dev.key(keys::esc, 40 * 50);  // forty entries
    r.run(ScreenEnd::returned, love_reading);
    std::vector<unsigned> expected{31};
    expected.insert(expected.end(), 40, 21);
    EXPECT_EQ(r.dev.later_bounds(), expected);
}

// Each pass writes an entry, pauses for 50 ms and then takes at most one key code. The number of
// entries therefore tells how many passes the keys needed.
TEST(Reading, StreamKeys) {
    struct Timed {
        Key key;
        std::uint64_t at_ms;
    };
    struct Case {
        const char* name;
        std::vector<Timed> keys;
        std::size_t entries;
    };
    // A key at 500 is there when the tenth pause ends, but one at 501 is missed by that pass and
    // found by the eleventh. A key without a character gives 0 in one pass and its scan code in
    // the next, so the Up key delays Esc to the third; a scan code of 27 is taken for Esc itself.
    const std::vector<Case> cases = {
        {"Esc waiting at once", {{keys::esc, 0}}, 1},
        {"Esc after ten pauses", {{keys::esc, 500}}, 10},
        {"Esc arriving between passes", {{keys::esc, 501}}, 11},
        {"a letter is dropped", {{keys::ch('x'), 50}, {keys::esc, 100}}, 2},
        {"Enter is dropped", {{keys::enter, 0}, {keys::esc, 0}}, 2},
        {"keys typed ahead go one a pass",
         {{keys::ch('a'), 0}, {keys::ch('b'), 0}, {keys::ch('c'), 0}, {keys::esc, 0}},
         4},
        {"a key without a character takes two passes", {{keys::up, 0}, {keys::esc, 0}}, 3},
        {"a second code of 27 ends it too", {{Key{0, 27}, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        for (const Timed& t : c.keys)
            r.dev.key(t.key, t.at_ms);
        r.run(ScreenEnd::returned, school_reading);
        EXPECT_EQ(r.stream_entries(), c.entries);
        // The pauses are all the time that passes: no key shortens its pause or adds another.
        EXPECT_EQ(r.dev.clock_ms(), c.entries * 50);
        EXPECT_EQ(r.dev.keys_left(), 0u);
    }
}

// The love and school streams pause for 50 ms at any speed, while the friendship stream pauses for
// step_delay.
TEST(Reading, StreamPause) {
    struct Case {
        const char* name;
        ReadingFn reading;
        std::uint16_t step_delay;
        unsigned pause;
    };
    const std::vector<Case> cases = {
        {"love, slowest class", love_reading, 2, 50},
        {"school, fastest class", school_reading, 30, 50},
        {"friendship, slowest class", friendship_reading, 2, 2},
        {"friendship, fastest class", friendship_reading, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        r.state.step_delay = c.step_delay;
        // Four panel growths of 62 and 60 frames, then five stream entries.
        const std::uint64_t panels = 2u * (62u + 60u) * c.step_delay;
        // Esc arrives exactly at the end of the fifth pause; one millisecond later there would be
        // a sixth entry. For friendship at 30 the panels take 2 * 122 * 30 = 7320 ms, so the key
        // comes at 7470.
        r.dev.key(keys::esc, panels + 5 * c.pause);
        r.run(ScreenEnd::returned, c.reading);
        EXPECT_EQ(r.stream_entries(), 5u);
        EXPECT_EQ(r.dev.clock_ms(), panels + 5 * c.pause);
    }
}

// The bar is a window of one row, so a character in its last column wraps and scrolls the text
// away. What stays is the length modulo 59: 60 characters leave 1, 118 leave none and 130 leave
// 12.
TEST(Reading, BarKeepsTheLastPartOfALongProphecy) {
    struct Case {
        const char* name;
        std::string name_entry;  // love row 3: the name, then " te sanja!"
        std::string visible;
    };
    const std::vector<Case> cases = {
        {"58 characters", repeat('n', 48), repeat('n', 48) + " te sanja!"},
        {"59 characters leave it blank", repeat('n', 49), ""},
        {"60 characters keep the last one", repeat('n', 50), "!"},
        {"118 characters leave it blank", repeat('n', 108), ""},
        {"130 characters keep the last 12", repeat('n', 118) + "AB", "AB te sanja!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r;
        r.state.name = Text(c.name_entry);
        r.dev.force_random(after_calculation({3, 0}));
        r.dev.key(keys::esc);
        r.run(ScreenEnd::returned, love_reading);
        EXPECT_EQ(r.bar(), padded(c.visible));
        // Scrolling has to fill the row with the bar's own green, even where no text is left.
        EXPECT_EQ(bg_map(r.screen(), 10, 12, 70), repeat('2', 59));
    }
}

// The pieces would make 126 + 13 + 126 + 13 = 278 characters. The cut comes inside the number,
// after 255 - 139 = 116 digits, and the closing words are lost.
TEST(Reading, ProphecyIsCutAt255Characters) {
    std::string number;  // 126 digits counting 0 to 9 over and over
    for (int i = 0; i < 126; ++i)
        number += static_cast<char>('0' + i % 10);
    ProgramState state;
    state.name = Text(repeat('n', 126));
    state.number = Text(number);
    // Built by hand with the same pieces as row 17 of the love table, so compose() is checked by
    // itself before the reading shows the same text.
    const ResultTemplate love_17 = {Field::name, " te spominje ", Field::number, " puta na dan!"};
    const Text composed = compose(love_17, state);
    EXPECT_EQ(composed.size(), 255u);
    EXPECT_EQ(composed.str(), repeat('n', 126) + " te spominje " + number.substr(0, 116));

    // Shown in the 59-column bar, it keeps its last 255 mod 59 = 19 characters.
    Reading r;
    r.state.name = state.name;
    r.state.number = state.number;
    r.dev.force_random(after_calculation({17, 0}));
    r.dev.key(keys::esc);
    r.run(ScreenEnd::returned, love_reading);
    // The digits at positions 97 to 115 of the number, which start with 7 and end with 5. Counting
    // digits make a shift by one column visible, which a repeated letter would hide.
    EXPECT_EQ(r.bar(), padded("7890123456789012345"));
}

// The day is left unset and so adds nothing between "<" and the name.
TEST(Reading, ComposeJoinsPiecesInOrder) {
    ProgramState state;
    state.name = "Iva";
    state.number = "7";
    const ResultTemplate t = {"<", Field::day, Field::name, "|", Field::number};
    EXPECT_EQ(compose(t, state), "<Iva|7");
    state.name = Text(repeat('x', 255));
    // The first piece takes one of the 255 places, so the name loses its last character and the
    // pieces after it find no room.
    EXPECT_EQ(compose(t, state), "<" + repeat('x', 254));
}
