// The terminal device's waiter, in every way this build can wait: the event
// queue where the system has one, and the polling that macOS, the portable
// build and a kernel refusing the queue take. Standard input is swapped for
// a pipe the test writes, so "the terminal" is something the test controls.
#include "waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__linux__) && __has_include(<linux/seccomp.h>)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#define SUDBINKA_TEST_SECCOMP 1
#endif

namespace {

using Way = TerminalWaiter::Way;

const char* name_of(Way way) {
    return way == Way::event_queue ? "event queue" : "poll";
}

// Standard input replaced, for as long as it lives, by the read end of a
// pipe: `type` writes to it as a terminal's keyboard would, `hang_up`
// closes the other end as a terminal that has gone.
class FakeTerminal {
  public:
    FakeTerminal() {
        saved_ = dup(STDIN_FILENO);
        int fds[2];
        if (saved_ < 0 || pipe(fds) != 0) throw std::runtime_error("no pipe for the terminal");
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        keyboard_ = fds[1];
    }
    ~FakeTerminal() {
        hang_up();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    void type(const std::string& keys) const {
        ASSERT_EQ(write(keyboard_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void hang_up() {
        if (keyboard_ >= 0) close(keyboard_);
        keyboard_ = -1;
    }

  private:
    int saved_ = -1;
    int keyboard_ = -1;
};

// The signal handlers' end of the wake pipe and the waiter's.
struct WakePipe {
    WakePipe() {
        if (pipe(fds) != 0) throw std::runtime_error("no wake pipe");
    }
    ~WakePipe() {
        close(fds[0]);
        close(fds[1]);
    }
    void note_signal() const { ASSERT_EQ(write(fds[1], "s", 1), 1); }
    int fds[2];
};

constexpr timespec no_time{0, 0};

// Whether the kernel serves the event queue's wait here: before Linux 5.11
// there is no epoll_pwait2, and the waiter rightly polls from its first wait.
bool queue_serves_here() {
    FakeTerminal terminal;
    WakePipe wake;
    TerminalWaiter waiter(wake.fds[0], Way::event_queue);
    TerminalWaiter::Woken woken;
    waiter.wait(true, &no_time, woken);
    return waiter.way() == Way::event_queue;
}

struct Case {
    const char* name;
    const char* typed;   // what the terminal has sent before the wait
    bool hung_up;        // the terminal has gone before the wait
    bool signalled;      // a signal was noted before the wait
    bool read_terminal;  // whether the wait watches the terminal
    TerminalWaiter::Woken expected;
};

const Case cases[] = {
    {"nothing happens: the time runs out", "", false, false, true, {false, false}},
    {"a signal noted", "", false, true, true, {true, false}},
    {"a key typed", "a", false, false, true, {false, true}},
    {"a key and a signal at once", "a", false, true, true, {true, true}},
    {"a key typed while the backlog is full is left waiting",
     "a",
     false,
     false,
     false,
     {false, false}},
    {"a signal still wakes while the backlog is full", "a", false, true, false, {true, false}},
    {"the terminal gone reads as input", "", true, false, true, {false, true}},
};

}  // namespace

TEST(TerminalWaiter, WakesForWhatHappenedInEveryWay) {
    for (const Way way : TerminalWaiter::ways()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name_of(way)) + ": " + c.name);
            FakeTerminal terminal;
            WakePipe wake;
            TerminalWaiter waiter(wake.fds[0], way);
            ASSERT_EQ(waiter.way(), way);
            terminal.type(c.typed);
            if (c.hung_up) terminal.hang_up();
            if (c.signalled) wake.note_signal();

            TerminalWaiter::Woken woken;
            const int n = waiter.wait(c.read_terminal, &no_time, woken);
            EXPECT_GE(n, 0);
            EXPECT_EQ(woken.signalled, c.expected.signalled);
            EXPECT_EQ(woken.readable, c.expected.readable);
            EXPECT_EQ(n > 0, c.expected.signalled || c.expected.readable);
        }
    }
}

TEST(TerminalWaiter, WatchesTheTerminalAgainOnceTheBacklogHasRoom) {
    const bool queue_serves =
        TerminalWaiter::ways().front() == Way::event_queue && queue_serves_here();
    for (const Way way : TerminalWaiter::ways()) {
        SCOPED_TRACE(name_of(way));
        FakeTerminal terminal;
        WakePipe wake;
        TerminalWaiter waiter(wake.fds[0], way);
        terminal.type("ab");
        TerminalWaiter::Woken woken;
        ASSERT_EQ(waiter.wait(false, &no_time, woken), 0);
        EXPECT_FALSE(woken.readable);
        ASSERT_GT(waiter.wait(true, &no_time, woken), 0);
        EXPECT_TRUE(woken.readable);
        ASSERT_EQ(waiter.wait(false, &no_time, woken), 0);
        EXPECT_FALSE(woken.readable);
        // Turning the terminal's watch off and on is no refusal.
        if (way == Way::poll || queue_serves) {
            EXPECT_EQ(waiter.way(), way);
        }
    }
}

// With no time limit the wait lasts until something happens, here a signal
// noted from another thread.
TEST(TerminalWaiter, WaitsWithoutALimitUntilASignalIsNoted) {
    for (const Way way : TerminalWaiter::ways()) {
        SCOPED_TRACE(name_of(way));
        FakeTerminal terminal;
        WakePipe wake;
        TerminalWaiter waiter(wake.fds[0], way);
        std::thread handler([&wake] { wake.note_signal(); });
        TerminalWaiter::Woken woken;
        int n = 0;
        do {
            n = waiter.wait(true, nullptr, woken);
        } while (n < 0 && errno == EINTR);
        handler.join();
        EXPECT_GT(n, 0);
        EXPECT_TRUE(woken.signalled);
        EXPECT_FALSE(woken.readable);
    }
}

// A short limit, to the nanosecond, is kept rather than refused or rounded
// into a wait without end.
TEST(TerminalWaiter, ReturnsWhenAShortLimitRunsOut) {
    for (const Way way : TerminalWaiter::ways()) {
        SCOPED_TRACE(name_of(way));
        FakeTerminal terminal;
        WakePipe wake;
        TerminalWaiter waiter(wake.fds[0], way);
        const timespec limit{0, 1'500'001};
        TerminalWaiter::Woken woken;
        EXPECT_EQ(waiter.wait(true, &limit, woken), 0);
        EXPECT_FALSE(woken.signalled || woken.readable);
    }
}

namespace {

void on_nudge(int) {}

}  // namespace

// A signal that cuts the queue's wait short is no refusal: the wait says so
// (EINTR), and the waiter keeps waiting in its queue.
TEST(TerminalWaiter, KeepsItsQueueWhenASignalCutsTheWaitShort) {
    if (TerminalWaiter::ways().front() != Way::event_queue) {
        GTEST_SKIP() << "this build has no event queue (it always polls)";
    }
    if (!queue_serves_here()) GTEST_SKIP() << "this kernel does not serve the event queue's wait";
    struct sigaction nudge {};
    struct sigaction before {};
    nudge.sa_handler = on_nudge;
    sigemptyset(&nudge.sa_mask);
    sigaction(SIGUSR1, &nudge, &before);
    FakeTerminal terminal;
    WakePipe wake;
    TerminalWaiter waiter(wake.fds[0], Way::event_queue);
    // Nudged until the wait has returned, so the nudge cannot come too early.
    std::atomic<bool> returned{false};
    const pthread_t waiting = pthread_self();
    std::thread nudger([&returned, waiting] {
        while (!returned) {
            pthread_kill(waiting, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const timespec limit{20, 0};
    TerminalWaiter::Woken woken;
    const int n = waiter.wait(true, &limit, woken);
    const int error = errno;
    returned = true;
    nudger.join();
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_EQ(waiter.way(), Way::event_queue);
    terminal.type("a");
    EXPECT_GT(waiter.wait(true, &no_time, woken), 0);
    EXPECT_TRUE(woken.readable);
    EXPECT_EQ(waiter.way(), Way::event_queue);
}

// Input the event queue cannot watch (epoll refuses a regular file, as a
// container's seccomp profile refuses epoll itself) leaves the waiter
// polling, which serves: the program does not end for it.
TEST(TerminalWaiter, PollsWhenTheQueueIsRefused) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("a", file);
    std::fflush(file);
    std::rewind(file);
    const int saved = dup(STDIN_FILENO);
    dup2(fileno(file), STDIN_FILENO);
    {
        WakePipe wake;
        TerminalWaiter waiter(wake.fds[0]);
#ifdef __linux__
        EXPECT_EQ(waiter.way(), Way::poll);
#endif
        TerminalWaiter::Woken woken;
        EXPECT_GT(waiter.wait(true, &no_time, woken), 0);
        EXPECT_TRUE(woken.readable);
        EXPECT_FALSE(woken.signalled);
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    std::fclose(file);
}

#if SUDBINKA_TEST_SECCOMP && defined(__NR_epoll_pwait2)

namespace {

// What a container's seccomp profile does to a system call it does not know:
// the call is refused with EPERM, every time.
void refuse_epoll_pwait2() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_epoll_pwait2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fputs("cannot install the seccomp filter\n", stderr);
        std::_Exit(2);
    }
}

// In a child process, since a seccomp filter cannot be taken back: the
// queue is made and the terminal added, then the wait itself is refused.
// The waiter polls instead, at once and from then on.
void wait_with_epoll_pwait2_refused() {
    refuse_epoll_pwait2();
    FakeTerminal terminal;
    WakePipe wake;
    TerminalWaiter waiter(wake.fds[0], Way::event_queue);
    if (waiter.way() != Way::event_queue) std::_Exit(3);
    terminal.type("a");
    TerminalWaiter::Woken woken;
    if (waiter.wait(true, &no_time, woken) <= 0 || !woken.readable) std::_Exit(4);
    if (waiter.way() != Way::poll) std::_Exit(5);
    wake.note_signal();
    if (waiter.wait(true, &no_time, woken) <= 0 || !woken.signalled) std::_Exit(6);
    std::_Exit(0);
}

}  // namespace

TEST(TerminalWaiter, PollsWhenTheKernelRefusesTheWait) {
    const auto ways = TerminalWaiter::ways();
    if (ways.front() != Way::event_queue) {
        GTEST_SKIP() << "this build has no event queue to refuse (it always polls)";
    }
    EXPECT_EXIT(wait_with_epoll_pwait2_refused(), testing::ExitedWithCode(0), "");
}

#endif
