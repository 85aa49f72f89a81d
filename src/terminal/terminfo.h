// The terminal's own strings, from its terminfo entry, and the one way the
// device writes to the terminal outside curses.
#pragma once

#include <string>
#include <string_view>

// The string capability `name`, empty where the terminal has none.
std::string capability(const char* name);
// `cap` with its parameters filled in; empty when `cap` is.
std::string with_parameter(const std::string& cap, int value);
std::string with_parameters(const std::string& cap, int first, int second);
// All of `bytes` to standard output; gives up quietly once the terminal is gone.
void write_all(std::string_view bytes);
