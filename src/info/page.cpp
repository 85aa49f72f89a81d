/*
 * Blanks the active window and prints a page from its top row down.
 */
#include "info/page.h"

#include "console/console.h"

void show_page_lines(Console& con, std::span<const std::string_view> lines) {
    con.clear_window();
    for (std::string_view line : lines) {
        con.write_text(line);
        if (line.size() != page_width) con.write_line();
    }
}
