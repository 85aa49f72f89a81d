// The terminal's own strings, from its terminfo entry, and the one way the
// device writes to the terminal outside curses. Every string is taken
// through `capability`, which leaves out terminfo's padding ("$<5>") where
// it loads it: padding asks for delays that only terminals without flow
// control need, which no terminal emulator is, and written out it is text.
// Every string with parameters is formatted through `with_parameters`,
// which checks the string takes the numbers it is given before formatting
// it: an odd entry (a cup that asks for a string) would otherwise have
// terminfo read a string from a number.
#pragma once

#include <string>
#include <string_view>

// The string capability `name`, its padding left out; empty where the
// terminal has none.
std::string capability(const char* name);
// `cap` without terminfo's padding ($<5>, $<1.5*>, $<.5/>), as `capability`
// gives every string.
std::string without_padding(std::string cap);
// `cap` with its numeric parameters filled in. Empty when `cap` is, when it
// asks for a string or for more parameters than it is given, and when
// formatting fails.
std::string with_parameters(const std::string& cap, int first);
std::string with_parameters(const std::string& cap, int first, int second);
std::string with_parameters(const std::string& cap, int first, int second, int third);
// `cap` takes at most `count` numbers and nothing else.
bool takes_numbers(std::string_view cap, int count);
// All of `bytes` to standard output, waiting while the terminal takes no
// more (a non-blocking terminal that is full, a signal). False when some of
// them were lost: the terminal is gone or refused them, and what it shows is
// no longer known.
bool write_all(std::string_view bytes);
