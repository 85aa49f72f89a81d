// The checks made before the terminal device touches the terminal: standard
// input and output must be terminals, and TERM must name a terminal type the
// terminal database knows and that can place the cursor. A failed check is
// one line for the user, never a curses library's own abort.
#include "terminal/terminal_device.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

// After every other header: term.h defines macros such as `bell` and `lines`.
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#else
#include <curses.h>
#include <term.h>
#endif

namespace {

bool has_string(const char* capability) {
    const char* s = tigetstr(capability);
    return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::optional<std::string> terminal_problem() {
    if (!isatty(STDIN_FILENO)) {
        return "standard input is not a terminal; start sudbinka in a terminal window";
    }
    if (!isatty(STDOUT_FILENO)) {
        return "standard output is not a terminal; start sudbinka in a terminal window";
    }
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        return "TERM is not set; set it to your terminal's type (for example xterm-256color)";
    }
    const std::string name = type;
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) {
        if (error == -1) return "no terminal database found; cannot look up TERM=" + name;
        if (error == 1) return "TERM=" + name + " is a hardcopy terminal; sudbinka needs a screen";
        return "unknown terminal type TERM=" + name + "; set TERM to your terminal's type";
    }
    const bool usable = has_string("cup") && has_string("clear");
    del_curterm(cur_term);
    if (!usable) return "terminal type TERM=" + name + " cannot place the cursor";
    return std::nullopt;
}
