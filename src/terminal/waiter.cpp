// The waiter's ways of sleeping, each built only where the system has it:
// epoll or kqueue for the event queue, ppoll or pselect for polling. What
// each system gets is decided in cmake/system_checks.cmake.
#include "waiter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#if SUDBINKA_HAVE_EPOLL
#include <sys/epoll.h>
#elif SUDBINKA_HAVE_KQUEUE
// Older BSDs want sys/types.h before sys/event.h.
#include <sys/types.h>

#include <sys/event.h>
#include <sys/time.h>
#endif
#include <poll.h>
#include <sys/select.h>

std::vector<TerminalWaiter::Way> TerminalWaiter::ways() {
#if SUDBINKA_HAVE_EPOLL || SUDBINKA_HAVE_KQUEUE
    return {Way::event_queue, Way::poll};
#else
    return {Way::poll};
#endif
}

TerminalWaiter::TerminalWaiter(int wake_fd, Way way) : wake_fd_(wake_fd) {
    if (way == Way::event_queue) set_up_queue();
}

TerminalWaiter::~TerminalWaiter() {
    give_up_queue();
}

void TerminalWaiter::give_up_queue() {
    if (queue_ >= 0) close(queue_);
    queue_ = -1;
}

int TerminalWaiter::wait(bool read_terminal, const timespec* timeout, Woken& woken) {
    woken = Woken{};
    if (queue_ >= 0 && read_terminal != reading_ && !watch_terminal(read_terminal)) {
        give_up_queue();
    }
    if (queue_ >= 0) {
        const int n = wait_in_queue(timeout, woken);
        // Any refusal but an interruption means the queue cannot serve here:
        // polling can, and a refused call would be refused every time.
        if (n >= 0 || errno == EINTR) return n;
        give_up_queue();
        woken = Woken{};
    }
    return poll_once(read_terminal, timeout, woken);
}

#if SUDBINKA_HAVE_EPOLL

void TerminalWaiter::set_up_queue() {
    queue_ = epoll_create1(EPOLL_CLOEXEC);
    if (queue_ < 0) return;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wake_fd_;
    epoll_event input{};
    input.events = EPOLLIN;
    input.data.fd = STDIN_FILENO;
    // epoll refuses what it cannot watch (a regular file as input, say).
    if (epoll_ctl(queue_, EPOLL_CTL_ADD, wake_fd_, &wake) != 0 ||
        epoll_ctl(queue_, EPOLL_CTL_ADD, STDIN_FILENO, &input) != 0) {
        give_up_queue();
    }
}

bool TerminalWaiter::watch_terminal(bool read_terminal) {
    // A hang-up or an error still wakes the wait, as with poll.
    epoll_event input{};
    input.events = read_terminal ? static_cast<unsigned>(EPOLLIN) : 0u;
    input.data.fd = STDIN_FILENO;
    if (epoll_ctl(queue_, EPOLL_CTL_MOD, STDIN_FILENO, &input) != 0) return false;
    reading_ = read_terminal;
    return true;
}

int TerminalWaiter::wait_in_queue(const timespec* timeout, Woken& woken) {
    epoll_event events[2];
    const int n = epoll_pwait2(queue_, events, 2, timeout, nullptr);
    for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_fd_) {
            woken.signalled = true;
        } else if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
            woken.readable = true;
        }
    }
    return n;
}

#elif SUDBINKA_HAVE_KQUEUE

void TerminalWaiter::set_up_queue() {
    queue_ = kqueue();
    if (queue_ < 0) return;
    struct kevent changes[2];
    EV_SET(&changes[0], wake_fd_, EVFILT_READ, EV_ADD, 0, 0, nullptr);
    EV_SET(&changes[1], STDIN_FILENO, EVFILT_READ, EV_ADD, 0, 0, nullptr);
    if (fcntl(queue_, F_SETFD, FD_CLOEXEC) != 0 ||
        kevent(queue_, changes, 2, nullptr, 0, nullptr) != 0) {
        give_up_queue();
    }
}

bool TerminalWaiter::watch_terminal(bool read_terminal) {
    struct kevent change;
    EV_SET(&change, STDIN_FILENO, EVFILT_READ, read_terminal ? EV_ENABLE : EV_DISABLE, 0, 0,
           nullptr);
    if (kevent(queue_, &change, 1, nullptr, 0, nullptr) != 0) return false;
    reading_ = read_terminal;
    return true;
}

int TerminalWaiter::wait_in_queue(const timespec* timeout, Woken& woken) {
    struct kevent events[2];
    const int n = kevent(queue_, nullptr, 0, events, 2, timeout);
    for (int i = 0; i < n; ++i) {
        // End of input and errors come as events of the terminal too: the
        // read that follows tells them apart.
        if (events[i].ident == static_cast<uintptr_t>(wake_fd_)) {
            woken.signalled = true;
        } else {
            woken.readable = true;
        }
    }
    return n;
}

#else

void TerminalWaiter::set_up_queue() {}
bool TerminalWaiter::watch_terminal(bool) {
    return false;
}
int TerminalWaiter::wait_in_queue(const timespec*, Woken&) {
    errno = ENOSYS;
    return -1;
}

#endif

#if SUDBINKA_HAVE_PPOLL

int TerminalWaiter::poll_once(bool read_terminal, const timespec* timeout, Woken& woken) const {
    pollfd fds[2] = {
        {wake_fd_, POLLIN, 0},
        {STDIN_FILENO, static_cast<short>(read_terminal ? POLLIN : 0), 0},
    };
    const int n = ppoll(fds, 2, timeout, nullptr);
    woken.signalled = n > 0 && fds[0].revents != 0;
    woken.readable = n > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    return n;
}

#else

// select reports end of input and a hang-up as readable too.
int TerminalWaiter::poll_once(bool read_terminal, const timespec* timeout, Woken& woken) const {
    if (wake_fd_ >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(wake_fd_, &readable);
    if (read_terminal) FD_SET(STDIN_FILENO, &readable);
    const int n = pselect(std::max(wake_fd_, STDIN_FILENO) + 1, &readable, nullptr, nullptr,
                          timeout, nullptr);
    woken.signalled = n > 0 && FD_ISSET(wake_fd_, &readable);
    woken.readable = n > 0 && read_terminal && FD_ISSET(STDIN_FILENO, &readable);
    return n;
}

#endif

int wait_for_output_room(int fd, const timespec* limit) {
#if SUDBINKA_HAVE_PPOLL
    // Where ppoll is, poll takes terminals (Linux, the BSDs).
    int milliseconds = -1;
    if (limit != nullptr) {
        const long rounded_up = (limit->tv_nsec + 999'999) / 1'000'000;
        milliseconds =
            static_cast<int>(std::min<long>(limit->tv_sec, 1'000'000) * 1000 + rounded_up);
    }
    pollfd out{fd, POLLOUT, 0};
    const int n = poll(&out, 1, milliseconds);
    if (n < 0 && errno == EINTR) return n;
    if (n == 0 || (n > 0 && (out.revents & POLLNVAL) == 0)) return n;
#endif
    if (fd < FD_SETSIZE) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(fd, &writable);
        const int n = pselect(fd + 1, nullptr, &writable, nullptr, limit, nullptr);
        if (n >= 0 || errno == EINTR) return n;
    }
    timespec pause{0, 10'000'000};
    if (limit != nullptr && (limit->tv_sec < pause.tv_sec ||
                             (limit->tv_sec == pause.tv_sec && limit->tv_nsec < pause.tv_nsec))) {
        pause = *limit;
    }
    return nanosleep(&pause, nullptr) == 0 ? 0 : -1;
}
