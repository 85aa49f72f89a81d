// The terminal device's inside, shared by its files, one job each:
// session.cpp takes the terminal over and gives it back (set-up, tear-down,
// stop and continue, window size); output.cpp draws the model (the shadow,
// colour pairs, blinking, the size notice, the rows left after exit);
// input.cpp reads keys and waits (the key decoder, pauses, output speed).
// Signals, the start-up check and the present log have files of their own.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "curses.h"
#include "pc/pacing.h"
#include "pc/screen.h"
#include "present_log.h"
#include "terminal/signals.h"
#include "terminal/glyphs.h"
#include "terminal/key_decoder.h"
#include "terminal/palette.h"
#include "terminal/terminal_device.h"

namespace terminal {

using Clock = std::chrono::steady_clock;

constexpr int model_columns = Screen::columns;
constexpr int model_rows = Screen::rows;
// Blinking cells the device blinks itself are shown and hidden this long
// each, about the PC's rate.
constexpr auto blink_half_period = std::chrono::milliseconds(250);

// xterm's meta-sends-escape mode: Alt+R arrives as ESC r, not as 'ò'.
constexpr std::string_view meta_escape_on = "\x1b[?1036h";
constexpr std::string_view meta_escape_off = "\x1b[?1036l";

inline std::uint64_t millis(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
inline std::uint64_t micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}
inline Clock::time_point from_millis(std::uint64_t ms) {
    return Clock::time_point(std::chrono::milliseconds(ms));
}
inline Clock::time_point from_micros(std::uint64_t us) {
    return Clock::time_point(std::chrono::microseconds(us));
}

// How the terminal decodes its keys, from its terminfo entry, the locale and
// ESCDELAY.
KeyDecoder::Settings decoder_settings(bool utf8);

// What one model cell looks like on the terminal; a present sends a cell only
// when this differs from what it sent last time.
struct Drawn {
    Glyph glyph;
    CellStyle style;

    bool operator==(const Drawn&) const = default;
};

// Colour pairs handed out as cells need them, within the terminal's limit.
class PairTable {
  public:
    void set_limit(int pairs) { limit_ = pairs; }
    void clear() {
        pairs_.clear();
        next_ = 1;
    }
    // Nothing when the table is full.
    std::optional<int> pair_for(int fg, int bg);

  private:
    std::map<std::pair<int, int>, int> pairs_;
    int next_ = 1;
    int limit_ = 0;
};

}  // namespace terminal

class TerminalDevice::Impl {
  public:
    using Clock = terminal::Clock;

    explicit Impl(TerminalOptions options);
    ~Impl();

    void attach(const Screen& screen) {
        screen_ = &screen;
        shadow_valid_ = false;
    }
    bool monochrome() const { return depth_ == ColourDepth::mono; }
    int finish(int status);

    void present();
    void wrote(std::size_t characters);
    Key read_key();
    bool key_ready();
    void pause(Clock::duration length);

  private:
    // session.cpp
    void set_up();
    void serve_events();
    void apply_size();
    void suspend();
    void resume();
    void close_terminal(bool keep_final_screen);
    // input.cpp
    template <class Done>
    void wait(std::optional<Clock::time_point> until, Done done);
    void wait_once(std::optional<Clock::duration> timeout);
    void pause_until(Clock::time_point deadline);
    void read_input();
    // output.cpp
    void draw(bool retried = false);
    void draw_notice();
    terminal::Drawn render(const Cell& c, bool blink_on) const;
    bool put(int y, int x, const terminal::Drawn& d);
    bool blink_on(Clock::time_point t) const;
    bool blink_due() const;
    std::string sgr(const CellStyle& s) const;
    std::string final_rows() const;

    TerminalOptions options_;
    const Screen* screen_ = nullptr;
    SCREEN* curses_ = nullptr;
    termios saved_modes_{};
    std::unique_ptr<TerminalSignals> signals_;
    bool closed_ = false;

    bool utf8_ = true;
    ColourDepth depth_ = ColourDepth::mono;
    bool own_colours_ = false;
    bool blink_attribute_ = false;
    bool alternate_screen_ = false;
    terminal::PairTable pairs_;

    bool too_small_ = false;
    // The model's cells as the last present saw them, and what was sent for
    // each. The second is the one shadow of what the terminal shows; the
    // first only lets a present skip rows the model did not touch, and
    // blinking cells whose phase did not turn, without rendering them.
    std::array<Cell, terminal::model_columns * terminal::model_rows> presented_{};
    std::array<terminal::Drawn, terminal::model_columns * terminal::model_rows> shadow_{};
    bool shadow_valid_ = false;
    std::uint64_t drawn_revision_ = 0;
    int drawn_cursor_x_ = 0;
    int drawn_cursor_y_ = 0;
    bool drawn_blink_on_ = true;
    int blinking_cells_ = 0;

    KeyDecoder decoder_;
    OutputPacer pacer_;
    PauseClock pause_clock_;
    PresentLog present_log_;
};
