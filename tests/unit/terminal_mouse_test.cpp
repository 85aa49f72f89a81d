// The terminal's mouse without a terminal: which entries and answers say the
// terminal has the SGR reports, and where a click lands on the centred screen.
#include "terminal/mouse.h"

#include <gtest/gtest.h>

#include <optional>

#include "pc/keys.h"
#include "terminal/answers.h"

namespace {

// The pointer's cell travels in the two fields after the scan code, column first, counted from 1:
// click(1, 1) is the top left cell. Each is cut to 8 bits, so the cases keep to columns and rows
// of at most 255.
Key click(int column, int row) {
    return Key{key::extended, scan::pointer, static_cast<std::uint8_t>(column),
               static_cast<std::uint8_t>(row)};
}

}  // namespace

TEST(TerminalMouse, TheEntryNamesTheSgrReports) {
    // xterm, kitty, foot, alacritty, mlterm
    EXPECT_TRUE(entry_has_sgr_mouse("\x1b[<", "\x1b[?1006;1000%?%p1%{1}%=%th%el%;"));
    EXPECT_TRUE(entry_has_sgr_mouse("\x1b[<", ""));
    EXPECT_TRUE(entry_has_sgr_mouse("", "\x1b[?1006;1000%?%p1%{1}%=%th%el%;"));
    // tmux, screen, rxvt-unicode, st, the Linux console: the oldest reports
    // only, as far as the entry says.
    EXPECT_FALSE(entry_has_sgr_mouse("\x1b[M", ""));
    EXPECT_FALSE(entry_has_sgr_mouse("", ""));
}

TEST(TerminalMouse, TheTerminalsAnswerNamesTheSgrReports) {
    struct Case {
        const char* report;
        // Empty means the answer settled nothing, which is kept apart from a plain no.
        std::optional<bool> sgr_mouse;
    };
    // For mode 1006 the values 1, 2 and 4 give true and 0 gives false. The value 5, a reply
    // without the "$" and a reply about mode 1000 leave the field empty. 10060 shows that the mode
    // number is compared whole, not by its first digits.
    const Case cases[] = {
        {"\x1b[?1006;1$y", true},  {"\x1b[?1006;2$y", true}, {"\x1b[?1006;4$y", true},
        {"\x1b[?1006;0$y", false}, {"\x1b[?1006;5$y", {}},   {"\x1b[?1006;1y", {}},
        {"\x1b[?1000;1$y", {}},    {"\x1b[?10060;1$y", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // A fresh object for each case, or the result of one would still be there for a case that
        // expects nothing to be set.
        TerminalAnswers a;
        take_answer(c.report, a);
        EXPECT_EQ(a.sgr_mouse, c.sgr_mouse);
        // The reply must touch the mouse field alone.
        EXPECT_EQ(a.meta_sends_escape, std::nullopt);
    }
    EXPECT_NE(terminal_questions(false, "").find("\x1b[?1006$p"), std::string::npos);
}

TEST(TerminalMouse, AClickLandsOnTheCentredScreen) {
    struct Case {
        const char* name;
        int columns, rows;
        Key terminal;
        std::optional<Key> program;
    };
    // The margin before the screen is half the spare space, rounded down. At 100x30 that is (100 -
    // 80) / 2 = 10 columns and (30 - 25) / 2 = 2 rows, so click(11, 3) becomes click(1, 1). At
    // 101x31 it is 10 and 3: row 28 becomes 25, while column 91 would become 81 and is dropped.
    const Case cases[] = {
        {"80x25, top left", 80, 25, click(1, 1), click(1, 1)},
        {"80x25, bottom right", 80, 25, click(80, 25), click(80, 25)},
        {"100x30: ten columns and two rows before", 100, 30, click(11, 3), click(1, 1)},
        {"100x30, last cell", 100, 30, click(90, 27), click(80, 25)},
        {"101x31: the odd one after", 101, 31, click(90, 28), click(80, 25)},
        {"101x31, just after", 101, 31, click(91, 28), std::nullopt},
        {"beside the screen, left", 100, 30, click(10, 10), std::nullopt},
        {"above it", 100, 30, click(40, 2), std::nullopt},
        {"below it", 100, 30, click(40, 28), std::nullopt},
        {"a key stays as it was", 100, 30, Key{key::extended, scan::up}, Key{0, scan::up}},
        {"a character too", 100, 30, Key{'x', 0}, Key{'x', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_screen(c.terminal, c.columns, c.rows), c.program);
    }
}
