// The terminal device's keys and waits. The device reads the terminal's
// bytes itself and decodes them as PC keys; every wait sleeps on the
// terminal and the signal pipe (waiter.h), to the nanosecond, and never
// spins.
// Pauses keep to their chained deadlines and long bursts of text to the
// output speed (pc/pacing.h). At start the device asks the terminal about
// itself and reads its answers apart from the keys (terminal/answers.h).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "device_impl.h"
#include "pc/cp437.h"
#include "terminfo.h"

using namespace terminal;

namespace {

// Keys decoded but not yet read; beyond this the device stops reading the
// terminal until the program catches up, so a huge paste waits in the
// terminal instead of in memory.
constexpr std::size_t key_backlog = 1024;
constexpr KeyDecoder::Millis default_esc_delay = 25;

}  // namespace

KeyDecoder::Settings terminal::decoder_settings(bool utf8) {
    KeyDecoder::Settings s;
    s.esc_delay = default_esc_delay;
    // ESCDELAY, in milliseconds, as every curses program reads it.
    if (const char* env = std::getenv("ESCDELAY"); env != nullptr && *env != '\0') {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (*end == '\0' && v >= 0 && v <= 10000) s.esc_delay = static_cast<KeyDecoder::Millis>(v);
    }
    s.sequence_delay = std::max<KeyDecoder::Millis>(s.sequence_delay, s.esc_delay);
    s.utf8 = utf8;
    s.terminal_keys = terminfo_keys([](const char* name) { return capability(name); });
    if (!utf8) {
        for (int b = 128; b < 256; ++b) {
            const char c = static_cast<char>(b);
            wchar_t wc = 0;
            std::mbstate_t state{};
            const std::size_t r = std::mbrtowc(&wc, &c, 1, &state);
            s.high_bytes[b - 128] = (r == 1) ? static_cast<char32_t>(wc) : 0;
        }
    }
    return s;
}

void TerminalDevice::Impl::read_input() {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), millis(Clock::now()));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or a hang-up: nobody is there to show anything to.
        throw ProgramExit{terminal_gone_status};
    }
}

// One look at the terminal and the signals, waiting at most `timeout`
// (none: until something happens). The timeout is kept to the nanosecond;
// rounded up to whole milliseconds it would make every pause late.
void TerminalDevice::Impl::wait_once(std::optional<Clock::duration> timeout) {
    const bool room = decoder_.queued() < key_backlog;
    timespec limit{};
    if (timeout) {
        const auto ns = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count());
        limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    if (!waiter_) waiter_ = std::make_unique<TerminalWaiter>(signals_->wake_fd());
    TerminalWaiter::Woken woken;
    if (waiter_->wait(room, timeout ? &limit : nullptr, woken) < 0) {
        if (errno == EINTR) return;
        throw std::runtime_error(std::string("cannot wait for the terminal: ") +
                                 std::strerror(errno));
    }
    if (woken.signalled) signals_->drain();
    if (woken.readable) {
        read_input();
        if (listening_) {
            take_answers();
            if (apply_answers()) {
                // An answer that came late changes how the screen looks.
                forget_terminal();
                draw();
            }
        }
    } else if (room) {
        // Everything the terminal sent is in; only now may time settle a
        // lone Esc. While the backlog is full the rest of a sequence may
        // still wait unread in the terminal.
        decoder_.advance(millis(Clock::now()));
    }
    if (blink_due()) draw();
}

template <class Done>
void TerminalDevice::Impl::wait(std::optional<Clock::time_point> until, Done done) {
    for (;;) {
        serve_events();
        if (done()) return;
        const Clock::time_point now = Clock::now();
        if (until && now >= *until) return;

        std::optional<Clock::time_point> wake = until;
        const auto sooner = [&wake](Clock::time_point t) {
            if (!wake || t < *wake) wake = t;
        };
        if (const auto due = decoder_.deadline(); due && decoder_.queued() < key_backlog)
            sooner(from_millis(*due));
        if (blinking_cells_ > 0 && !too_small_) sooner(from_millis(next_blink_turn(millis(now))));
        wait_once(wake ? std::optional(*wake - now) : std::nullopt);
    }
}

void TerminalDevice::Impl::present() {
    serve_events();
    draw();
}

void TerminalDevice::Impl::wrote(std::size_t characters) {
    if (const auto due = pacer_.wrote(characters)) {
        present();
        pause_until(from_micros(*due));
        pacer_.waited(*due, micros(Clock::now()));
    }
}

Key TerminalDevice::Impl::read_key() {
    struct Idle {
        bool& flag;
        explicit Idle(bool& f) : flag(f) { flag = true; }
        ~Idle() { flag = false; }
    } idle(idle_);
    present();
    wait(std::nullopt, [this] { return !too_small_ && take_ready_key(); });
    pause_clock_.forget();
    const Key k = *ready_key_;
    ready_key_.reset();
    return k;
}

bool TerminalDevice::Impl::take_ready_key() {
    while (!ready_key_ && decoder_.has_key())
        ready_key_ = on_screen(*decoder_.take(), COLS, LINES);
    return ready_key_.has_value();
}

bool TerminalDevice::Impl::key_ready() {
    serve_events();
    wait_once(Clock::duration::zero());
    serve_events();
    return !too_small_ && take_ready_key();
}

// The deadline comes from the pause clock (back-to-back pauses keep to their
// sum). The wait sleeps in the kernel until then, watching keys and signals.
void TerminalDevice::Impl::pause(Clock::duration length) {
    present();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
    pause_until(from_micros(pause_clock_.start(micros(Clock::now()), us)));
}

// A pause does not run on while the window is too small to show the screen:
// what is left of it waits until the screen is visible again.
void TerminalDevice::Impl::pause_until(Clock::time_point deadline) {
    for (;;) {
        if (too_small_) {
            const Clock::duration left = deadline - Clock::now();
            wait(std::nullopt, [this] { return !too_small_; });
            deadline = Clock::now() + std::max(left, Clock::duration::zero());
            pause_clock_.forget();
        }
        wait(deadline, [this] { return too_small_; });
        if (!too_small_) return;
    }
}

// The questions go out on the program's own screen, which the first present
// clears; keys typed meanwhile stay keys. The device waits for the answers
// only briefly; what comes later, up to `late_answer_limit`, is taken in
// whenever it comes, and the screen drawn anew where it changes.
void TerminalDevice::Impl::ask_terminal() {
    const bool palette = drawn_in_palette(depth_);
    // A box-drawing line: East Asian terminals may draw it two columns wide.
    const std::string probe = utf8_ ? cp437_utf8(0xC4) : std::string();
    send(terminal_questions(palette, probe));
    const Clock::time_point asked = Clock::now();
    listening_ = true;
    answers_until_ = asked + late_answer_limit;
    decoder_.keep_reports(true);
    decoder_.await_answers(millis(answers_until_));
    // Signals wait for the program's own loop: the terminal is not the
    // program's yet. A terminal gone meanwhile is found there too.
    const Clock::time_point until = asked + answer_time_limit;
    try {
        for (;;) {
            take_answers();
            const Clock::time_point now = Clock::now();
            if (!listening_ || now >= until || TerminalSignals::ending_signal() != 0) break;
            wait_once(until - now);
        }
    } catch (const ProgramExit&) {
    }
    apply_answers();
}

void TerminalDevice::Impl::take_answers() {
    if (!listening_) return;
    if (Clock::now() >= answers_until_) {
        // Too late: whatever is kept is dropped, as any report is.
        decoder_.keep_reports(false);
    } else {
        for (const std::string& report : decoder_.take_reports())
            take_answer(report, answers_);
        if (!answers_.done) return;
    }
    listening_ = false;
    decoder_.keep_reports(false);
    decoder_.await_answers(0);
}

bool TerminalDevice::Impl::apply_answers() {
    // The Linux console answers no colour questions; its palette is the
    // VGA one, on which the PC's colours read as they did on a PC.
    const char* type = termname();
    const bool linux_console = type != nullptr && std::string_view(type).starts_with("linux");
    TerminalLook look{depth_, own_colours_, answers_.background,
                      linux_console ? linux_console_palette : xterm_palette};
    for (int i = 0; i < 16; ++i) {
        if (answers_.palette[i]) look.palette[i] = *answers_.palette[i];
    }
    if (!look.background) {
        // rxvt's COLORFGBG names the background by its palette number.
        if (const auto bg = colorfgbg_background(std::getenv("COLORFGBG")))
            look.background = look.palette[*bg];
    }
    bool changed = false;
    if (!look_known_ || look != look_) {
        look_known_ = true;
        look_ = look;
        for (int i = 0; i < 16 * 8 * 4; ++i) {
            Attribute a;
            a.fg = static_cast<std::uint8_t>(i % 16);
            a.bg = static_cast<std::uint8_t>(i / 16 % 8);
            a.own_fg = (i & 128) != 0;
            a.own_bg = (i & 256) != 0;
            styles_[i] = cell_style(a, look_);
        }
        changed = true;
    }
    if (answers_.meta_sends_escape && !meta_mode_found_) {
        // The mode is on already where the answer came late; what changes is
        // only what it is set back to.
        meta_mode_found_ = answers_.meta_sends_escape;
        if (meta_mode_on_) set_crash_reset();
    }
    if (options_.mouse && !mouse_ && answers_.sgr_mouse.value_or(false)) {
        mouse_ = true;
        set_crash_reset();
        send(mouse::reports_on);
    }
    if (!narrow_ambiguous_ && answers_.probe_width().value_or(1) > 1) {
        // Characters Unicode leaves ambiguous would take two columns each:
        // they are drawn as their stand-ins of a terminal without UTF-8.
        narrow_ambiguous_ = true;
        for (int code = 0; code < 256; ++code) {
            if (east_asian_ambiguous(cp437_to_unicode[code]))
                glyphs_[code] = narrow_glyph(static_cast<std::uint8_t>(code));
        }
        changed = true;
    }
    return changed;
}
