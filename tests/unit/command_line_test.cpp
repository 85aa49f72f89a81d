// The command line: which action each argument list asks for, what the
// device is told, and the one line a refused argument gets. The help text is
// checked for what a reader of a terminal needs from it; that it agrees with
// the manual page is the command_line terminal scenario's job.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// A row of the table below. The arguments leave out the program's name and are views of string
// literals, which outlive every row; a view of a temporary std::string would dangle.
struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    Action action;
    // Compared for every row, not just runs: "--no-blink --help" expects false, because the option
    // ahead of --help has already taken effect.
    bool blink;             // what the device is told, for a run
    // Empty for the other actions, and compared there too, so a stray complaint on a run fails the
    // row.
    std::string complaint;  // for a refusal
};

TEST(CommandLine, ArgumentsDecideTheAction) {
    const std::string hint = "; try 'sudbinka --help'";
    // The first argument that settles the matter wins, hence the two rows with a mistake after
    // --version and before --help. In complaints the byte 0x1b becomes the four characters \x1b,
    // while 0xc5 0xa1 pass unchanged.
    const std::vector<Case> cases = {
        {"no arguments run the program", {}, Action::run, true, ""},
        {"--no-blink turns blinking off", {"--no-blink"}, Action::run, false, ""},
        {"--no-blink twice is the same", {"--no-blink", "--no-blink"}, Action::run, false, ""},
        {"--help", {"--help"}, Action::show_help, true, ""},
        {"--version", {"--version"}, Action::show_version, true, ""},
        {"--help after an option", {"--no-blink", "--help"}, Action::show_help, false, ""},
        {"--version before a mistake wins",
         {"--version", "--bogus"},
         Action::show_version,
         true,
         ""},
        {"a mistake before --help wins",
         {"--bogus", "--help"},
         Action::refuse,
         true,
         "unknown option '--bogus'" + hint},
        {"short options are not known", {"-h"}, Action::refuse, true, "unknown option '-h'" + hint},
        {"no abbreviations", {"--he"}, Action::refuse, true, "unknown option '--he'" + hint},
        {"options take no value",
         {"--no-blink=yes"},
         Action::refuse,
         true,
         "unknown option '--no-blink=yes'" + hint},
        {"options are case-sensitive",
         {"--HELP"},
         Action::refuse,
         true,
         "unknown option '--HELP'" + hint},
        {"no operands", {"ana"}, Action::refuse, true, "unexpected argument 'ana'" + hint},
        {"a lone dash is an operand",
         {"-"},
         Action::refuse,
         true,
         "unexpected argument '-'" + hint},
        {"an empty argument", {""}, Action::refuse, true, "unexpected argument ''" + hint},
        {"-- alone ends the options", {"--"}, Action::run, true, ""},
        {"options before -- count", {"--no-blink", "--"}, Action::run, false, ""},
        {"after -- an option is an operand",
         {"--", "--help"},
         Action::refuse,
         true,
         "unexpected argument '--help'" + hint},
        {"control bytes are shown escaped",
         {"\x1b[2J\x7f"},
         Action::refuse,
         true,
         "unexpected argument '\\x1b[2J\\x7f'" + hint},
        {"text beyond ASCII is shown as typed",
         {"--brzina=\xc5\xa1"},
         Action::refuse,
         true,
         "unknown option '--brzina=\xc5\xa1'" + hint},
    };
    for (const Case& c : cases) {
        // Puts the row's name into failure messages; the EXPECT checks do not stop the loop, so
        // one run reports every row that differs.
        SCOPED_TRACE(c.name);
        const CommandLine got = parse_command_line(c.arguments);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.terminal.blink, c.blink);
        EXPECT_EQ(got.complaint, c.complaint);
    }
}

TEST(CommandLine, NoMouseLeavesTheMouseAloneAndNothingElse) {
    using Args = std::vector<std::string_view>;
    // The mouse is on by default, and --no-blink must not switch it off.
    EXPECT_TRUE(parse_command_line(Args{}).terminal.mouse);
    EXPECT_TRUE(parse_command_line(Args{"--no-blink"}).terminal.mouse);
    const CommandLine got = parse_command_line(Args{"--no-mouse", "--no-mouse"});
    EXPECT_EQ(got.action, Action::run);
    EXPECT_FALSE(got.terminal.mouse);
    EXPECT_TRUE(got.terminal.blink);
    EXPECT_EQ(parse_command_line(Args{"--no-mouse=yes"}).action, Action::refuse);
}

TEST(CommandLine, HelpFitsATerminalAndNamesEveryOption) {
    const std::string help(help_text());
    // ASSERT rather than EXPECT: back() on an empty string is undefined, so the test has to stop
    // here.
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back(), '\n');
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        // Counts bytes, without the newline getline removes; a letter of two bytes in UTF-8 would
        // count twice.
        EXPECT_LE(line.size(), 79u) << line;
        // A tab is one byte but can fill up to eight columns, so it would slip past the width
        // check.
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(help.rfind("Usage: sudbinka [OPTION]...\n", 0), 0u);
    // Kept by hand: a new option goes unchecked until it is added here.
    for (const char* option : {"--no-blink", "--no-mouse", "--help", "--version"}) {
        SCOPED_TRACE(option);
        // The newline and indent demand an entry of its own, not a mention in running text; the
        // space after it keeps a longer option from matching.
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos);
        // What the help lists, the parser takes.
        const std::vector<std::string_view> arguments = {option};
        EXPECT_NE(parse_command_line(arguments).action, Action::refuse);
    }
}

TEST(CommandLine, VersionIsTheNameAndTheVersion) {
    // regex_match must cover the whole text, so "1.2.3" or a second newline fails, while a new
    // two-part version passes unchanged.
    EXPECT_TRUE(std::regex_match(version_text(), std::regex("Sudbinka [0-9]+\\.[0-9]+\n")))
        << version_text();
}

}  // namespace
