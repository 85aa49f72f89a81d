// A reproducible stream of random drawing operations and typed keys, shared
// by the terminal driver (which draws them through the terminal device) and
// the property test (which draws them on a model of its own and types the
// keys). Both sides build the script from the same seed and so see the very
// same operations in the same order.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "pc/device.h"

class Console;

// A key as the terminal sends it and the PC key it must arrive as.
struct TypedKey {
    const char* name;
    std::string_view bytes;
    Key key;
};

class DrawingScript {
  public:
    // Without `utf8_keys` no key is typed as UTF-8 text (for a terminal in a
    // locale without UTF-8).
    explicit DrawingScript(std::uint32_t seed, bool utf8_keys = true)
        : random_(seed), utf8_keys_(utf8_keys) {}

    // One batch of up to 30 operations: windows (valid or not), cursor moves,
    // text of any bytes, line ends, clearing, colours in and out of range,
    // restore_mode, growing panels and short pauses. The first opens with
    // white text on the terminal's own background, as the credits end.
    void draw_batch(Console& con);
    // The key typed after the batch.
    const TypedKey& next_key();

  private:
    unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
    int between(int low, int high) { return low + static_cast<int>(below(high - low + 1)); }
    std::string random_text();

    std::mt19937 random_;
    bool utf8_keys_ = true;
    bool first_batch_ = true;
};

// The checksum of a run of keys, in order, that the driver shows.
inline std::uint64_t key_checksum(std::uint64_t sum, Key k) {
    return sum * 1000003 + k.code * 256 + k.scan + 1 + (k.column * 256 + k.row) * 65536;
}

// The marker the driver writes after each batch's present, so the test knows
// where in the terminal's output each batch ends.
inline constexpr std::string_view batch_marker_start = "\x1b]7770;";
inline constexpr char batch_marker_end = '\a';
