#include "menu.h"

#include "console/console.h"

namespace {
constexpr unsigned highlight_background = 7;  // light grey
}

void write_menu_items(Console& con, std::span<const MenuItem> items) {
    for (const MenuItem& item : items) {
        con.move_cursor(item.x, item.y);
        con.write_text(item.text);
        con.write_line();
    }
}

std::string_view draw_menu_pass(Console& con, std::span<const MenuItem> items, int& selected,
                                unsigned background) {
    const int count = static_cast<int>(items.size());
    if (selected < 1) selected = 1;
    if (selected > count) selected = count;

    for (int k = 1; k <= count; ++k) {
        const MenuItem& item = items[k - 1];
        con.move_cursor(item.x, item.y);
        con.set_background(k == selected ? highlight_background : background);
        con.write_text(item.text);
        con.write_line();
    }
    return items[selected - 1].tag;
}
