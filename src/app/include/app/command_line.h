// The command line: what the user asked for, read from the arguments alone,
// before anything looks at the terminal. The few options there are only
// print something and leave, or set how the terminal device shows the
// screen; anything else is refused with one line naming it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "terminal/terminal_device.h"

struct CommandLine {
    enum class Action {
        run,           // run the program with `terminal`
        show_help,     // print help_text() on standard output
        show_version,  // print version_text() on standard output
        refuse,        // print `complaint` on standard error
    };
    Action action = Action::run;
    TerminalOptions terminal;
    // For refuse: one line, without the program name or the newline, that
    // names the argument and points to --help.
    std::string complaint;
};

// The status for a command line that cannot be followed, as most Unix
// programs give for a usage error.
inline constexpr int usage_status = 2;

// Reads the arguments after the program name, left to right: --help or
// --version takes effect where it stands, and so does the first argument
// that is not understood. "--" ends the options; the program takes no
// operands, so anything after it is refused too.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// Whether the environment variable SUDBINKA_SCREEN_READER, with this value
// (null where it is not set), asks for the screen-reader mode: any value but
// an empty one or "0".
bool screen_reader_wanted(const char* value);

// The text --help prints: usage, options, keys, environment, exit statuses.
std::string_view help_text();
// The text --version prints, "Sudbinka" and the version, ended by a newline.
std::string version_text();
