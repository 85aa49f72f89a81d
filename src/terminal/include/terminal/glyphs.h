// What the terminal shows for each code page 437 byte. In a UTF-8 locale it
// is the byte's Unicode character; in any other locale the box and block
// characters come from the terminal's line-drawing set and the rest as the
// closest ASCII character, so the screen stays readable.
#pragma once

#include <cstdint>

struct Glyph {
    // A Unicode character, or with `line_drawing` the VT100 line-drawing
    // letter of the character ('q' a horizontal line, 'l' a top-left corner).
    char32_t ch = U' ';
    bool line_drawing = false;

    bool operator==(const Glyph&) const = default;
};

Glyph terminal_glyph(std::uint8_t code, bool utf8);

// Unicode's East Asian Width calls the character ambiguous: East Asian
// terminals, and others set so, draw it two columns wide. Of code page 437
// these are the box, block and shade characters, the Greek letters, the card
// suits, arrows and many accented letters.
bool east_asian_ambiguous(char32_t c);
// The code's stand-in one column wide on any terminal: plain ASCII (a
// terminal that draws ambiguous characters wide may draw its line-drawing
// set so too).
Glyph narrow_glyph(std::uint8_t code);

// The codes that show as a blank: 0, the space and the no-break space.
constexpr bool blank_code(std::uint8_t code) {
    return code == 0 || code == ' ' || code == 255;
}

// Plain ASCII for a line-drawing letter, for output that cannot switch to
// the line-drawing set.
char line_drawing_ascii(char32_t letter);
