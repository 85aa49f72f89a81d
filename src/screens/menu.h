// The highlight menu all three menus share: items at fixed places in a
// panel, redrawn on every pass with the selected one on light grey, before
// the menu reads its keys.
#pragma once

#include <optional>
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
// `background`. Returns the selected item's tag.
std::string_view draw_menu_pass(Console& con, std::span<const MenuItem> items, int& selected,
                                unsigned background, ItemEnd end = ItemEnd::line_end);

// The pointer beside the keys: when the key just read was a click or a tap on
// an item's row inside the menu's window, makes that item the selected one,
// draws the pass that shows it highlighted and returns its tag, so the menu
// takes it as Enter. Anything else returns nothing and changes nothing.
std::optional<std::string_view> choose_pointed_item(Console& con, std::span<const MenuItem> items,
                                                    int& selected, unsigned background,
                                                    ItemEnd end = ItemEnd::line_end);
