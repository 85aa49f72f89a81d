// The numbers of a control sequence's parameters, as keys and the
// terminal's answers both carry them: "12;40", "1;5", "" (none).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

// A number beyond this is no parameter any key or answer has.
inline constexpr int largest_parameter = 99999;

// The numbers of `s`, one for each field between semicolons, an empty field
// counting as 0; none at all for an empty string. Nothing when `s` holds
// anything but digits and semicolons (a private marker such as '<' or '?'),
// or a number beyond `largest_parameter`.
std::optional<std::vector<int>> parameter_numbers(std::string_view s);
