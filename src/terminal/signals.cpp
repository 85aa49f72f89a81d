#include "terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "terminal/signal_codes.h"
#include "waiter.h"

using terminal::sent_by_someone;
using terminal::this_system_signal_codes;

// The table of the system this is built for agrees with its own headers.
static_assert(sent_by_someone(this_system_signal_codes, SI_USER));
static_assert(sent_by_someone(this_system_signal_codes, SI_QUEUE));
static_assert(sent_by_someone(this_system_signal_codes, SI_TIMER));
static_assert(sent_by_someone(this_system_signal_codes, SI_MESGQ));
static_assert(sent_by_someone(this_system_signal_codes, SI_ASYNCIO));
#ifdef SI_TKILL
static_assert(sent_by_someone(this_system_signal_codes, SI_TKILL));
#endif
#ifdef SI_LWP
static_assert(sent_by_someone(this_system_signal_codes, SI_LWP));
#endif
#ifdef SI_NOINFO
static_assert(sent_by_someone(this_system_signal_codes, SI_NOINFO));
#endif
#if defined(__linux__) && defined(SI_KERNEL)
static_assert(!sent_by_someone(this_system_signal_codes, SI_KERNEL));
#endif

namespace {

volatile sig_atomic_t ending = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stop_asked = 0;
volatile sig_atomic_t continued = 0;
int wake_pipe[2] = {-1, -1};

termios crash_modes{};
char crash_reset[256];
volatile sig_atomic_t crash_reset_length = 0;

constexpr std::array ending_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::array crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Every signal `install` may take over: the ending and crash signals, and
// SIGWINCH, SIGTSTP, SIGCONT and SIGALRM.
constexpr std::size_t handled_signals = ending_signals.size() + crash_signals.size() + 4;

struct Saved {
    int signal;
    struct sigaction action;
};
std::array<Saved, handled_signals> saved{};
std::size_t saved_count = 0;
bool instance_alive = false;
stack_t crash_stack{};

void wake() {
    const int saved_errno = errno;
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        const ssize_t r = write(wake_pipe[1], &byte, 1);
        (void)r;  // a full pipe already wakes the device
    }
    errno = saved_errno;
}

// Once the program is to end, its way out gets `ending_time_limit_seconds`.
// A terminal that has stopped taking output (its window frozen, a link gone
// quiet) holds a write, curses' own included, or the wait for the output to
// drain, without end; when the time runs out with the terminal still held,
// `on_overdue` ends the program by the signal that asked it to end.
void note_ending(int sig) {
    if (ending != 0) return;
    ending = sig;
    alarm(TerminalSignals::ending_time_limit_seconds);
}

void on_ending(int sig) {
    const int saved_errno = errno;
    note_ending(sig);
    wake();
    errno = saved_errno;
}

void on_resize(int) {
    resized = 1;
    wake();
}

void on_stop(int) {
    stop_asked = 1;
    wake();
}

void on_continue(int) {
    continued = 1;
    wake();
}

// What handled `sig` before the terminal was taken over; nothing where it
// was not taken over.
const struct sigaction* handled_before(int sig) {
    for (std::size_t i = 0; i < saved_count; ++i) {
        if (saved[i].signal == sig) return &saved[i].action;
    }
    return nullptr;
}

// The terminal modes saved at start and the reset sequence, from a signal
// handler: nothing here may wait on the terminal without end, since a
// terminal that takes no more output is one way to get here. The reset is
// written without blocking, waiting for room a little at most.
void restore_terminal_now() {
    tcsetattr(STDIN_FILENO, TCSANOW, &crash_modes);
    const sig_atomic_t length = crash_reset_length;
    // Pairs with the fence in set_crash_reset: the bytes are read only after
    // the length that says they are complete.
    std::atomic_signal_fence(std::memory_order_acquire);
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    const bool made_non_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                                   fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
    constexpr timespec wait_for_room{0, 50'000'000};
    int waits_left = 10;
    for (sig_atomic_t done = 0; done < length;) {
        const ssize_t r = write(STDOUT_FILENO, crash_reset + done, length - done);
        if (r > 0) {
            done += static_cast<sig_atomic_t>(r);
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits_left-- > 0) {
            wait_for_output_room(STDOUT_FILENO, &wait_for_room);
        } else if (!(r < 0 && errno == EINTR)) {
            break;
        }
    }
    if (made_non_blocking) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

void on_crash(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    restore_terminal_now();
    // The crash goes on to whoever handled it before (a sanitizer, which
    // reports it), or else to the default action SA_RESETHAND has put back.
    if (const struct sigaction* before = handled_before(sig)) sigaction(sig, before, nullptr);
    // A fault the processor raised happens again when the handler returns,
    // now with the handler before, which sees the fault's own address and
    // registers. A signal sent by someone (abort, kill, sigqueue) is sent
    // again. The codes that tell them apart are the system's own.
    const bool sent = info == nullptr || sig == SIGABRT ||
                      sent_by_someone(this_system_signal_codes, info->si_code);
    if (sent) {
        raise(sig);
    } else {
        // Should the fault not come again (a signal sent with a code no
        // sender has here, which only the process itself or a debugger can
        // do), the program must not run on without its terminal: it ends
        // as it does for an ending signal.
        note_ending(sig);
        wake();
    }
    errno = saved_errno;
}

// The way out has outlived its time limit, held by a terminal that takes
// no more output: the terminal is restored as far as it still can be, and
// the program ends by the signal that asked it to.
void on_overdue(int) {
    const int sig = ending;
    if (sig == 0) return;  // not the way out's clock
    restore_terminal_now();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    sigset_t just_it;
    sigemptyset(&just_it);
    sigaddset(&just_it, sig);
    sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
    raise(sig);
}

template <class Handler>
void install(int sig, Handler handler, int flags, bool keep_ignored) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    if (saved_count == saved.size())
        throw std::logic_error("more signals than places to save them");
    saved[saved_count++] = Saved{sig, old};
    struct sigaction action {};
    if constexpr (std::is_same_v<Handler, void (*)(int)>) {
        action.sa_handler = handler;
        action.sa_flags = flags;
    } else {
        action.sa_sigaction = handler;
        action.sa_flags = flags | SA_SIGINFO;
    }
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// Puts back everything the constructor took over, in reverse.
void give_back() {
    // The terminal is given back: the way out has nothing left to be held by.
    alarm(0);
    while (saved_count > 0) {
        const Saved& s = saved[--saved_count];
        sigaction(s.signal, &s.action, nullptr);
    }
    if (crash_stack.ss_sp != nullptr) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(crash_stack.ss_sp);
        crash_stack.ss_sp = nullptr;
    }
    for (int& fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    instance_alive = false;
}

}  // namespace

TerminalSignals::TerminalSignals(const termios& saved_modes) {
    if (instance_alive) throw std::logic_error("the terminal's signals are already taken over");
    crash_modes = saved_modes;
    ending = 0;
    resized = 0;
    stop_asked = 0;
    continued = 0;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    instance_alive = true;

    // A stack of its own lets the crash handler run after a stack overflow.
    crash_stack.ss_size = SIGSTKSZ > 65536 ? SIGSTKSZ : 65536;
    crash_stack.ss_sp = std::malloc(crash_stack.ss_size);
    crash_stack.ss_flags = 0;
    if (crash_stack.ss_sp != nullptr) sigaltstack(&crash_stack, nullptr);

    saved_count = 0;
    try {
        // The way out's clock first: an ending signal may start it at once.
        install(SIGALRM, on_overdue, SA_ONSTACK, false);
        for (int sig : ending_signals)
            install(sig, on_ending, SA_RESTART, true);
        install(SIGWINCH, on_resize, SA_RESTART, false);
        install(SIGTSTP, on_stop, SA_RESTART, true);
        install(SIGCONT, on_continue, SA_RESTART, false);
        for (int sig : crash_signals) {
            install(sig, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK, false);
        }
    } catch (...) {
        give_back();
        throw;
    }
}

TerminalSignals::~TerminalSignals() {
    give_back();
}

void TerminalSignals::set_crash_reset(std::string_view sequence) {
    const std::size_t n =
        sequence.size() < sizeof crash_reset ? sequence.size() : sizeof crash_reset - 1;
    // The crash handler may run between any two of these steps: it sees
    // either no sequence or the whole one, since the compiler may not move
    // the copy across the fences.
    crash_reset_length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(crash_reset, sequence.data(), n);
    std::atomic_signal_fence(std::memory_order_release);
    crash_reset_length = static_cast<sig_atomic_t>(n);
}

int TerminalSignals::wake_fd() const {
    return wake_pipe[0];
}

void TerminalSignals::drain() {
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

int TerminalSignals::ending_signal() {
    return ending;
}

bool TerminalSignals::take_resize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

bool TerminalSignals::take_stop() {
    if (!stop_asked) return false;
    stop_asked = 0;
    return true;
}

bool TerminalSignals::take_continue() {
    if (!continued) return false;
    continued = 0;
    return true;
}

void TerminalSignals::stop_now() {
    struct sigaction ours {};
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGTSTP, &plain, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    kill(getpid(), SIGTSTP);
    // Here the process is stopped until someone continues it.
    sigaction(SIGTSTP, &ours, nullptr);
}
