// Code page 437 as Unicode: the glyph every byte shows on a PC text screen,
// the classic pictures for the control codes 1-31 and 127 included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

extern const std::array<char32_t, 256> cp437_to_unicode;

// One Unicode character appended to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The glyph of one byte as UTF-8.
std::string cp437_utf8(std::uint8_t ch);

// The code page 437 code a typed character arrives as, on every device: the
// code itself where code page 437 has the character, the bare letter for the
// Croatian letters it lacks (c for č and ć, s for š, z for ž, d for đ,
// capitals likewise); nothing for the rest.
std::optional<std::uint8_t> typed_character_code(char32_t c);
