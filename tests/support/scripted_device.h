// The scripted test device: keys come from a script, each available from a
// moment on a virtual clock; pauses only move that clock. Its random numbers
// (a seam of their own) come from a list the test sets, then from a
// fixed-seed generator. When the script runs out the run ends with
// `script_ended`, so no test can hang; screen_end.h tells that end apart from
// a screen's return.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string_view>
#include <vector>

#include "pc/device.h"
#include "pc/keys.h"
#include "pc/random.h"

// Whole key presses for scripts.
namespace keys {
inline constexpr Key enter{key::enter, 0};
inline constexpr Key esc{key::esc, 0};
inline constexpr Key backspace{key::backspace, 0};
inline constexpr Key up{key::extended, scan::up};
inline constexpr Key down{key::extended, scan::down};
inline constexpr Key left{key::extended, scan::left};
inline constexpr Key right{key::extended, scan::right};
inline constexpr Key f6{key::extended, scan::f6};
inline constexpr Key alt_r{key::extended, scan::alt_r};
inline constexpr Key ctrl_s{key::ctrl_s, 0};
inline constexpr Key ch(char c) {
    return Key{static_cast<std::uint8_t>(c), 0};
}
// A click or a tap on the cell at column x, row y of the screen.
inline constexpr Key pointer(int x, int y) {
    return Key{key::extended, scan::pointer, static_cast<std::uint8_t>(x),
               static_cast<std::uint8_t>(y)};
}
}  // namespace keys

// Forced draws first, in order (each taken modulo the bound), then a
// fixed-seed generator; every bound asked for is kept.
class ScriptedRandom : public Random {
  public:
    void force(std::vector<unsigned> values) { forced_.assign(values.begin(), values.end()); }
    bool seeded() const { return seeded_; }
    std::size_t draws() const { return bounds.size(); }

    void seed() override { seeded_ = true; }
    unsigned below(unsigned n) override;

    std::vector<unsigned> bounds;

  private:
    std::deque<unsigned> forced_;
    std::mt19937 generator_{12345};
    bool seeded_ = false;
};

class ScriptedDevice : public Device {
  public:
    static constexpr int script_ended = -100;

    ScriptedDevice() = default;
    explicit ScriptedDevice(std::vector<Key> script);

    // Script building. A key pushed with `at` is not ready before that moment.
    ScriptedDevice& key(Key k, std::uint64_t at_ms = 0);
    ScriptedDevice& keys(std::initializer_list<Key> ks);
    ScriptedDevice& text(std::string_view typed);  // each byte as a key
    ScriptedDevice& line(std::string_view typed);  // the bytes, then Enter

    // The random numbers of the same run: give them to the console too.
    ScriptedRandom random;
    void force_random(std::vector<unsigned> values) { random.force(std::move(values)); }

    std::uint64_t clock_ms() const { return clock_ms_; }
    void reset_clock() { clock_ms_ = 0; }
    std::size_t keys_left() const { return script_.size(); }
    std::size_t presents() const { return presents_; }
    std::size_t bells() const { return bells_; }
    std::size_t random_draws() const { return random.draws(); }
    void set_monochrome(bool mono) { monochrome_ = mono; }
    const Screen& screen() const { return *screen_; }

    void attach(const Screen& screen) override { screen_ = &screen; }
    bool monochrome() const override { return monochrome_; }
    void present() override { ++presents_; }
    void wrote(std::size_t) override {}
    Key read_key() override;
    bool key_ready() override;
    void pause(unsigned ms) override { clock_ms_ += ms; }
    void bell() override { ++bells_; }

  private:
    struct Timed {
        Key key;
        std::uint64_t at_ms;
    };

    const Screen* screen_ = nullptr;
    std::deque<Timed> script_;
    std::uint64_t clock_ms_ = 0;
    std::size_t presents_ = 0;
    std::size_t bells_ = 0;
    bool monochrome_ = false;
};
