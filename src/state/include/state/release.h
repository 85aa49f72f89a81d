#pragma once

#include <string_view>

// The release notice, nine characters, shown by the intro and the credits.
inline constexpr std::string_view release_notice = "(C) 1997.";
static_assert(release_notice.size() == 9);
