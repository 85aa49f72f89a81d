#include "terminal/glyphs.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "pc/cp437.h"

namespace {

// Each string holds one character per code of its range; in the masks an 'L'
// marks a VT100 line-drawing letter, anything else plain ASCII.
// 0 to 31: the pictures of the control codes.
constexpr std::string_view low = " oov`**~#o#mfdd*+,|!PS_|-.+,L--.";
// The mask alone tells the two kinds apart: '-' at code 24 is a line-drawing letter, at code 29
// plain ASCII.
constexpr std::string_view low_l = "    L  L        LL      LLLL  LL";
// 127 to 175: the house, accented letters, currency signs and punctuation.
constexpr std::string_view letters = "^CueaaaaceeeiiiAAEaAooouuyOUc}YPfaiounNao?--24!<>";
constexpr std::string_view letters_l = "                             L                   ";
// 176 to 223: shades, box drawing and blocks.
constexpr std::string_view boxes = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
constexpr std::string_view boxes_l = "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL";
// 224 to 255: Greek letters and mathematical signs.
constexpr std::string_view maths = "aBG{EsutOOOd8oen=gzy()/~f~.vn20 ";
constexpr std::string_view maths_l = "   L             LLL    LL    L ";

// With the 95 codes from 32 to 126, which stand for themselves, these lengths cover all 256 bytes
// and keep the unchecked indexing in bounds.
static_assert(low.size() == 32 && low_l.size() == 32);
static_assert(letters.size() == 49 && letters_l.size() == 49);
static_assert(boxes.size() == 48 && boxes_l.size() == 48);
static_assert(maths.size() == 32 && maths_l.size() == 32);

Glyph from(std::string_view chars, std::string_view mask, int index) {
    return Glyph{static_cast<char32_t>(chars[index]), mask[index] == 'L'};
}

}  // namespace

Glyph terminal_glyph(std::uint8_t code, bool utf8) {
    if (utf8) return Glyph{cp437_to_unicode[code], false};
    if (code < 32) return from(low, low_l, code);
    if (code < 127) return Glyph{code, false};
    // The index counts from the range's first code: 156 gives 29, a '}' marked as line drawing.
    if (code < 176) return from(letters, letters_l, code - 127);
    if (code < 224) return from(boxes, boxes_l, code - 176);
    return from(maths, maths_l, code - 224);
}

// The characters of code page 437 that Unicode's EastAsianWidth.txt marks
// "A", in order.
constexpr char32_t ambiguous[] = {
    0x00A1, 0x00A7, 0x00AA, 0x00B0, 0x00B1, 0x00B2, 0x00B6, 0x00B7, 0x00BA, 0x00BC, 0x00BD, 0x00BF,
    0x00C6, 0x00DF, 0x00E0, 0x00E1, 0x00E6, 0x00E8, 0x00E9, 0x00EA, 0x00EC, 0x00ED, 0x00F2, 0x00F3,
    0x00F7, 0x00F9, 0x00FA, 0x00FC, 0x0393, 0x0398, 0x03A3, 0x03A6, 0x03A9, 0x03B1, 0x03B4, 0x03B5,
    0x03C0, 0x03C3, 0x03C4, 0x03C6, 0x2022, 0x207F, 0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x2195,
    0x221A, 0x221E, 0x221F, 0x2229, 0x2248, 0x2261, 0x2264, 0x2265, 0x2500, 0x2502, 0x250C, 0x2510,
    0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2550, 0x2551, 0x2552, 0x2553, 0x2554,
    0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E, 0x255F, 0x2560,
    0x2561, 0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C,
    0x2580, 0x2584, 0x2588, 0x258C, 0x2592, 0x2593, 0x25A0, 0x25B2, 0x25BC, 0x25CB, 0x2640, 0x2642,
    0x2660, 0x2663, 0x2665, 0x266A,
};

// Binary search needs the table in ascending order; a misplaced entry could make lookups fail.
bool east_asian_ambiguous(char32_t c) {
    return std::binary_search(std::begin(ambiguous), std::end(ambiguous), c);
}

// Asks for the form without UTF-8 whatever the locale, so the result is ASCII: code 196 gives 'q',
// then '-'.
Glyph narrow_glyph(std::uint8_t code) {
    const Glyph g = terminal_glyph(code, false);
    // The flag decides, not the character: code 249's '~' is a letter and becomes 'o', while code
    // 247's '~' is plain and stays.
    if (g.line_drawing) return Glyph{static_cast<char32_t>(line_drawing_ascii(g.ch)), false};
    return g;
}

char line_drawing_ascii(char32_t letter) {
    switch (letter) {
        case 'q':
            return '-';
        case 'x':
            return '|';
        case 'a':
        case 'h':
        case '0':
            return '#';
        case '`':
            return '+';
        case 'f':
            return '\'';
        case 'g':
            return '#';
        case '~':
            return 'o';
        case ',':
            return '<';
        case '+':
            return '>';
        case '.':
            return 'v';
        case '-':
            return '^';
        case 'y':
            return '<';
        case 'z':
            return '>';
        case '{':
            return '*';
        case '|':
            return '!';
        case '}':
            return 'f';
        default:
            return '+';  // corners, tees and crossings
    }
}
