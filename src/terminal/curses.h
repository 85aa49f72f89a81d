// Curses for the terminal device's own files, without its function-like
// macros (erase, move, timeout...), which would clash with ordinary names.
#pragma once

#define NCURSES_NOMACROS
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif
