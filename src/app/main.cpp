// The program's entry point. It makes sure it runs in a usable terminal
// before touching it, runs the program on the terminal device, and gives the
// terminal back as it found it on every way out: a normal end leaves the
// closing credits on the screen, a signal or a lost terminal ends with its
// own status, and anything unexpected still restores the terminal first.
#include <clocale>
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "terminal/terminal_device.h"
#include "core/run_program.h"

int main() {
    std::setlocale(LC_ALL, "");
    if (const auto problem = terminal_problem()) {
        std::fprintf(stderr, "sudbinka: %s\n", problem->c_str());
        return 1;
    }
    try {
        TerminalDevice device;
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
