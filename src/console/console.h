// The console operations every screen draws with: windows, colours, text
// output, line input, keys, pauses and random numbers, over one screen model
// and one device. The console holds the one pending scan code of a key
// without a character, so such a key reads as 0 and then its scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/device.h"
#include "console/screen.h"
#include "console/text.h"

enum class ConsoleMode { colour, mono };

class Console {
public:
    // Longest entry read_line accepts; further characters are ignored.
    static constexpr std::size_t line_limit = 126;

    explicit Console(Device& device);

    const Screen& screen() const { return screen_; }
    Device& device() { return device_; }

    // 80x25 text screen, monochrome when the device has no colours; both
    // attributes become the one under the cursor, without blink.
    void init_console();
    ConsoleMode mode() const { return mode_; }

    void set_window(int x1, int y1, int x2, int y2) { screen_.set_window(x1, y1, x2, y2); }
    void clear_window() { screen_.clear_window(); }
    void move_cursor(int x, int y) { screen_.move_cursor(x, y); }
    // 0-15 plain, 16 and above the colour of the low four bits, blinking.
    void set_text_colour(unsigned c);
    // Only the low three bits count.
    void set_background(unsigned c);

    void write_text(std::string_view s);
    void write_line();
    Text read_line();

    std::uint8_t get_key();
    bool key_waiting();
    void pause_ms(unsigned ms);

    // Cleared screen, whole-screen window, start attribute.
    void restore_mode(ConsoleMode m);
    void disable_break() { device_.disable_break(); }
    void seed_random() { device_.seed_random(); }
    unsigned random_below(unsigned n) { return n == 0 ? 0 : device_.random_below(n); }

private:
    void write_char(std::uint8_t ch);

    Device& device_;
    Screen screen_;
    ConsoleMode mode_ = ConsoleMode::colour;
    std::optional<std::uint8_t> pending_scan_;
};
