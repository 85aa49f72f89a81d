// Microbenchmarks of the terminal device's present: the shadow comparison of
// the 80x25 model with what the terminal was last sent, and the output for a
// one-cell change, a panel frame, a frame of the calculation flood and a
// full-screen change. The device runs on a pseudo-terminal of its own
// (80x25, xterm-256color, UTF-8) whose output a thread reads and throws away,
// as a terminal emulator would read it; the counter "bytes" is what one
// present wrote, from the process's write count in /proc/self/io.
//
// Also this program's main: the device needs the pseudo-terminal as its
// standard input and output, so standard output is switched to it only
// while a device benchmark runs and the results still reach the real one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/console.h"
#include "terminal/terminal_device.h"

namespace {

std::uint64_t bytes_written() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

class BenchTerminal {
  public:
    BenchTerminal() {
        winsize size{};
        size.ws_row = Screen::rows;
        size.ws_col = Screen::columns;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        reader_ = std::thread([fd = master_] {
            char buffer[1 << 16];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        });
        saved_in_ = dup(STDIN_FILENO);
        saved_out_ = dup(STDOUT_FILENO);
        dup2(slave_, STDIN_FILENO);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("NO_COLOR");
        std::setlocale(LC_ALL, "C.UTF-8");
        on_terminal([this] {
            device_ = std::make_unique<TerminalDevice>();
            console_ = std::make_unique<Console>(*device_, random_);
            console_->init_console();
        });
    }

    ~BenchTerminal() {
        on_terminal([this] {
            console_.reset();
            device_.reset();
        });
        dup2(saved_in_, STDIN_FILENO);
        close(saved_in_);
        close(saved_out_);
        close(slave_);
        reader_.join();  // the reader ends once no one holds the terminal open
        close(master_);
    }

    Console& console() { return *console_; }
    Device& device() { return *device_; }

    // Runs f with standard output on the pseudo-terminal.
    template <class F>
    void on_terminal(F f) {
        std::fflush(stdout);
        dup2(slave_, STDOUT_FILENO);
        f();
        dup2(saved_out_, STDOUT_FILENO);
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    int saved_in_ = -1;
    int saved_out_ = -1;
    std::thread reader_;
    std::unique_ptr<TerminalDevice> device_;
    ClockRandom random_;
    std::unique_ptr<Console> console_;
};

std::unique_ptr<BenchTerminal> terminal;

BenchTerminal& bench_terminal() {
    if (!terminal) terminal = std::make_unique<BenchTerminal>();
    return *terminal;
}

// A full screen of colour and text; two variants differ in every cell. It
// writes 20 rows of 79 characters, below the 1,666 after which the device
// would show a frame of its own and wait (its output speed).
void draw_full_screen(Console& con, unsigned variant) {
    con.set_window(1, 1, 80, 25);
    con.set_background(variant % 2 == 0 ? 1 : 4);
    con.set_text_colour(15);
    con.clear_window();
    for (int y = 1; y <= 20; ++y) {
        con.move_cursor(1, y);
        std::string row;
        for (int x = 0; x < 79; ++x)
            row += static_cast<char>('!' + (x + y + variant) % 90);
        con.write_text(row);
    }
}

// Runs one present benchmark: `change` alters the model before each present.
template <class Change>
void run_presents(benchmark::State& state, Change change) {
    BenchTerminal& t = bench_terminal();
    Console& con = t.console();
    t.on_terminal([&] {
        draw_full_screen(con, 0);
        t.device().present();
        std::uint64_t iteration = 0;
        const std::uint64_t before = bytes_written();
        for (auto _ : state) {
            change(con, iteration++);
            t.device().present();
        }
        const std::uint64_t sent = bytes_written() - before;
        state.counters["bytes"] =
            benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
    });
}

void present_unchanged(benchmark::State& state) {
    run_presents(state, [](Console&, std::uint64_t) {});
}
BENCHMARK(present_unchanged);

// The model was written to but looks the same: the whole shadow comparison,
// nothing to send.
void present_same_cells(benchmark::State& state) {
    run_presents(state, [](Console& con, std::uint64_t) {
        con.set_window(1, 1, 80, 25);
        const auto same = static_cast<char>(con.screen().cell(1, 1).ch);
        con.write_text(std::string_view(&same, 1));
    });
}
BENCHMARK(present_same_cells);

// A step of the main menu's rule: one more "=".
void present_one_cell(benchmark::State& state) {
    run_presents(state, [](Console& con, std::uint64_t i) {
        con.set_window(1, 1, 80, 25);
        con.move_cursor(40, 8);
        con.write_text(i % 2 == 0 ? "=" : "-");
    });
}
BENCHMARK(present_one_cell);

// A frame of the main menu's grey panel: one more column of 14 cells.
void present_panel_frame(benchmark::State& state) {
    run_presents(state, [](Console& con, std::uint64_t i) {
        con.set_window(40, 10, 40, 23);
        con.set_background(i % 2 == 0 ? 7 : 4);
        con.clear_window();
    });
}
BENCHMARK(present_panel_frame);

// A frame of the calculation effect: 1,600 more random characters in the red
// work panel (the device shows the flood every 1,666).
void present_flood_frame(benchmark::State& state) {
    std::mt19937 random(1);
    run_presents(state, [&random](Console& con, std::uint64_t i) {
        if (i == 0) {
            con.set_window(11, 3, 71, 21);
            con.set_background(4);
            con.set_text_colour(15);
        }
        for (int n = 0; n < 1600; ++n) {
            const auto code = static_cast<char>(random() % 224 + 32);
            con.write_text(std::string_view(&code, 1));
        }
    });
}
BENCHMARK(present_flood_frame);

// Every cell different from the last present.
void present_full_screen(benchmark::State& state) {
    run_presents(state, [](Console& con, std::uint64_t i) { draw_full_screen(con, i % 2 + 1); });
}
BENCHMARK(present_full_screen);

// A paced step at step_delay 2 as the main menu makes it: a panel frame,
// then the 2 ms pause, whose present sends the frame before the device
// sleeps. Its CPU time is what one step costs the machine; the wall time is
// the pause.
void paced_panel_frame(benchmark::State& state) {
    run_presents(state, [&t = bench_terminal()](Console& con, std::uint64_t i) {
        con.set_window(40, 10, 40, 23);
        con.set_background(i % 2 == 0 ? 7 : 4);
        con.clear_window();
        t.device().pause(2);
    });
}
BENCHMARK(paced_panel_frame)->Unit(benchmark::kMicrosecond);

// The pause alone, the model unchanged: the sleep and the wake-up.
void paced_pause_only(benchmark::State& state) {
    run_presents(state, [&t = bench_terminal()](Console&, std::uint64_t) { t.device().pause(2); });
}
BENCHMARK(paced_pause_only)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const ProgramExit& e) {
        // An ending signal reached the device during a present.
        status = e.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sudbinka_microbench: %s\n", e.what());
        status = 1;
    }
    terminal.reset();
    benchmark::Shutdown();
    return status;
}
