// Signals while the terminal device holds the terminal. The handlers do only
// what a signal handler may: an ending signal (SIGTERM, SIGHUP, SIGQUIT,
// SIGINT), a stop (SIGTSTP), a continue and a window-size change are noted in
// flags and wake the device's wait through a pipe; the device acts on them in
// its own time. An ending signal also starts a clock: should the way out
// still hold the terminal after `ending_time_limit_seconds` (a terminal that
// takes no more output holds every write), the terminal is restored as far
// as it can still be written to and the program ends by that signal.
//
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) cannot wait: its handler
// puts back the terminal modes saved at start and writes the terminal's reset
// sequences, both async-signal-safe and neither waiting on the terminal
// without end, then hands the crash on to whatever handled it before (a
// sanitizer's report), or to the default action, so the crash still happens
// as it would have. A fault is told from a signal someone sent by the
// system's own codes (terminal/signal_codes.h); a "fault" that does not come
// again ends the program as an ending signal does. Signals the program was
// started with ignored (as under nohup) stay ignored.
//
// The handlers and their flags belong to the process, so there is at most
// one TerminalSignals at a time; making a second one while the first lives
// is refused.
#pragma once

#include <termios.h>

#include <string_view>

class TerminalSignals {
  public:
    // How long the program's way out may take once an ending signal has
    // come, before the terminal's signals end it without waiting for a
    // terminal that takes no more output.
    static constexpr unsigned ending_time_limit_seconds = 2;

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
