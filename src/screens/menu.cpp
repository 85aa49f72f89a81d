#include "menu.h"

#include "console/console.h"
#include "pc/keys.h"

namespace {

void write_item(Console& con, const MenuItem& item, ItemEnd end) {
    con.move_cursor(item.x, item.y);
    con.write_text(item.text);
    if (end == ItemEnd::line_end) con.write_line();
}

}  // namespace

void write_menu_items(Console& con, std::span<const MenuItem> items, ItemEnd end) {
    for (const MenuItem& item : items)
        write_item(con, item, end);
}

std::string_view draw_menu_pass(Console& con, std::span<const MenuItem> items, int& selected,
                                unsigned background, ItemEnd end) {
    const int count = static_cast<int>(items.size());
    if (selected < 1) selected = 1;
    if (selected > count) selected = count;

    for (int k = 1; k <= count; ++k) {
        con.set_background(k == selected ? colour::light_grey : background);
        write_item(con, items[k - 1], end);
    }
    con.mark_focus(items[selected - 1].x, items[selected - 1].y);
    return items[selected - 1].tag;
}
