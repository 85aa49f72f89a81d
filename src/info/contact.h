// How to reach the author, shown on the second about page and on the closing
// page of both pagers. Every address here is made up: the domains are ones
// reserved for examples and the town does not exist.
#pragma once

#include <string_view>

inline constexpr std::string_view author_email = "grumbalo@example.com";
inline constexpr std::string_view author_home_page = "www.example.org/~grumbalo";

// The closing page frames them in lines of 47 and 45 characters; both stay
// within the 72 columns of a tip.
static_assert(author_email.size() <= 25);
static_assert(author_home_page.size() <= 27);
