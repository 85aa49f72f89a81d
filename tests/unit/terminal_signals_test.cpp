// The terminal's signal handling belongs to the process: one taker at a
// time, everything given back when it ends, and a signal only noted.
#include "terminal/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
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

namespace {

// The handler some other part of the process (a sanitizer) had in place
// before the terminal was taken over: it ends the process with 42 when it
// sees the crash as it happened, a real fault with its address for a fault.
volatile void* fault_address = nullptr;

void earlier_handler(int, siginfo_t* info, void*) {
    const bool as_it_happened =
        fault_address == nullptr || (info->si_code > 0 && info->si_addr == fault_address);
    _exit(as_it_happened ? 42 : 43);
}

void install_earlier_handler(int sig) {
    struct sigaction action {};
    action.sa_sigaction = earlier_handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// A write to a page nobody may write to: a fault, as a bad pointer makes one.
void fault() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    fault_address = page;
    *static_cast<volatile int*>(page) = 1;
}

struct Crash {
    const char* name;
    int signal;
    bool real_fault;
    bool earlier_handler;
};

}  // namespace

// After the crash reset the crash goes on to whoever handled it before (a
// sanitizer's report), with the fault's own details; where nobody did, the
// process ends by the signal.
TEST(TerminalSignals, CrashGoesOnToTheHandlerItReplaced) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr Crash crashes[] = {
        {"raised SIGSEGV, earlier handler", SIGSEGV, false, true},
        {"raised SIGABRT, earlier handler", SIGABRT, false, true},
        {"a real fault, earlier handler", SIGSEGV, true, true},
        {"raised SIGBUS, no earlier handler", SIGBUS, false, false},
        {"a real fault, no earlier handler", SIGSEGV, true, false},
    };
    for (const Crash& c : crashes) {
        SCOPED_TRACE(c.name);
        const auto crash = [&c] {
            // A sanitizer has a handler of its own in place from the start.
            if (c.earlier_handler) {
                install_earlier_handler(c.signal);
            } else {
                signal(c.signal, SIG_DFL);
            }
            TerminalSignals signals(some_modes());
            if (c.real_fault) {
                fault();
            } else {
                raise(c.signal);
            }
            _exit(0);
        };
        if (c.earlier_handler) {
            EXPECT_EXIT(crash(), ::testing::ExitedWithCode(42), "");
        } else {
            EXPECT_EXIT(crash(), ::testing::KilledBySignal(c.signal), "");
        }
    }
}
