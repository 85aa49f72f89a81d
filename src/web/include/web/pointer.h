// A click or a tap on the page's screen, as the program reads it: the
// pointer on the cell under it. The page hands over where the pointer came
// down inside the screen's box as the browser lays it out, and the box's
// size, in CSS pixels; whatever the box's scale or shape, its 80x25 cells
// share it evenly.
#pragma once

#include <optional>

#include "pc/device.h"

// The pointer key on the cell at (`x`, `y`) of a box `width` by `height`;
// nothing for a point outside the box or a box of no size.
std::optional<Key> map_pointer(double x, double y, double width, double height);
