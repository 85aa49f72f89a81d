/*
 * Scales a point in the box linearly to a 1-based column and row and returns them in one pointer
 * key, keeping no state between calls.
 */
#include "web/pointer.h"

#include <cmath>
#include <cstdint>

#include "pc/keys.h"
#include "pc/screen.h"

std::optional<Key> map_pointer(double x, double y, double width, double height) {
    // Comparisons that also refuse NaN: nothing the page measured wrong
    // becomes a cell.
    if (!(width > 0 && height > 0 && x >= 0 && y >= 0 && x < width && y < height)) {
        return std::nullopt;
    }
    // With x = 400 and width 800, 0.5 * 80 is 40, so the column is 41.
    const int column = static_cast<int>(std::floor(x / width * Screen::columns)) + 1;
    const int row = static_cast<int>(std::floor(y / height * Screen::rows)) + 1;
    if (column > Screen::columns || row > Screen::rows) return std::nullopt;
    // At most 80 and 25 here, so both narrowing casts keep the value.
    return Key{key::extended, scan::pointer, static_cast<std::uint8_t>(column),
               static_cast<std::uint8_t>(row)};
}
