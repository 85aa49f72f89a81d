// How a screen test ends. On the scripted device a screen either returns to
// its caller or is still waiting for a key when the script runs out, and the
// device then ends the run the way a terminal that went away would. Every
// screen test runs its screens through here and says which end it expects,
// so a key that no longer ends a screen fails the test instead of passing as
// a script that merely ran out.
#pragma once

#include <functional>

class Console;
struct ProgramState;

enum class ScreenEnd {
    returned,  // back with the caller
    waiting,   // the script ran out while the screen still wanted a key
};

// Where in a test an expectation was written.
struct SourcePlace {
    const char* file;
    int line;
};

// The end a test expects, and the line that said so: made where a ScreenEnd
// is passed, so a fixture handing it on still reports its caller's line.
// (The compilers' own builtins rather than std::source_location, which
// clang 14 cannot build with this standard library.)
struct ExpectedEnd {
    ExpectedEnd(ScreenEnd end, const char* file = __builtin_FILE(), int line = __builtin_LINE())
        : end(end), at{file, line} {}

    ScreenEnd end;
    SourcePlace at;
};

// Runs `screens` (one screen, or several one after another) and fails the
// test unless they ended as expected; a run ended with any status but the
// script's end fails it too.
void run_screen(ExpectedEnd expected, const std::function<void()>& screens);

// The whole program, which turns the device's end into its exit status;
// `returned` means it left through the credits with status 0.
void run_whole_program(ExpectedEnd expected, Console& con, ProgramState& state);
