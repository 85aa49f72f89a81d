// A picture of the PC text screen as SVG: the 80x25 grid in the VGA palette,
// one rectangle a run of cells sharing a background, one text a run sharing a
// foreground, every glyph placed at its own cell so no font can drift off the
// grid. Cells in the terminal's own colours are shown light grey on black, the
// way a plain terminal shows them; blinking text blinks.
#pragma once

#include <string>
#include <string_view>

#include "pc/screen.h"

namespace screen_svg {

inline constexpr int cell_width = 10;
inline constexpr int cell_height = 20;

// "#RRGGBB" of PC colour 0-15.
std::string_view vga_colour(unsigned c);

// `title` becomes the picture's accessible name.
std::string picture(const Screen& screen, std::string_view title);

}  // namespace screen_svg
