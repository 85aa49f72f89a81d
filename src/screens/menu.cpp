/*
 * Draws the menu items, keeps the selection in range and turns a pointer position into a selected
 * item. The caller owns `selected` and may step it freely, since each drawing pass clamps it
 * before use. The menu's panel must be the current window throughout, as both drawing and pointing
 * depend on it.
 */
#include "menu.h"

#include "console/console.h"
#include "pc/keys.h"
#include "pc/screen.h"

namespace {

// The item whose row the cell is on, counted from 1, or 0: an item takes
// its whole row of the menu's window, the widest mark a finger can hit.
int item_at(const Window& w, std::span<const MenuItem> items, int column, int row) {
    if (column < w.left || column > w.right) return 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Item rows count from 1 inside the window, so with the window's top at 11 an item at y 5
        // is hit on screen row 15.
        if (row == w.top + items[k].y - 1) return static_cast<int>(k) + 1;
    }
    return 0;
}

void write_item(Console& con, const MenuItem& item, ItemEnd end) {
    con.move_cursor(item.x, item.y);
    con.write_text(item.text);
    // A line end on the window's last row would scroll it, so a menu with an item there has to
    // pass `ItemEnd::none`.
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
    // Needs at least one item: with an empty list the clamp leaves 0 and there is no tag to
    // return.
    return items[selected - 1].tag;
}

std::optional<std::string_view> choose_pointed_item(Console& con, std::span<const MenuItem> items,
                                                    int& selected, unsigned background,
                                                    ItemEnd end) {
    const std::optional<Key>& pointer = con.pointer();
    if (!pointer) return std::nullopt;
    const int item = item_at(con.screen().window(), items, pointer->column, pointer->row);
    if (item == 0) return std::nullopt;
    selected = item;
    return draw_menu_pass(con, items, selected, background, end);
}
