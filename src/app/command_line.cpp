// The command line read as a pure function of the arguments, and the texts
// that --help and --version print. The help repeats, in short, what the
// manual page says about options, keys, environment and exit statuses; the
// two are kept in step by the command_line terminal scenario.
#include "app/command_line.h"

#include <cstdio>

namespace {

// The text begins right after the opening parenthesis, so no blank line is printed first, and it
// ends with its own newline.
constexpr std::string_view help = R"(Usage: sudbinka [OPTION]...
A DOS-era fortune-telling toy on an emulated 80x25 PC text screen: type a
name, a number and a day, pick a love, school or friendship reading and read
the prophecies. The terminal needs at least 80 columns and 25 rows.

Options:
  --no-blink   show blinking text steady
  --no-mouse   leave the terminal's mouse alone; a click then chooses nothing
  --help       print this help and exit
  --version    print the name and the version and exit

Keys:
  intro               any key goes on
  speed menu          Up, Down choose the speed class; Enter confirms
  main menu           Up, Down move the highlight; Enter chooses;
                      Alt+R or Ctrl+S opens the speed menu
  details form        type the name, the number and the day, each ended by
                      Enter; Backspace deletes, Esc clears the entry
  reading-type menu   Up, Down choose; Enter starts; Esc goes back
  reading             Esc ends the stream of prophecies
  history, about      Enter turns the page, Esc leaves
Ctrl+C is an ordinary key: leave through IZLAZAK IZ SUDBINKE.

Environment:
  TERM                     the terminal type; colours follow what it offers
  COLORTERM                truecolor or 24bit: the exact VGA colours
  COLORFGBG                the background as a colour number, where the
                           terminal does not say its own (rxvt: 15;0)
  ESCDELAY                 milliseconds to wait after Esc (25 when not set)
  NO_COLOR                 when not empty, the program runs in monochrome
  LC_ALL, LC_CTYPE, LANG   the locale; in UTF-8 every glyph is shown as is

Exit status:
  0       the program ended through the closing credits, or --help or
          --version printed its text
  1       standard input or output is not a terminal, TERM is missing or
          names a terminal that cannot be used, or the text for --help or
          --version could not be written
  2       an unknown option or an argument was given
  128+n   the program was ended by signal n: 143 SIGTERM, 129 SIGHUP (or the
          terminal went away), 131 SIGQUIT, 130 SIGINT sent from outside

The manual page sudbinka(6) says more.
)";

// An argument as the user typed it, quoted, with control bytes written as
// \xHH so that a stray escape sequence cannot reach the terminal.
std::string quoted(std::string_view argument) {
    // For example, an argument of ESC followed by [2J comes out as '\x1b[2J' with the quotes.
    std::string out = "'";
    for (const char c : argument) {
        // Where plain char is signed, a byte of 0x80 or more would be negative and pass the test
        // below 0x20. As unsigned it is copied unchanged, which keeps UTF-8 arguments readable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // Backslash, x, two hex digits and the terminating null: exactly five.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Starts from a fresh CommandLine, so options accepted before the bad argument are dropped.
CommandLine refused(std::string_view what, std::string_view argument) {
    CommandLine line;
    line.action = CommandLine::Action::refuse;
    line.complaint = std::string(what) + " " + quoted(argument) + "; try 'sudbinka --help'";
    return line;
}

}  // namespace

// One pass that stops at the first deciding argument: "--help --bogus" shows the help, while
// "--bogus --help" is refused. The --no- options only set a flag and let the loop go on, so they
// may be repeated and come in either order.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool options_ended = false;
    for (const std::string_view argument : arguments) {
        // The empty test has to come before argument[0], which must not be read from an empty
        // view. A lone "-" counts as an operand. Once "--" has been seen everything is refused
        // here, even "--help" or a second "--".
        if (options_ended || argument.empty() || argument == "-" || argument[0] != '-')
            return refused("unexpected argument", argument);
        if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            line.action = CommandLine::Action::show_help;
            return line;
        } else if (argument == "--version") {
            line.action = CommandLine::Action::show_version;
            return line;
        } else if (argument == "--no-blink") {
            line.terminal.blink = false;
        } else if (argument == "--no-mouse") {
            line.terminal.mouse = false;
        } else {
            return refused("unknown option", argument);
        }
    }
    // Reached with no arguments or only understood ones; the action is still the default, run.
    return line;
}

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view help_text() {
    return help;
}

// The version is joined to its neighbours at compile time, so SUDBINKA_VERSION must be defined as
// a string literal.
std::string version_text() {
    return "Sudbinka " SUDBINKA_VERSION "\n";
}
