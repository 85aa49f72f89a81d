// The PC's names for the codes the program reads and the colours it draws
// with. A character key reads as its code; a key without a character reads
// as `key::extended` and then its scan code, and so does the pointer. The
// decoders, the screens and the tests all spell keys and colours through
// these names.
#pragma once

#include <cstdint>

namespace key {
inline constexpr std::uint8_t extended = 0;  // a scan code follows
inline constexpr std::uint8_t ctrl_c = 3;    // the break key, once break is off
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t ctrl_q = 17;
inline constexpr std::uint8_t ctrl_s = 19;
inline constexpr std::uint8_t esc = 27;
inline constexpr std::uint8_t at = '@';
// Ctrl with a letter, 'a' to 'z' (Ctrl+A is 1).
constexpr std::uint8_t ctrl(char letter) {
    return static_cast<std::uint8_t>(letter - 'a' + 1);
}
}  // namespace key

namespace scan {
inline constexpr std::uint8_t alt_r = 19;
inline constexpr std::uint8_t f1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t f6 = 64;
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
// Not a key of the keyboard: the pointer on a cell of the screen. No key
// reports this code, and none of the screens reads it as a key of its own.
inline constexpr std::uint8_t pointer = 255;

// The scan code of each letter key, a to z, as Alt+letter reports it.
inline constexpr std::uint8_t letters[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};
}  // namespace scan

// The sixteen colours of the PC text palette. A text colour of `blink` or
// more is the colour of its low four bits, blinking; a background counts
// only its low three bits.
namespace colour {
inline constexpr unsigned black = 0;
inline constexpr unsigned blue = 1;
inline constexpr unsigned green = 2;
inline constexpr unsigned cyan = 3;
inline constexpr unsigned red = 4;
inline constexpr unsigned magenta = 5;
inline constexpr unsigned brown = 6;
inline constexpr unsigned light_grey = 7;
inline constexpr unsigned dark_grey = 8;
inline constexpr unsigned light_blue = 9;
inline constexpr unsigned light_green = 10;
inline constexpr unsigned light_cyan = 11;
inline constexpr unsigned light_red = 12;
inline constexpr unsigned light_magenta = 13;
inline constexpr unsigned yellow = 14;
inline constexpr unsigned white = 15;
inline constexpr unsigned blink = 16;
}  // namespace colour
