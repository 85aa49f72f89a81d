// The scripted test device: keys come from a script, each available from a
// moment on a virtual clock; pauses only move that clock; random numbers come
// from a list the test sets, then from a fixed-seed generator. When the script
// runs out the run ends with `script_ended`, so no test can hang.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string_view>
#include <vector>

#include "console/device.h"

namespace keys {
inline constexpr Key enter{13, 0};
inline constexpr Key esc{27, 0};
inline constexpr Key backspace{8, 0};
inline constexpr Key up{0, 72};
inline constexpr Key down{0, 80};
inline constexpr Key left{0, 75};
inline constexpr Key right{0, 77};
inline constexpr Key f6{0, 64};
inline constexpr Key alt_r{0, 19};
inline constexpr Key ctrl_s{19, 0};
inline constexpr Key ch(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }
}  // namespace keys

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

    // Random draws returned first, in order (each taken modulo the bound).
    void force_random(std::vector<unsigned> values);

    std::uint64_t clock_ms() const { return clock_ms_; }
    void reset_clock() { clock_ms_ = 0; }
    std::size_t keys_left() const { return script_.size(); }
    std::size_t presents() const { return presents_; }
    std::size_t bells() const { return bells_; }
    std::size_t random_draws() const { return random_draws_; }
    bool break_disabled() const { return break_disabled_; }
    bool seeded() const { return seeded_; }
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
    void disable_break() override { break_disabled_ = true; }
    void seed_random() override { seeded_ = true; }
    unsigned random_below(unsigned n) override;

private:
    struct Timed {
        Key key;
        std::uint64_t at_ms;
    };

    const Screen* screen_ = nullptr;
    std::deque<Timed> script_;
    std::deque<unsigned> forced_;
    std::mt19937 generator_{12345};
    std::uint64_t clock_ms_ = 0;
    std::size_t presents_ = 0;
    std::size_t bells_ = 0;
    std::size_t random_draws_ = 0;
    bool break_disabled_ = false;
    bool seeded_ = false;
    bool monochrome_ = false;
};
