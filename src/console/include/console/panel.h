// The growing panel shared by the menus, the form, the readings and the
// pagers: a window that widens rightwards one column per frame.
#pragma once

#include <cstdint>

class Console;

// For i = 1..steps: window (x, y)-(x + i, y + height) cleared in `background`
// with white text, then a pause of `step_delay` ms. The last window stays
// active, cursor at its top-left.
void grow_panel(Console& con, int x, int y, int height, int steps, unsigned background,
                std::uint16_t step_delay);
