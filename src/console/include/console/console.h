// The console operations every screen draws with: windows, colours, text
// output, line input, keys, pauses and random numbers, over one screen model
// and one device. The console holds the one pending scan code of a key
// without a character, so such a key reads as 0 and then its scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/device.h"
#include "pc/random.h"
#include "pc/screen.h"
#include "pc/text.h"

// The text mode the console runs in. The program saves the mode in force at
// start-up and re-establishes it for the closing credits, as on the PC; on a
// terminal or a page the mode only decides whether colours are shown.
enum class ConsoleMode { colour, mono };

class Console {
  public:
    // Longest entry read_line accepts; further characters are ignored.
    static constexpr std::size_t line_limit = 126;

    Console(Device& device, Random& random);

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
    // The pointer, when the last key the device handed out was a click or a
    // tap on a cell of the screen; empty after every other key.
    const std::optional<Key>& pointer() const { return pointer_; }
    void pause_ms(unsigned ms);

    // Cleared screen, whole-screen window, start attribute.
    void restore_mode(ConsoleMode m);
    // Every device reads the keyboard raw from the start, so the break key
    // already arrives as code 3 and ends nothing; the program still asks for
    // it once at start-up, and the console remembers that it did.
    void disable_break() { break_disabled_ = true; }
    bool break_disabled() const { return break_disabled_; }
    void seed_random() { random_.seed(); }
    unsigned random_below(unsigned n) { return n == 0 ? 0 : random_.below(n); }

  private:
    void write_char(std::uint8_t ch);

    Device& device_;
    Random& random_;
    Screen screen_;
    ConsoleMode mode_ = ConsoleMode::colour;
    std::optional<std::uint8_t> pending_scan_;
    std::optional<Key> pointer_;
    bool break_disabled_ = false;
};
