// The choice tags: the texts the menus leave in `choice` and the main loop
// acts on. They stay texts, as the program has always kept them, but are
// spelt once here, so a misspelt tag does not compile.
#pragma once

#include <string_view>

namespace tag {
inline constexpr std::string_view start = "Start";
inline constexpr std::string_view history = "Povijest";
inline constexpr std::string_view about = "Oautoru";
inline constexpr std::string_view leave = "Izlazak";
inline constexpr std::string_view rate_change = "RateChg";
inline constexpr std::string_view love = "Ljubavna";
inline constexpr std::string_view school = "Skolska";
inline constexpr std::string_view friendship = "Prijateljska";
}  // namespace tag
