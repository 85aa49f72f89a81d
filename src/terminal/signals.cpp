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
// SIGWINCH, SIGTSTP and SIGCONT.
constexpr std::size_t handled_signals = ending_signals.size() + crash_signals.size() + 3;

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

void on_ending(int sig) {
    if (ending == 0) ending = sig;
    wake();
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

void on_crash(int sig, siginfo_t* info, void*) {
    tcsetattr(STDIN_FILENO, TCSANOW, &crash_modes);
    const sig_atomic_t length = crash_reset_length;
    // Pairs with the fence in set_crash_reset: the bytes are read only after
    // the length that says they are complete.
    std::atomic_signal_fence(std::memory_order_acquire);
    for (sig_atomic_t done = 0; done < length;) {
        const ssize_t r = write(STDOUT_FILENO, crash_reset + done, length - done);
        if (r <= 0) break;
        done += static_cast<sig_atomic_t>(r);
    }
    // The crash goes on to whoever handled it before (a sanitizer, which
    // reports it), or else to the default action SA_RESETHAND has put back.
    if (const struct sigaction* before = handled_before(sig)) sigaction(sig, before, nullptr);
    // A fault the processor raised happens again when the handler returns,
    // now with the handler before, which sees the fault's own address and
    // registers. A signal sent by someone (abort, kill) is sent again.
    const bool fault = info != nullptr && info->si_code > 0 && sig != SIGABRT;
    if (!fault) raise(sig);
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
