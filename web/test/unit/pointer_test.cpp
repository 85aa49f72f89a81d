// Where a click or a tap on the page's screen lands: the cell under it in
// the screen's box at any scale, nothing outside it.
#include "web/pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "pc/keys.h"

namespace {

// Column and row count from 1, so the top left cell is (1, 1), and each must fit in a byte because
// the casts would silently wrap anything above 255.
Key cell(int column, int row) {
    return Key{key::extended, scan::pointer, static_cast<std::uint8_t>(column),
               static_cast<std::uint8_t>(row)};
}

}  // namespace

TEST(WebPointer, TheCellUnderThePointer) {
    struct Case {
        const char* name;
        double x, y, width, height;
        std::optional<Key> expected;
    };
    // NaN makes every ordered comparison false, so a range test that only looks for too small or
    // too large would let it through.
    const double nan = std::nan("");
    // Expected cells follow from an 80 by 25 grid stretched over the box: at 195 of 390 wide, 195
    // / 390 * 80 = 40 whole columns lie to the left, giving column 41, and 53 / 216.7 * 25 = 6.1
    // gives row 7.
    const Case cases[] = {
        {"top left", 0, 0, 720, 400, cell(1, 1)},
        {"inside the first cell", 8.9, 15.9, 720, 400, cell(1, 1)},
        {"the second column", 9, 0, 720, 400, cell(2, 1)},
        {"the second row", 0, 16, 720, 400, cell(1, 2)},
        {"bottom right", 719.99, 399.99, 720, 400, cell(80, 25)},
        {"scaled down on a phone", 195, 53, 390, 216.7, cell(41, 7)},
        {"stretched to 4:3", 360, 539, 720, 540, cell(41, 25)},
        {"the right edge is outside", 720, 10, 720, 400, std::nullopt},
        {"the bottom edge is outside", 10, 400, 720, 400, std::nullopt},
        {"left of the box", -0.5, 10, 720, 400, std::nullopt},
        {"above it", 10, -1, 720, 400, std::nullopt},
        {"a box of no size", 0, 0, 0, 0, std::nullopt},
        {"not a number", nan, 10, 720, 400, std::nullopt},
        {"a size not a number", 10, 10, nan, 400, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_pointer(c.x, c.y, c.width, c.height), c.expected);
    }
}
