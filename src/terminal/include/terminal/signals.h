// Signals while the terminal device holds the terminal. The handlers do only
// what a signal handler may: an ending signal (SIGTERM, SIGHUP, SIGQUIT,
// SIGINT), a stop (SIGTSTP), a continue and a window-size change are noted in
// flags and wake the device's wait through a pipe; the device acts on them in
// its own time. A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) cannot
// wait: its handler puts back the terminal modes saved at start and writes
// the terminal's reset sequences, both async-signal-safe, then hands the
// crash on to whatever handled it before (a sanitizer's report), or to the
// default action, so the crash still happens as it would have. Signals the program was started
// with ignored (as under nohup) stay ignored.
//
// The handlers and their flags belong to the process, so there is at most
// one TerminalSignals at a time; making a second one while the first lives
// is refused.
#pragma once

#include <termios.h>

#include <string_view>

class TerminalSignals {
  public:
    // `saved_modes` are the terminal modes to put back after a crash.
    // Throws std::logic_error while another TerminalSignals exists.
    explicit TerminalSignals(const termios& saved_modes);
    // Puts back the handling found at start.
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Written to the terminal after a crash (at most 255 bytes are kept).
    void set_crash_reset(std::string_view sequence);

    // Readable whenever a signal has arrived since the last `drain`.
    int wake_fd() const;
    void drain();

    // The ending signal that arrived first, 0 while none has.
    static int ending_signal();
    bool take_resize();
    bool take_stop();
    bool take_continue();

    // Stops the process as SIGTSTP would have; returns once it is continued.
    void stop_now();
};
