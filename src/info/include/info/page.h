// Writing a page of text into the pager's black window, 73 columns by 15
// rows. A line that fills all 73 columns has already moved the cursor to the
// next row with its last character, so it takes no line end of its own; with
// one it would leave an empty row and push a full page into scrolling.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

class Console;

inline constexpr std::size_t page_width = 73;

// Every line of a text page starts with one blank and fits the window.
constexpr bool page_lines_fit(std::span<const std::string_view> lines) {
    for (std::string_view line : lines) {
        if (line.empty() || line.front() != ' ' || line.size() > page_width) return false;
    }
    return true;
}

// Clears the window and writes the lines, each on a row of its own.
void show_page_lines(Console& con, std::span<const std::string_view> lines);
