// Drawing pieces the navigation screens share.
#pragma once

#include <string_view>

// The down and up arrows (code page 437 characters 25 and 24) that open every
// "use the arrow keys" hint line.
inline constexpr std::string_view arrow_glyphs = "\x19\x18";
