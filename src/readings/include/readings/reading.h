// The reading sequence the love, school and friendship readings share, and
// the data they supply to it: each reading is a table of prophecy templates,
// every template a short sequence of pieces that are either fixed text or the
// slot of one entered detail.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "pc/text.h"

class Console;
struct ProgramState;

// The entered details a template can name.
enum class Field { name, number, day };

// One piece of a template: a fixed text, or the slot of an entered detail.
struct Piece {
    constexpr Piece() = default;
    constexpr Piece(const char* text) : fixed(text) {}
    constexpr Piece(Field field) : slot(field) {}

    std::string_view fixed;
    std::optional<Field> slot;
};

// A prophecy template: its pieces in the order they are joined.
class ResultTemplate {
  public:
    static constexpr std::size_t max_pieces = 5;

    constexpr ResultTemplate(std::initializer_list<Piece> pieces) : count_(pieces.size()) {
        // Too many pieces stops the build of a constant table.
        if (pieces.size() > max_pieces) throw "a template holds at most five pieces";
        std::copy(pieces.begin(), pieces.end(), pieces_.begin());
    }

    constexpr std::span<const Piece> pieces() const { return {pieces_.data(), count_}; }

  private:
    std::array<Piece, max_pieces> pieces_{};
    std::size_t count_ = 0;
};

// A reading's templates, numbered from 0.
using ReadingTable = std::span<const ResultTemplate>;

// Joins the pieces with the details as entered, empty ones included; the
// prophecy keeps its first 255 characters.
Text compose(const ResultTemplate& prophecy, const ProgramState& state);

// The whole presentation: the calculation, the first prophecy and the stream
// of further ones until Esc. When a hidden prophecy is given and both the name
// matched and '@' was pressed, it replaces the first prophecy.
void run_reading(Console& con, const ProgramState& state, ReadingTable table, unsigned stream_pause,
                 const std::optional<ResultTemplate>& hidden_prophecy);
