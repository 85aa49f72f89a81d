// Terminfo's padding ($<delay>) is a delay for terminals without flow
// control and never text: every form terminfo's manual gives is left out of
// the terminal's strings, and what only looks like it stays.
#include <gtest/gtest.h>

#include <string>

#include "terminfo.h"

TEST(TerminalStrings, PaddingInEveryFormIsLeftOut) {
    struct Case {
        const char* entry;
        const char* sent;
    };
    const Case cases[] = {
        {"\x1b[H\x1b[2J$<50>", "\x1b[H\x1b[2J"},
        {"\x1b[K$<3>\x1b[m", "\x1b[K\x1b[m"},
        {"\x1b[L$<5*>", "\x1b[L"},
        {"\x1b[M$<5/>", "\x1b[M"},
        {"\x1b[P$<5*/>", "\x1b[P"},
        {"\x1b[P$<5/*>", "\x1b[P"},
        {"\x1b[m$<1.5*>", "\x1b[m"},
        {"\x1b[m$<1.5>", "\x1b[m"},
        {"\x1b[m$<.5>", "\x1b[m"},
        {"\x1b[m$<.5/>", "\x1b[m"},
        {"\x1b[m$<10.5*/>", "\x1b[m"},
        {"$<2>\x1b[m$<0>x$<2.0*>", "\x1b[mx"},
        // Not padding: text of the string's own.
        {"a$<>b", "a$<>b"},
        {"a$<x>b", "a$<x>b"},
        {"a$<5ms>b", "a$<5ms>b"},
        {"a$<5", "a$<5"},
        {"a$5>", "a$5>"},
        {"$$<5>", "$"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(without_padding(c.entry), c.sent) << testing::PrintToString(c.entry);
    }
}
