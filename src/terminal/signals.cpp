#include "signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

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

struct Saved {
    int signal;
    struct sigaction action;
};
std::array<Saved, ending_signals.size() + crash_signals.size() + 3> saved{};
std::size_t saved_count = 0;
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

void on_crash(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &crash_modes);
    for (sig_atomic_t done = 0; done < crash_reset_length;) {
        const ssize_t r = write(STDOUT_FILENO, crash_reset + done, crash_reset_length - done);
        if (r <= 0) break;
        done += static_cast<sig_atomic_t>(r);
    }
    // SA_RESETHAND has put the default action back, so this ends the process.
    raise(sig);
}

void install(int sig, void (*handler)(int), int flags, bool keep_ignored) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    saved[saved_count++] = Saved{sig, old};
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

}  // namespace

TerminalSignals::TerminalSignals(const termios& saved_modes) {
    crash_modes = saved_modes;
    ending = 0;
    resized = 0;
    stop_asked = 0;
    continued = 0;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }

    // A stack of its own lets the crash handler run after a stack overflow.
    crash_stack.ss_size = SIGSTKSZ > 65536 ? SIGSTKSZ : 65536;
    crash_stack.ss_sp = std::malloc(crash_stack.ss_size);
    crash_stack.ss_flags = 0;
    if (crash_stack.ss_sp != nullptr) sigaltstack(&crash_stack, nullptr);

    saved_count = 0;
    for (int sig : ending_signals)
        install(sig, on_ending, SA_RESTART, true);
    install(SIGWINCH, on_resize, SA_RESTART, false);
    install(SIGTSTP, on_stop, SA_RESTART, true);
    install(SIGCONT, on_continue, SA_RESTART, false);
    for (int sig : crash_signals) {
        install(sig, on_crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK, false);
    }
}

TerminalSignals::~TerminalSignals() {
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
        close(fd);
        fd = -1;
    }
}

void TerminalSignals::set_crash_reset(std::string_view sequence) {
    const std::size_t n =
        sequence.size() < sizeof crash_reset ? sequence.size() : sizeof crash_reset - 1;
    crash_reset_length = 0;
    std::memcpy(crash_reset, sequence.data(), n);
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
