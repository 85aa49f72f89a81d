// A slow link between a terminal and a program, as ssh to a far machine is:
// runs COMMAND on a pseudo-terminal of its own and relays both ways, each
// byte 300 ms late and in order. Whatever the terminal sends that holds an
// answer to a question (an OSC string, a report with a private marker, a
// cursor position) is split at a random byte, the rest following up to a
// second later still.
//
//   sudbinka_slow_link LOG COMMAND [ARGUMENT...]
//
// LOG gets a line for each split ("split 23 bytes at 7, 412 ms between"),
// each question for the cursor position the program asks ("asked for the
// cursor position"), and at the end whether the program left its terminal's
// modes as it found them ("modes restored" or "modes changed"). The window
// size follows the terminal's. The exit status is the program's (128 and
// the signal where a signal ended it); the terminal gone, the program's
// terminal hangs up too. SUDBINKA_LINK_SEED sets the random seed.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <regex>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto link_delay = 300ms;
constexpr int longest_split_pause_ms = 1000;

struct Delayed {
    Clock::time_point due;
    std::string bytes;
};

// Bytes on their way one way, in order.
class Direction {
  public:
    void add(std::string bytes, Clock::duration extra = {}) {
        const Clock::time_point now = Clock::now();
        Clock::time_point due = now + link_delay;
        if (!queue_.empty()) due = std::max(due, queue_.back().due);
        queue_.push_back({due + extra, std::move(bytes)});
    }
    // What is due by now, written to `fd`; false once `fd` takes no more.
    bool deliver(int fd) {
        const Clock::time_point now = Clock::now();
        while (!queue_.empty() && queue_.front().due <= now) {
            std::string& b = queue_.front().bytes;
            while (!b.empty()) {
                const ssize_t n = write(fd, b.data(), b.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                b.erase(0, static_cast<std::size_t>(n));
            }
            queue_.pop_front();
        }
        return true;
    }
    bool empty() const { return queue_.empty(); }
    // Milliseconds until the next bytes are due, -1 for none.
    int next_ms() const {
        if (queue_.empty()) return -1;
        const auto left = queue_.front().due - Clock::now();
        return static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }

  private:
    std::deque<Delayed> queue_;
};

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;

void on_signal(int sig) {
    if (sig == SIGWINCH) resized = 1;
    const int saved = errno;
    const char b = 0;
    [[maybe_unused]] const ssize_t r = write(wake_pipe[1], &b, 1);
    errno = saved;
}

bool holds_answer(const std::string& bytes) {
    static const std::regex answer(R"(\x1b\]|\x1b\[[?>]|\x1b\[[0-9]+;[0-9]+R)");
    return std::regex_search(bytes, answer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sudbinka_slow_link LOG COMMAND [ARGUMENT...]\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    if (log == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::setvbuf(log, nullptr, _IOLBF, 0);
    std::mt19937 random;
    const char* seed = std::getenv("SUDBINKA_LINK_SEED");
    const unsigned seed_value = seed != nullptr
                                    ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10))
                                    : std::random_device{}();
    random.seed(seed_value);
    std::fprintf(log, "seed %u\n", seed_value);

    termios outer{};
    const bool outer_is_terminal = tcgetattr(STDIN_FILENO, &outer) == 0;
    winsize size{};
    ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
    if (pipe(wake_pipe) != 0) return 2;

    int master = -1;
    const pid_t child = forkpty(&master, nullptr, outer_is_terminal ? &outer : nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    termios inner_before{};
    tcgetattr(master, &inner_before);

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGCHLD, &action, nullptr);
    if (outer_is_terminal) {
        termios raw = outer;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }

    Direction to_program;
    Direction to_terminal;
    bool program_done = false;
    bool terminal_gone = false;
    std::string asked;  // the program's last bytes, for a question split between writes
    for (;;) {
        if (resized) {
            resized = 0;
            if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
        }
        if (!to_terminal.deliver(STDOUT_FILENO)) terminal_gone = true;
        if (!program_done && !to_program.deliver(master)) program_done = true;
        if (terminal_gone || (program_done && to_terminal.empty())) break;

        int timeout = to_terminal.next_ms();
        const int other = to_program.next_ms();
        if (other >= 0 && (timeout < 0 || other < timeout)) timeout = other;
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                         {program_done ? -1 : master, POLLIN, 0},
                         {wake_pipe[0], POLLIN, 0}};
        if (poll(fds, 3, timeout) < 0 && errno != EINTR) break;
        char buffer[4096];
        if (fds[2].revents != 0) {
            [[maybe_unused]] const ssize_t r = read(wake_pipe[0], buffer, sizeof buffer);
        }
        if (fds[0].revents != 0) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                terminal_gone = true;
                break;
            }
            std::string bytes(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > 1 && holds_answer(bytes)) {
                const std::size_t cut = 1 + random() % (bytes.size() - 1);
                const int pause = static_cast<int>(random() % (longest_split_pause_ms + 1));
                std::fprintf(log, "split %zu bytes at %zu, %d ms between\n", bytes.size(), cut,
                             pause);
                to_program.add(bytes.substr(0, cut));
                to_program.add(bytes.substr(cut), std::chrono::milliseconds(pause));
            } else {
                to_program.add(std::move(bytes));
            }
        }
        if (fds[1].revents != 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                program_done = true;  // EIO: the program and its terminal are gone
            } else {
                std::string bytes(buffer, static_cast<std::size_t>(n));
                asked += bytes;
                for (std::size_t at = asked.find("\x1b[6n"); at != std::string::npos;
                     at = asked.find("\x1b[6n", at + 1))
                    std::fprintf(log, "asked for the cursor position\n");
                const std::size_t keep = std::min<std::size_t>(asked.size(), 3);
                asked.erase(0, asked.size() - keep);
                to_terminal.add(std::move(bytes));
            }
        }
    }

    termios inner_after{};
    const bool inner_known = tcgetattr(master, &inner_after) == 0;
    if (terminal_gone) close(master);  // the program's terminal hangs up
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (inner_known && !terminal_gone) {
        const bool same =
            inner_after.c_iflag == inner_before.c_iflag &&
            inner_after.c_oflag == inner_before.c_oflag &&
            inner_after.c_cflag == inner_before.c_cflag &&
            inner_after.c_lflag == inner_before.c_lflag &&
            std::memcmp(inner_after.c_cc, inner_before.c_cc, sizeof inner_after.c_cc) == 0;
        std::fprintf(log, same ? "modes restored\n" : "modes changed\n");
    }
    if (outer_is_terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &outer);
    std::fclose(log);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}
