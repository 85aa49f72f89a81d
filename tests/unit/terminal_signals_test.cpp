// The terminal's signal handling belongs to the process: one taker at a
// time, everything given back when it ends, and a signal only noted.
#include "terminal/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

namespace {

termios some_modes() {
    termios t{};
    tcgetattr(STDIN_FILENO, &t);  // not a terminal under ctest: zeroes do
    return t;
}

void (*handler_of(int sig))(int) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

}  // namespace

TEST(TerminalSignals, OneTakerAtATimeAndEverythingGivenBack) {
    const auto before = handler_of(SIGWINCH);
    {
        TerminalSignals first(some_modes());
        EXPECT_NE(handler_of(SIGWINCH), before);
        // A second taker would overwrite the first one's saved handlers.
        EXPECT_THROW(TerminalSignals second(some_modes()), std::logic_error);
        // The first still works after the refusal.
        raise(SIGWINCH);
        EXPECT_TRUE(first.take_resize());
        EXPECT_FALSE(first.take_resize());
    }
    EXPECT_EQ(handler_of(SIGWINCH), before);
    // Once the first is gone, another may take over.
    TerminalSignals again(some_modes());
    raise(SIGWINCH);
    EXPECT_TRUE(again.take_resize());
}
