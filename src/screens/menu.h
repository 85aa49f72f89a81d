// The highlight menu all three menus share: items at fixed places in a
// panel, redrawn on every pass with the selected one on light grey, before
// the menu reads its keys.
#pragma once

#include <span>
#include <string_view>

class Console;

struct MenuItem {
    int x, y;  // inside the menu's panel window
    std::string_view text;
    std::string_view tag;
};

// Whether each item is followed by a line end (the main menu and the
// reading-type menu) or not (the speed menu).
enum class ItemEnd { line_end, none };

// Writes every item at its place in the current colours.
void write_menu_items(Console& con, std::span<const MenuItem> items,
                      ItemEnd end = ItemEnd::line_end);

// One pass of the menu's drawing: clamps `selected` into 1..item count, then
// redraws every item, the selected one on light grey and the others on
// `background`, and marks the selected item's first letter as the point of
// focus. Returns the selected item's tag.
std::string_view draw_menu_pass(Console& con, std::span<const MenuItem> items, int& selected,
                                unsigned background, ItemEnd end = ItemEnd::line_end);
