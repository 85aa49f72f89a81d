// The terminal device's inside, shared by its files, one job each:
// session.cpp takes the terminal over and gives it back (set-up, tear-down,
// stop and continue, window size); output.cpp draws the model (the shadow,
// blinking, the size notice, the rows left after exit), writing each present
// itself through screen_writer.cpp (the bytes of a present at the least
// cost) with the terminal's own strings from terminal_strings.cpp; input.cpp
// reads keys and waits (the key decoder, pauses, output speed). Signals, the
// start-up check and the present log have files of their own. Curses keeps
// the terminal's set-up and restoration and the size notice.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "curses.h"
#include "pc/pacing.h"
#include "pc/screen.h"
#include "present_log.h"
#include "screen_writer.h"
#include "terminal/answers.h"
#include "terminal/blink.h"
#include "terminal/glyphs.h"
#include "terminal/key_decoder.h"
#include "terminal/mouse.h"
#include "terminal/palette.h"
#include "terminal/signals.h"
#include "terminal/terminal_device.h"
#include "terminal_strings.h"
#include "waiter.h"

namespace terminal {

using Clock = std::chrono::steady_clock;

constexpr int model_columns = Screen::columns;
constexpr int model_rows = Screen::rows;
// xterm's meta-sends-escape mode: Alt+R arrives as ESC r, not as 'ò'.
constexpr std::string_view meta_escape_on = "\x1b[?1036h";
constexpr std::string_view meta_escape_off = "\x1b[?1036l";
// How long the device waits at start for the terminal's answers to its
// questions (terminal/answers.h). Terminals answer within a few
// milliseconds, and the last answer ends the wait early; one that answers
// nothing costs this once.
constexpr auto answer_time_limit = std::chrono::milliseconds(150);
// How long after the questions an answer is still taken in, however it
// comes: over a slow link (ssh to a far machine) the answers may come a
// second late and split anywhere. Until then an Esc waits for the rest of
// an answer it may start; later answers are only dropped, as every report
// is.
constexpr auto late_answer_limit = std::chrono::seconds(2);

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

}  // namespace terminal

class TerminalDevice::Impl {
  public:
    using Clock = terminal::Clock;

    explicit Impl(TerminalOptions options);
    ~Impl();

    void attach(const Screen& screen) {
        screen_ = &screen;
        forget_terminal();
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
    // Asks the terminal about itself (terminal/answers.h) and takes in what
    // it says: its background and palette, xterm's meta mode as the user has
    // it, and whether it draws ambiguous characters two columns wide.
    void ask_terminal();
    // Takes in the answers the key decoder has kept since the last look, and
    // ends the listening once the last has come or the time is up.
    void take_answers();
    // Makes the look, the glyphs and the meta mode what the answers so far
    // say; true when the screen must be drawn anew.
    bool apply_answers();
    // xterm's meta mode as it was found, where the terminal said; off where
    // the device turned it on without knowing.
    std::string meta_mode_restored() const;
    // Switches the mouse reports off again, where the device switched them on.
    std::string mouse_restored() const;
    void set_crash_reset();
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
    // Whether a key is there for the program, a click placed on the screen.
    bool take_ready_key();
    // output.cpp
    // We no longer know what the terminal shows (something else wrote to it,
    // its size changed, a write was lost): the next present draws it anew.
    void forget_terminal();
    // Writes to the terminal outside curses; a write that loses bytes
    // forgets the terminal.
    void send(std::string_view bytes);
    void draw();
    void draw_notice();
    // Leaves the terminal as curses last left it (plain, the cursor where
    // curses put it) before curses writes to it again.
    void hand_to_curses();
    Drawn render(const Cell& c, bool shown) const;
    const CellStyle& style_of(const Attribute& a) const {
        return styles_[a.fg % 16 + 16 * (a.bg % 8) + 128 * a.own_fg + 256 * a.own_bg];
    }
    bool blink_due() const;
    std::string final_rows();

    TerminalOptions options_;
    const Screen* screen_ = nullptr;
    SCREEN* curses_ = nullptr;
    termios saved_modes_{};
    std::unique_ptr<TerminalSignals> signals_;
    std::unique_ptr<TerminalWaiter> waiter_;
    bool closed_ = false;

    bool utf8_ = true;
    ColourDepth depth_ = ColourDepth::mono;
    bool own_colours_ = false;
    // The colours as the terminal shows them, and the style of each
    // attribute (its colours and its own-colour flags, blink aside) on it.
    TerminalLook look_;
    bool look_known_ = false;
    std::array<CellStyle, 16 * 8 * 4> styles_{};
    // What the terminal has answered so far, and whether the device still
    // listens for more (until `answers_until_`).
    TerminalAnswers answers_;
    bool listening_ = false;
    Clock::time_point answers_until_{};
    // xterm's meta-sends-escape mode as the terminal had it at start; nothing
    // where it did not say. It is turned on for the run where the terminal
    // said how it had it, and where its answers were too late to tell;
    // where the terminal answered without knowing the mode, it is left
    // alone.
    std::optional<bool> meta_mode_found_;
    // Whether the terminal said it has the SGR mouse reports, and whether the
    // device switched them on.
    std::optional<bool> mouse_answer_;
    bool mouse_ = false;
    bool meta_mode_on_ = false;
    bool narrow_ambiguous_ = false;
    // The user's choice and whether the terminal has a blink attribute.
    BlinkRules blink_rules_;
    bool alternate_screen_ = false;
    // What each code page 437 byte shows as in this locale.
    std::array<Glyph, 256> glyphs_{};
    TerminalStrings strings_;
    // What the terminal is in besides its cells (its cursor, colours and
    // line-drawing set), which each present takes on from the last.
    ScreenWriter writer_{strings_};

    bool too_small_ = false;
    // The model's cells as the last present saw them, and what was sent for
    // each. The second is the one shadow of what the terminal shows; the
    // first only lets a present skip rows the model did not touch, and
    // blinking cells whose phase did not turn, without rendering them.
    std::array<Cell, terminal::model_columns * terminal::model_rows> presented_{};
    std::array<Drawn, terminal::model_columns * terminal::model_rows> shadow_{};
    bool shadow_valid_ = false;
    std::uint64_t drawn_revision_ = 0;
    int drawn_cursor_x_ = 0;
    int drawn_cursor_y_ = 0;
    bool drawn_shown_ = true;
    // Cells on screen whose look turns with the blink phase.
    int blinking_cells_ = 0;
    // Waiting for a key, for as long as the user likes. Presents then leave
    // the terminal's colours plain: a window-size change fills the new cells
    // in the current colours on some terminals, the normal screen's too.
    bool idle_ = false;

    KeyDecoder decoder_;
    std::optional<Key> ready_key_;
    OutputPacer pacer_;
    PauseClock pause_clock_;
    PresentLog present_log_;
};
