// Reading the screen model back in tests: rows as text (code page 437 shown
// as UTF-8, so arrows and blocks read as themselves) and colour maps of one
// hex digit a cell, so a failing comparison names the row that differs.
#pragma once

#include <string>
#include <vector>

#include "pc/screen.h"

// Row y (1-based), columns x1..x2.
std::string row_text(const Screen& s, int y, int x1 = 1, int x2 = Screen::columns);
std::vector<std::string> screen_rows(const Screen& s);
// Rows y1..y2, columns x1..x2.
std::vector<std::string> screen_rows(const Screen& s, int x1, int y1, int x2, int y2);

// One hex digit a cell: foreground, background; 'b'/'.' for blink.
std::string fg_map(const Screen& s, int y, int x1 = 1, int x2 = Screen::columns);
std::string bg_map(const Screen& s, int y, int x1 = 1, int x2 = Screen::columns);
std::string blink_map(const Screen& s, int y, int x1 = 1, int x2 = Screen::columns);
