// The program's entry point. It reads the command line first, so that
// --help, --version and a mistyped option are answered without a terminal,
// then makes sure it runs in a usable terminal before touching it, runs the
// program on the terminal device, and gives the terminal back as it found it
// on every way out: a normal end leaves the closing credits on the screen, a
// signal or a lost terminal ends with its own status, and anything
// unexpected still restores the terminal first.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "console/console.h"
#include "core/run_program.h"
#include "terminal/terminal_device.h"

namespace {

// Prints the text --help or --version asked for; a full disk or a closed
// pipe is reported rather than taken for success.
int print(std::string_view text, const char* what) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sudbinka: cannot write the %s: %s\n", what, std::strerror(errno));
        return 1;
    }
    return 0;
}

int run(const TerminalOptions& options) {
    if (const auto problem = terminal_problem()) {
        std::fprintf(stderr, "sudbinka: %s\n", problem->c_str());
        return 1;
    }
    try {
        TerminalDevice device(options);
        ClockRandom random;
        Console con(device, random);
        return device.finish(run_program(con));
    } catch (const std::exception& e) {
        // The device is gone by now, so the terminal is back to normal.
        std::fprintf(stderr, "sudbinka: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "sudbinka: stopped by an unexpected error\n");
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine command = parse_command_line(arguments);
    switch (command.action) {
        case CommandLine::Action::show_help:
            return print(help_text(), "help");
        case CommandLine::Action::show_version:
            return print(version_text(), "version");
        case CommandLine::Action::refuse:
            std::fprintf(stderr, "sudbinka: %s\n", command.complaint.c_str());
            return usage_status;
        case CommandLine::Action::run:
            break;
    }
    TerminalOptions options = command.terminal;
    if (screen_reader_wanted(std::getenv("SUDBINKA_SCREEN_READER"))) options.screen_reader = true;
    return run(options);
}
