// How the terminal device sleeps: on the terminal and the signal pipe at
// once, to the nanosecond, never spinning. Every paced step of an animation
// ends in one such sleep, so its cost counts: the wait is an epoll set made
// once, since polling the terminal anew at each sleep (poll, ppoll) costs a
// good part of a step. Where the kernel lacks epoll_pwait2 (before Linux
// 5.11) the waiter falls back to ppoll.
#pragma once

#include <time.h>

class TerminalWaiter {
  public:
    explicit TerminalWaiter(int wake_fd);
    ~TerminalWaiter();
    TerminalWaiter(const TerminalWaiter&) = delete;
    TerminalWaiter& operator=(const TerminalWaiter&) = delete;

    struct Woken {
        bool signalled = false;  // the signal pipe has something
        bool readable = false;   // the terminal has input, or has gone
    };
    // Waits at most `timeout` (none: until something happens), watching the
    // terminal's input only with `read_terminal`. -1 with errno set when the
    // wait failed, EINTR included.
    int wait(bool read_terminal, const timespec* timeout, Woken& woken);

  private:
    int poll_once(bool read_terminal, const timespec* timeout, Woken& woken) const;

    int wake_fd_;
    int epoll_ = -1;
    bool reading_ = true;
};
