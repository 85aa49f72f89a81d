// What the terminal says of itself at start, read from its answers as real
// terminals give them; anything else, or broken, is left alone.
#include "terminal/answers.h"

#include "terminal/palette.h"
#include "terminal/parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds the reports in order into one TerminalAnswers, so what an earlier report left is still
// there for a later one. The glyph width cases depend on this, as they need two cursor positions.
TerminalAnswers read_all(const std::vector<std::string>& reports) {
    TerminalAnswers a;
    for (const std::string& r : reports)
        take_answer(r, a);
    return a;
}

}  // namespace

// Every case compares all five results, so a report must set its own answer and leave the others
// empty. An empty optional in the table means no answer was taken.
TEST(TerminalAnswers, EachAnswerInItsForms) {
    struct Case {
        const char* name;
        std::vector<std::string> reports;
        std::optional<int> background;
        std::optional<int> colour;
        std::optional<bool> meta;
        std::optional<int> width;
        bool done;
        // Cases that leave this out look at entry 7. The report for colour 77 is among them, so
        // taking only its first digit for the index would fail there.
        int colour_index = 7;
    };
    // Colour channels come with one, two or four hex digits and end as eight bits each: f becomes
    // ff, 8 becomes 88 and 1e1e becomes 1e. For the mode report, 1 and 3 count as set, 2 and 4 as
    // reset, and 0 gives no answer.
    const Case cases[] = {
        {"background, four digits, ST",
         {"\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\"},
         0x1e1e1e,
         {},
         {},
         {},
         false},
        {"background, two digits, BEL", {"\x1b]11;rgb:ff/ff/dd\a"}, 0xffffdd, {}, {}, {}, false},
        {"background, one digit", {"\x1b]11;rgb:f/0/8\a"}, 0xff0088, {}, {}, {}, false},
        {"background not rgb", {"\x1b]11;#000000\a"}, {}, {}, {}, {}, false},
        {"background broken", {"\x1b]11;rgb:00/00\a"}, {}, {}, {}, {}, false},
        {"palette colour 7", {"\x1b]4;7;rgb:e5e5/e5e5/e5e5\x1b\\"}, {}, 0xe5e5e5, {}, {}, false},
        {"palette colour 15, the last asked",
         {"\x1b]4;15;rgb:eeee/eeee/ecec\a"},
         {},
         0xeeeeec,
         {},
         {},
         false,
         15},
        {"palette colour beyond 15 left alone",
         {"\x1b]4;77;rgb:e5/e5/e5\a"},
         {},
         {},
         {},
         {},
         false},
        {"meta mode set", {"\x1b[?1036;1$y"}, {}, {}, true, {}, false},
        {"meta mode reset", {"\x1b[?1036;2$y"}, {}, {}, false, {}, false},
        {"meta mode set for good", {"\x1b[?1036;3$y"}, {}, {}, true, {}, false},
        {"meta mode reset for good", {"\x1b[?1036;4$y"}, {}, {}, false, {}, false},
        {"meta mode unknown", {"\x1b[?1036;0$y"}, {}, {}, {}, {}, false},
        {"other mode left alone", {"\x1b[?1049;1$y"}, {}, {}, {}, {}, false},
        {"glyph one column", {"\x1b[5;1R", "\x1b[5;2R"}, {}, {}, {}, 1, false},
        {"glyph two columns", {"\x1b[5;1R", "\x1b[5;3R"}, {}, {}, {}, 2, false},
        {"one position only", {"\x1b[5;1R"}, {}, {}, {}, {}, false},
        {"device attributes end it", {"\x1b[?62;22c"}, {}, {}, {}, {}, true},
        {"Linux console's device attributes", {"\x1b[?6c"}, {}, {}, {}, {}, true},
        {"a key-like report is nothing", {"\x1b[1;5A", "\x1b[c"}, {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalAnswers a = read_all(c.reports);
        EXPECT_EQ(a.background, c.background);
        EXPECT_EQ(a.palette[c.colour_index], c.colour);
        EXPECT_EQ(a.meta_sends_escape, c.meta);
        // The width is the distance between the two reported columns: from 1 to 2 is one column,
        // from 1 to 3 is two. A single position gives no width.
        EXPECT_EQ(a.probe_width(), c.width);
        EXPECT_EQ(a.done, c.done);
    }
}

// The background is the last field, whether there are two or three. A last field that is empty or
// not a number, a value with no semicolon, and a null pointer all give nothing.
TEST(TerminalAnswers, ColorfgbgNamesTheBackground) {
    EXPECT_EQ(colorfgbg_background("15;0"), 0);
    EXPECT_EQ(colorfgbg_background("0;default;15"), 15);
    EXPECT_EQ(colorfgbg_background("7;8"), 8);
    EXPECT_EQ(colorfgbg_background("15;default"), std::nullopt);
    EXPECT_EQ(colorfgbg_background("15;"), std::nullopt);
    EXPECT_EQ(colorfgbg_background("15"), std::nullopt);
    EXPECT_EQ(colorfgbg_background(nullptr), std::nullopt);
}

// The questions end with the one every terminal answers, so that its answer
// says all the others are in.
TEST(TerminalAnswers, QuestionsEndWithDeviceAttributes) {
    for (const bool palette : {false, true}) {
        // Both arguments change together here: the palette questions and the cursor position
        // request are expected in the same pass, and neither in the other.
        const std::string q = terminal_questions(palette, palette ? "\xe2\x94\x80" : "");
        EXPECT_TRUE(q.ends_with("\x1b[c"));
        EXPECT_EQ(q.find("\x1b]4;15;?") != std::string::npos, palette);
        EXPECT_EQ(q.find("\x1b[6n") != std::string::npos, palette);
    }
}

// Every colour of the palette is asked for, one a question, where the device
// draws in the palette: with 8 and with 16 colours.
TEST(TerminalAnswers, PaletteAskedWhereTheDeviceDrawsInIt) {
    const std::string q = terminal_questions(true, "");
    // The index is matched with the separators around it, so the question for colour 1 can't be
    // found inside the one for colour 15.
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(q.find("\x1b]4;" + std::to_string(i) + ";?\x1b\\"), std::string::npos) << i;
    EXPECT_FALSE(drawn_in_palette(ColourDepth::mono));
    EXPECT_TRUE(drawn_in_palette(ColourDepth::colours8));
    EXPECT_TRUE(drawn_in_palette(ColourDepth::colours16));
    EXPECT_FALSE(drawn_in_palette(ColourDepth::colours256));
    EXPECT_FALSE(drawn_in_palette(ColourDepth::direct));
}

// The one reading of a sequence's numbers, for keys and answers alike.
TEST(ParameterNumbers, FieldsLimitsAndMarkers) {
    using Numbers = std::optional<std::vector<int>>;
    // Empty text has no fields at all, but once there is a semicolon each empty field counts as 0,
    // so ";5;" gives three numbers.
    EXPECT_EQ(parameter_numbers(""), Numbers(std::vector<int>{}));
    EXPECT_EQ(parameter_numbers("12;40"), Numbers(std::vector<int>{12, 40}));
    EXPECT_EQ(parameter_numbers(";5;"), Numbers(std::vector<int>{0, 5, 0}));
    EXPECT_EQ(parameter_numbers("99999"), Numbers(std::vector<int>{99999}));
    // 99999 is the largest number accepted here. One number over the limit, a leading marker or a
    // colon refuses the whole text instead of giving part of a list.
    EXPECT_EQ(parameter_numbers("100000"), std::nullopt);
    EXPECT_EQ(parameter_numbers("?1036"), std::nullopt);
    EXPECT_EQ(parameter_numbers("1:2"), std::nullopt);
}
