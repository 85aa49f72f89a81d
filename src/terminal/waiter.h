// How the terminal device sleeps: on the terminal and the signal pipe at
// once, to the nanosecond where the system allows, never spinning. Every
// paced step of an animation ends in one such sleep, so its cost counts: the
// wait is a kernel event queue made once (epoll on Linux, kqueue on the
// BSDs), since polling the terminal anew at each sleep costs a good part of a
// step. Where there is no such queue (macOS, or a build without them), or
// the kernel refuses it (before Linux 5.11 epoll_pwait2 does not exist, and a
// container's seccomp profile may answer EPERM), the waiter polls: ppoll
// where there is one, else pselect, which also takes terminals on macOS,
// where poll does not. The way changes only from the queue to polling, and
// then for good.
#pragma once

#include <time.h>

#include <vector>

class TerminalWaiter {
  public:
    enum class Way {
        event_queue,  // epoll or kqueue, set up once
        poll,         // ppoll or pselect, asked anew each time
    };
    // The ways this build can wait, best first.
    static std::vector<Way> ways();

    explicit TerminalWaiter(int wake_fd, Way way = ways().front());
    ~TerminalWaiter();
    TerminalWaiter(const TerminalWaiter&) = delete;
    TerminalWaiter& operator=(const TerminalWaiter&) = delete;

    struct Woken {
        bool signalled = false;  // the signal pipe has something
        bool readable = false;   // the terminal has input, or has gone
    };
    // Waits at most `timeout` (none: until something happens), watching the
    // terminal's input only with `read_terminal`. -1 with errno set when the
    // wait failed, EINTR included. While the terminal is not watched, only
    // epoll and ppoll still wake for its hang-up; with the other ways the
    // hang-up waits for the next look at the terminal (its SIGHUP does not).
    int wait(bool read_terminal, const timespec* timeout, Woken& woken);

    // The way the waiter waits now.
    Way way() const { return queue_ >= 0 ? Way::event_queue : Way::poll; }

  private:
    void set_up_queue();
    void give_up_queue();
    bool watch_terminal(bool read_terminal);
    int wait_in_queue(const timespec* timeout, Woken& woken);
    int poll_once(bool read_terminal, const timespec* timeout, Woken& woken) const;

    int wake_fd_;
    int queue_ = -1;  // the epoll set or the kqueue; -1 when polling
    bool reading_ = true;
};

// Waits at most `limit` (none: without end) until `fd`, which takes no more
// output, may take some: in poll where it takes terminals, else in pselect
// (macOS's poll refuses terminals), else, where neither takes `fd`, in a
// short sleep, so that a writer trying again never spins. Returns as soon as
// a signal arrives (-1 with errno EINTR), else 0 or more. Safe in a signal
// handler.
int wait_for_output_room(int fd, const timespec* limit);
