// Code page 437 as Unicode: the glyph every byte shows on a PC text screen,
// the classic pictures for the control codes 1-31 and 127 included.
#pragma once

#include <array>
#include <cstdint>
#include <string>

extern const std::array<char32_t, 256> cp437_to_unicode;

// One Unicode character appended to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The glyph of one byte as UTF-8.
std::string cp437_utf8(std::uint8_t ch);
