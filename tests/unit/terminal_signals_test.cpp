// The terminal's signal handling belongs to the process: one taker at a
// time, everything given back when it ends, and a signal only noted.
#include "terminal/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "terminal/signal_codes.h"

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

namespace {

// Signals raised by the processor as each system numbers them: SEGV_MAPERR,
// SEGV_ACCERR, BUS_ADRALN, BUS_ADRERR, ILL_ILLOPC, FPE_INTDIV (1 to 8 by
// system) and the rest of the small numbers the systems give faults.
constexpr int fault_codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// Every system's codes of sent signals count as sent there and its faults
// as faults; a code another system gives a sent signal is not taken for one
// where no sender can give it.
TEST(SignalCodes, EachSystemTellsSentSignalsFromFaults) {
    using namespace terminal;
    for (const SystemSignalCodes* system : every_system_signal_codes) {
        SCOPED_TRACE(system->system);
        EXPECT_FALSE(system->sent.empty());
        for (const SentSignalCode& c : system->sent) {
            EXPECT_TRUE(sent_by_someone(*system, c.code)) << c.name << " " << c.code;
        }
        for (int code : fault_codes)
            EXPECT_FALSE(sent_by_someone(*system, code)) << code;
        // Nothing outside the table counts as sent but zero and below.
        for (int code : {-100, -1, 0})
            EXPECT_TRUE(sent_by_someone(*system, code)) << code;
    }
    // Linux's general protection fault, and the codes only macOS and
    // FreeBSD send.
    EXPECT_FALSE(sent_by_someone(linux_signal_codes, 0x80));
    for (int code : {0x10001, 0x10002, 0x10007})
        EXPECT_FALSE(sent_by_someone(linux_signal_codes, code)) << code;
    EXPECT_TRUE(sent_by_someone(macos_signal_codes, 0x10001));
    EXPECT_TRUE(sent_by_someone(freebsd_signal_codes, 0x10007));
    EXPECT_FALSE(sent_by_someone(macos_signal_codes, 0x10007));
#ifdef __linux__
    EXPECT_EQ(&this_system_signal_codes, &linux_signal_codes);
#endif
}

namespace {

// A crash signal sent to this very process with `code`, as another system's
// kill or sigqueue would send it: the kernel lets a process give its own
// signals any code.
void send_to_self(int sig, int code) {
    siginfo_t info{};
    info.si_signo = sig;
    info.si_code = code;
    info.si_pid = getpid();
    info.si_uid = getuid();
#ifdef SYS_rt_tgsigqueueinfo
    syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), sig, &info);
#else
    sigqueue(getpid(), sig, sigval{});
#endif
}

}  // namespace

// A crash signal someone sent, whatever its code: the terminal's reset, and
// then either the crash again (a code this system gives sent signals) or,
// where the code is one only a fault could have here and the fault does not
// come again, the program told to end: it does not run on as if nothing
// had happened.
TEST(TerminalSignals, ACrashSignalSentWithAnyCodeEndsTheProgram) {
#ifndef SYS_rt_tgsigqueueinfo
    GTEST_SKIP() << "this system cannot send a signal with a code of its choice";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace terminal;
    std::vector<SentSignalCode> codes(this_system_signal_codes.sent.begin(),
                                      this_system_signal_codes.sent.end());
    for (const SystemSignalCodes* other : {&macos_signal_codes, &freebsd_signal_codes}) {
        codes.insert(codes.end(), other->positive_sent.begin(), other->positive_sent.end());
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        for (const SentSignalCode& c : codes) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " with " + c.name + " " +
                         std::to_string(c.code));
            const auto crash = [sig, &c] {
                signal(sig, SIG_DFL);
                TerminalSignals signals(some_modes());
                send_to_self(sig, c.code);
                // The handler returned: the program carries on to its way out.
                _exit(TerminalSignals::ending_signal() == sig ? 7 : 8);
            };
            if (sent_by_someone(this_system_signal_codes, c.code)) {
                EXPECT_EXIT(crash(), ::testing::KilledBySignal(sig), "");
            } else {
                EXPECT_EXIT(crash(), ::testing::ExitedWithCode(7), "");
            }
        }
    }
#endif
}

namespace {

// Never reached: it only keeps the compiler from seeing a recursion without
// end.
volatile int deepest = -1;

// Deeper and deeper, a page of stack a call, until the stack runs out.
int overflow(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == deepest) return 0;
    return overflow(depth + 1) + frame[0];
}

}  // namespace

// A stack overflow leaves no stack to run a handler on: the crash handler
// has a stack of its own, and the terminal still gets its reset.
TEST(TerminalSignals, RestoresTheTerminalAfterAStackOverflow) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        signal(SIGSEGV, SIG_DFL);
        TerminalSignals signals(some_modes());
        signals.set_crash_reset("reset");
        overflow(0);
        _exit(0);
    }
    close(out[1]);
    std::string written;
    char buffer[64];
    ssize_t r;
    while ((r = read(out[0], buffer, sizeof buffer)) > 0)
        written.append(buffer, static_cast<std::size_t>(r));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
    EXPECT_EQ(written, "reset");
}
