// The program in a pseudo-terminal this helper holds itself, for what a
// terminal multiplexer cannot do: a terminal that stops reading, and crash
// signals whose details (si_code) are the test's choice. Linux only: it
// reads the program's counters in /proc and uses ptrace.
//
//   held_terminal stalled PROGRAM
//       A terminal that takes no more output: the program, stalled in a
//       write, sleeps (its CPU time is printed and must stay far below the
//       wall time) and still ends on SIGTERM, SIGHUP and SIGINT, with its
//       terminal modes given back; with the terminal blocking and left
//       non-blocking by an earlier program.
//   held_terminal sent_crashes PROGRAM
//       SIGSEGV, SIGBUS, SIGFPE and SIGILL sent with the codes macOS, FreeBSD
//       and Linux give sent signals: the program ends, its terminal given
//       back, rather than running on.
//
// Prints PASS, or FAIL and why; leaves no program running.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void sleep_ms(int ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
    nanosleep(&t, nullptr);
}

bool failed = false;

void fail(const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
    failed = true;
}

// The program on the slave side of a pseudo-terminal of 80x25, in a session
// of its own with the terminal as its controlling terminal.
class Held {
  public:
    Held(const char* program, bool non_blocking) {
        winsize size{25, 80, 0, 0};
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
            std::perror("openpty");
            std::exit(2);
        }
        tcgetattr(slave, &before_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd)
                dup2(slave, fd);
            if (slave > 2) close(slave);
            close(master_);
            // As an earlier program may leave it: reads and writes return
            // EAGAIN instead of waiting.
            if (non_blocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
            // As a shell starts it in the foreground, whatever started the
            // test (a shell's background job ignores SIGINT).
            for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
                signal(sig, SIG_DFL);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            unsetenv("COLORTERM");
            unsetenv("NO_COLOR");
            // The sanitizers' own handlers would take these signals for
            // findings of theirs.
            std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
            asan += std::string(asan.empty() ? "" : ":") +
                    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
            setenv("ASAN_OPTIONS", asan.c_str(), 1);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        slave_ = slave;  // kept open: the terminal stays, and its modes can be read
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Held() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(master_);
        close(slave_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    // Reads what the program wrote for up to `ms`.
    void read_for(int ms) {
        pollfd in{master_, POLLIN, 0};
        if (poll(&in, 1, ms) <= 0) return;
        char buffer[65536];
        ssize_t r;
        while ((r = read(master_, buffer, sizeof buffer)) > 0)
            output_.append(buffer, static_cast<std::size_t>(r));
    }

    // Reads until `text` has come, at most `limit` seconds.
    bool read_until(const std::string& text, double limit) {
        const auto start = Clock::now();
        while (output_.find(text) == std::string::npos) {
            if (seconds_since(start) > limit || !running()) return false;
            read_for(50);
        }
        return true;
    }

    // Waits for the end, reading the terminal meanwhile or not; the status
    // as a shell gives it (128 + the signal that ended it), -1 when the
    // program has not ended within `limit` seconds.
    int wait_for_end(double limit, bool reading) {
        const auto start = Clock::now();
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                if (reading) read_for(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (seconds_since(start) > limit) return -1;
            if (reading) {
                read_for(20);
            } else {
                sleep_ms(20);
            }
        }
    }

    bool running() {
        int status = 0;
        if (ended_) return false;
        if (waitpid(pid_, &status, WNOHANG) == 0) return true;
        ended_ = true;
        return false;
    }

    void resize(int rows) {
        winsize size{static_cast<unsigned short>(rows), 80, 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // The terminal's modes now are those it had before the program ran.
    bool modes_restored() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
               std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string output_;
};

// From /proc/PID/io: the bytes the program has written.
long long bytes_written(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return -1;
}

// From /proc/PID/stat: user and system time, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string x; fields >> x;)
        f.push_back(x);
    if (f.size() < 13) return -1;
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The intro has drawn its first screen and waits for a key.
constexpr const char* intro_drawn = "Pritisnite";

void stalled(const char* program) {
    struct Case {
        bool non_blocking;
        int sig;
    };
    const Case cases[] = {{false, SIGTERM}, {true, SIGHUP}, {true, SIGINT}, {false, SIGINT}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.non_blocking ? "non-blocking" : "blocking") +
                                 " terminal, " + strsignal(c.sig);
        Held held(program, c.non_blocking);
        if (!held.read_until(intro_drawn, 60)) {
            fail(name + ": the intro did not appear");
            continue;
        }
        // The terminal stops reading; every window-size change has the
        // program draw its whole screen anew, until what the terminal holds
        // is full and the program's writes take nothing more (a write cut
        // short by a signal may still pass a byte or two).
        const auto start = Clock::now();
        long long written = bytes_written(held.pid());
        auto last_growth = Clock::now();
        int rows = 25;
        while (seconds_since(last_growth) < 1.5) {
            if (seconds_since(start) > 60) break;
            rows = rows == 25 ? 26 : 25;
            held.resize(rows);
            sleep_ms(50);
            const long long now = bytes_written(held.pid());
            if (now > written + 100) {
                written = now;
                last_growth = Clock::now();
            }
        }
        if (seconds_since(last_growth) < 1.5) {
            fail(name + ": the program's output never stalled");
            continue;
        }
        // Stalled: the program sleeps, woken now and then by a size change.
        const double cpu_before = cpu_seconds(held.pid());
        const auto stall_start = Clock::now();
        while (seconds_since(stall_start) < 3) {
            rows = rows == 25 ? 26 : 25;
            held.resize(rows);
            sleep_ms(100);
        }
        const double wall = seconds_since(stall_start);
        const double cpu = cpu_seconds(held.pid()) - cpu_before;
        if (!held.running()) {
            fail(name + ": the program ended while stalled");
            continue;
        }
        kill(held.pid(), c.sig);
        const auto signalled = Clock::now();
        const int status = held.wait_for_end(20, false);
        const double took = seconds_since(signalled);
        std::printf(
            "%s: stalled after %lld bytes; %.3f s of CPU in %.2f s stalled; "
            "ended %.2f s after the signal\n",
            name.c_str(), written, cpu, wall, took);
        if (cpu > wall / 4) fail(name + ": the program spins while its terminal is stalled");
        if (status < 0) {
            fail(name + ": the program did not end within 20 s of the signal");
            continue;
        }
        if (status != 128 + c.sig) {
            fail(name + ": status " + std::to_string(status) + ", expected " +
                 std::to_string(128 + c.sig));
        }
        if (!held.modes_restored()) fail(name + ": the terminal's modes were not given back");
    }
}

// Sends `sig` to `pid` with `code` as its si_code. Linux lets a process give
// a signal for another one only a code below zero, SI_TKILL excepted; any
// other code goes through ptrace, which gives the signal the details the
// tracer sets as the signal is delivered.
bool send_with_code(pid_t pid, int sig, int code) {
    if (code < 0 && code != SI_TKILL) {
        siginfo_t info{};
        info.si_signo = sig;
        info.si_code = code;
        info.si_pid = getpid();
        info.si_uid = getuid();
        return syscall(SYS_rt_sigqueueinfo, pid, sig, &info) == 0;
    }
    if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
        std::perror("ptrace");
        return false;
    }
    kill(pid, sig);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) return false;
        const int stopped_by = WSTOPSIG(status);
        if (stopped_by == sig) break;
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(stopped_by)));
    }
    siginfo_t info{};
    if (ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) != 0) return false;
    info.si_code = code;
    if (ptrace(PTRACE_SETSIGINFO, pid, nullptr, &info) != 0) return false;
    return ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig))) ==
           0;
}

void sent_crashes(const char* program) {
    struct Case {
        int sig;
        int code;
        const char* name;
    };
    const Case cases[] = {
        {SIGSEGV, 0x10001, "SI_USER of macOS and FreeBSD"},
        {SIGBUS, 0x10001, "SI_USER of macOS and FreeBSD"},
        {SIGFPE, 0x10001, "SI_USER of macOS and FreeBSD"},
        {SIGILL, 0x10001, "SI_USER of macOS and FreeBSD"},
        {SIGBUS, 0x10002, "SI_QUEUE of macOS and FreeBSD"},
        {SIGFPE, 0x10007, "SI_LWP of FreeBSD"},
        {SIGSEGV, -1, "SI_QUEUE of Linux"},
        {SIGILL, SI_TKILL, "SI_TKILL of Linux"},
    };
    // The reset xterm-256color's entry gives: the normal screen back.
    const std::string normal_screen = "\x1b[?1049l";
    for (const Case& c : cases) {
        const std::string name = std::string(strsignal(c.sig)) + " with " + c.name;
        Held held(program, false);
        if (!held.read_until(intro_drawn, 60)) {
            fail(name + ": the intro did not appear");
            continue;
        }
        const std::size_t seen = held.output().size();
        if (!send_with_code(held.pid(), c.sig, c.code)) {
            fail(name + ": the signal could not be sent");
            continue;
        }
        const int status = held.wait_for_end(20, true);
        std::printf("%s: status %d\n", name.c_str(), status);
        if (status < 0) {
            fail(name + ": the program ran on");
            continue;
        }
        if (status != 128 + c.sig) {
            fail(name + ": status " + std::to_string(status) + ", expected " +
                 std::to_string(128 + c.sig));
        }
        if (!held.modes_restored()) fail(name + ": the terminal's modes were not given back");
        if (held.output().find(normal_screen, seen) == std::string::npos)
            fail(name + ": the terminal's normal screen was not given back");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s stalled|sent_crashes PROGRAM\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string what = argv[1];
    if (what == "stalled") {
        stalled(argv[2]);
    } else if (what == "sent_crashes") {
        sent_crashes(argv[2]);
    } else {
        std::fprintf(stderr, "unknown test %s\n", argv[1]);
        return 2;
    }
    std::puts(failed ? "FAIL" : "PASS");
    return failed ? 1 : 0;
}
