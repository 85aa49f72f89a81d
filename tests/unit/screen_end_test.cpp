// The one way a screen test ends: every end a screen can come to, against
// every end a test can expect, and which of them fail the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/device.h"
#include "screen_end.h"
#include "scripted_device.h"

TEST(ScreenEnd, OnlyTheExpectedEndPasses) {
    const std::function<void()> returns = [] {};
    const std::function<void()> waits = [] {
        ScriptedDevice dev;
        dev.read_key();
    };
    const std::function<void()> signalled = [] { throw ProgramExit{128 + 15}; };
    const std::function<void()> exits = [] { throw ProgramExit{0}; };
    struct Case {
        const char* name;
        const std::function<void()>& screen;
        ScreenEnd expected;
        const char* failure;  // nullptr: the test passes
    };
    const std::vector<Case> cases = {
        {"returned as expected", returns, ScreenEnd::returned, nullptr},
        {"waiting as expected", waits, ScreenEnd::waiting, nullptr},
        {"returned instead of waiting", returns, ScreenEnd::waiting, "the screen returned"},
        {"waiting instead of returning", waits, ScreenEnd::returned, "still waiting"},
        {"a signal is no end", signalled, ScreenEnd::waiting, "status 143"},
        {"nor is a plain exit", exits, ScreenEnd::returned, "status 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure)
            EXPECT_NONFATAL_FAILURE(run_screen(c.expected, c.screen), c.failure);
        else
            run_screen(c.expected, c.screen);
    }
}
