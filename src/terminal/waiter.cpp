#include "waiter.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

TerminalWaiter::TerminalWaiter(int wake_fd) : wake_fd_(wake_fd) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wake_fd_;
    epoll_event input{};
    input.events = EPOLLIN;
    input.data.fd = STDIN_FILENO;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_fd_, &wake) != 0 ||
        epoll_ctl(epoll_, EPOLL_CTL_ADD, STDIN_FILENO, &input) != 0) {
        close(epoll_);
        epoll_ = -1;
    }
}

TerminalWaiter::~TerminalWaiter() {
    if (epoll_ >= 0) close(epoll_);
}

int TerminalWaiter::wait(bool read_terminal, const timespec* timeout, Woken& woken) {
    woken = Woken{};
    if (epoll_ < 0) return poll_once(read_terminal, timeout, woken);
    if (read_terminal != reading_) {
        // A hang-up or an error still wakes the wait, as with poll.
        epoll_event input{};
        input.events = read_terminal ? static_cast<unsigned>(EPOLLIN) : 0u;
        input.data.fd = STDIN_FILENO;
        if (epoll_ctl(epoll_, EPOLL_CTL_MOD, STDIN_FILENO, &input) != 0) return -1;
        reading_ = read_terminal;
    }
    epoll_event events[2];
    const int n = epoll_pwait2(epoll_, events, 2, timeout, nullptr);
    if (n < 0 && errno == ENOSYS) {
        close(epoll_);
        epoll_ = -1;
        return poll_once(read_terminal, timeout, woken);
    }
    for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_fd_) {
            woken.signalled = true;
        } else if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
            woken.readable = true;
        }
    }
    return n;
}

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
