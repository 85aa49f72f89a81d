#include "terminal/mouse.h"

#include <array>
#include <cstdint>

#include "pc/keys.h"
#include "pc/screen.h"

namespace {

// The button byte's bits beside the button: Shift, Meta and Ctrl held.
constexpr unsigned modifier_bits = 4 | 8 | 16;

}  // namespace

std::optional<Key> on_screen(Key k, int columns, int rows) {
    if (k.code != key::extended || k.scan != scan::pointer) return k;
    // As the device centres the screen: the spare columns and rows split,
    // the odd one after it.
    const int column = k.column - (columns - Screen::columns) / 2;
    const int row = k.row - (rows - Screen::rows) / 2;
    if (column < 1 || column > Screen::columns || row < 1 || row > Screen::rows)
        return std::nullopt;
    k.column = static_cast<std::uint8_t>(column);
    k.row = static_cast<std::uint8_t>(row);
    return k;
}

bool entry_has_sgr_mouse(std::string_view kmous, std::string_view xm) {
    return kmous == "\x1b[<" || xm.find("1006") != std::string_view::npos;
}

std::optional<Key> sgr_mouse_key(std::string_view parameters, char final) {
    if (!parameters.starts_with('<') || (final != 'M' && final != 'm')) return std::nullopt;
    parameters.remove_prefix(1);
    // Three decimal numbers, each of one to five digits, between semicolons.
    std::array<unsigned, 3> n{};
    std::size_t count = 0;
    std::size_t digits = 0;
    for (const char c : parameters) {
        if (c == ';') {
            if (digits == 0 || ++count == n.size()) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 5) return std::nullopt;
            n[count] = n[count] * 10 + static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || count != n.size() - 1) return std::nullopt;
    const auto [button, column, row] = n;
    // The click is the first button's release, where the pointer then is:
    // a choice that ends the program then leaves no release behind it, to
    // reach the shell and show there as typed text.
    if (final != 'm' || (button & ~modifier_bits) != 0) return std::nullopt;
    if (column < 1 || column > 255 || row < 1 || row > 255) return std::nullopt;
    return Key{key::extended, scan::pointer, static_cast<std::uint8_t>(column),
               static_cast<std::uint8_t>(row)};
}
