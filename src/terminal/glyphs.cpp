#include "terminal/glyphs.h"

#include <string_view>

#include "pc/cp437.h"

namespace {

// Each string holds one character per code of its range; in the masks an 'L'
// marks a VT100 line-drawing letter, anything else plain ASCII.
// 0 to 31: the pictures of the control codes.
constexpr std::string_view low = " oov`**~#o#mfdd*+,|!PS_|-.+,L--.";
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
    if (code < 176) return from(letters, letters_l, code - 127);
    if (code < 224) return from(boxes, boxes_l, code - 176);
    return from(maths, maths_l, code - 224);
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
