#include "console/terminal_device.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <random>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

// Curses only here, and without its function-like macros (erase, move,
// timeout...), which would clash with ordinary names.
#define NCURSES_NOMACROS
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/palette.h"
#include "console/screen.h"
#include "console/terminal_glyphs.h"
#include "console/terminal_pacing.h"
#include "console/terminal_signals.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int model_columns = Screen::columns;
constexpr int model_rows = Screen::rows;
// Keys decoded but not yet read; beyond this the device stops reading the
// terminal until the program catches up, so a huge paste waits in the
// terminal instead of in memory.
constexpr std::size_t key_backlog = 1024;
// Blinking cells the device blinks itself are shown and hidden this long
// each, about the PC's rate.
constexpr auto blink_half_period = std::chrono::milliseconds(250);
constexpr KeyDecoder::Millis default_esc_delay = 25;

// xterm's meta-sends-escape mode: Alt+R arrives as ESC r, not as 'ò'.
constexpr std::string_view meta_escape_on = "\x1b[?1036h";
constexpr std::string_view meta_escape_off = "\x1b[?1036l";

std::uint64_t millis(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::uint64_t micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

Clock::time_point from_millis(std::uint64_t ms) {
    return Clock::time_point(std::chrono::milliseconds(ms));
}

Clock::time_point from_micros(std::uint64_t us) {
    return Clock::time_point(std::chrono::microseconds(us));
}

void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t r = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;  // the terminal is gone; nothing more to do
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
}

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

std::string with_parameter(const std::string& cap, int value) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), value);
    return s ? s : "";
}

std::string with_parameters(const std::string& cap, int first, int second) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), first, second);
    return s ? s : "";
}

KeyDecoder::Settings decoder_settings(bool utf8) {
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
    std::optional<int> pair_for(int fg, int bg) {
        if (fg == -1 && bg == -1) return 0;
        const auto key = std::pair(fg, bg);
        if (const auto it = pairs_.find(key); it != pairs_.end()) return it->second;
        if (next_ >= limit_) return std::nullopt;
        init_extended_pair(next_, fg, bg);
        pairs_.emplace(key, next_);
        return next_++;
    }

  private:
    std::map<std::pair<int, int>, int> pairs_;
    int next_ = 1;
    int limit_ = 0;
};

// With SUDBINKA_PRESENT_LOG naming a file, every present that sends
// something appends a line to it: the moment (microseconds on the monotonic
// clock), the bytes written to the terminal and the cells that changed. It
// is there to measure the device's output and pacing from outside; the
// terminal sees none of it. The bytes are the process's own write count in
// /proc/self/io, taken around curses' update.
class PresentLog {
  public:
    PresentLog() {
        const char* path = std::getenv("SUDBINKA_PRESENT_LOG");
        if (path == nullptr || *path == '\0') return;
        file_ = std::fopen(path, "a");
        io_ = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
        if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOLBF, 0);
    }
    ~PresentLog() {
        if (file_ != nullptr) std::fclose(file_);
        if (io_ >= 0) close(io_);
    }
    PresentLog(const PresentLog&) = delete;
    PresentLog& operator=(const PresentLog&) = delete;

    bool on() const { return file_ != nullptr; }

    std::uint64_t bytes_written() const {
        char text[512];
        const ssize_t n = io_ < 0 ? -1 : pread(io_, text, sizeof text - 1, 0);
        if (n <= 0) return 0;
        text[n] = '\0';
        const char* wchar = std::strstr(text, "wchar:");
        return wchar ? std::strtoull(wchar + 6, nullptr, 10) : 0;
    }

    void record(Clock::time_point t, std::uint64_t bytes, int cells) {
        std::fprintf(file_, "%llu %llu %d\n", static_cast<unsigned long long>(micros(t)),
                     static_cast<unsigned long long>(bytes), cells);
    }

  private:
    std::FILE* file_ = nullptr;
    int io_ = -1;
};

}  // namespace

class TerminalDevice::Impl {
  public:
    Impl();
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
    void seed_random();
    unsigned random_below(unsigned n);

  private:
    void serve_events();
    template <class Done>
    void wait(std::optional<Clock::time_point> until, Done done);
    void wait_once(std::optional<Clock::duration> timeout);
    void pause_until(Clock::time_point deadline);
    void read_input();
    void apply_size();
    void suspend();
    void resume();
    void draw(bool retried = false);
    void draw_notice();
    Drawn render(const Cell& c, bool blink_on) const;
    bool put(int y, int x, const Drawn& d);
    bool blink_on(Clock::time_point t) const;
    std::string sgr(const CellStyle& s) const;
    std::string final_rows() const;
    void close_terminal(bool keep_final_screen);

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
    PairTable pairs_;

    bool too_small_ = false;
    // The model's cells as the last present saw them, and what it sent for
    // each: a present renders only the cells that changed in the model.
    std::array<Cell, model_columns * model_rows> presented_{};
    std::array<Drawn, model_columns * model_rows> shadow_{};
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
    std::mt19937 random_{};
};

TerminalDevice::Impl::Impl() {
    if (tcgetattr(STDIN_FILENO, &saved_modes_) != 0) {
        throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                                 std::strerror(errno));
    }
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    // The kernel may let a sleep run up to the timer slack (50 us by default)
    // past its end to gather wake-ups; the device's waits pace every
    // animation, so it asks for none. The setting belongs to this process.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    // Our handlers go in before curses starts, so curses installs none of its
    // own (its SIGTERM handler would end the program with status 1).
    signals_ = std::make_unique<TerminalSignals>(saved_modes_);
    curses_ = newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr) {
        signals_.reset();
        throw std::runtime_error("cannot start curses on this terminal");
    }
    set_term(curses_);
    // With the terminal's entry loaded, its own key sequences are known.
    decoder_ = KeyDecoder(decoder_settings(utf8_));

    // Raw keys for the whole run: Ctrl+C arrives as 3, Ctrl+S as 19 and
    // Ctrl+Q as 17; Enter as 13. The device reads the terminal itself.
    raw();
    noecho();
    nonl();
    typeahead(-1);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~(ISTRIP | INPCK | IXOFF | IXON);
        modes.c_cflag |= CS8;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        def_prog_mode();
    }

    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour_refused = no_colour != nullptr && *no_colour != '\0';
    if (!colour_refused && has_colors()) {
        start_color();
        own_colours_ = use_default_colors() == OK;
        depth_ = colour_depth(COLORS, false);
        pairs_.set_limit(COLOR_PAIRS);
    }
    blink_attribute_ = !capability("blink").empty();
    alternate_screen_ = !capability("smcup").empty();

    signals_->set_crash_reset(capability("sgr0") + capability("cnorm") + capability("rmcup") +
                              std::string(meta_escape_off));
    // Until the screen has once been left and taken back, curses flushes
    // its output after every cursor move, which sends a present to the
    // terminal as one write a row. Leaving and taking it back before
    // anything is drawn makes each present a single write.
    endwin();
    doupdate();

    write_all(meta_escape_on);
    apply_size();
}

TerminalDevice::Impl::~Impl() {
    if (!closed_) close_terminal(false);
}

int TerminalDevice::Impl::finish(int status) {
    if (closed_) return status;
    if (const int sig = TerminalSignals::ending_signal()) status = 128 + sig;
    close_terminal(status == 0);
    return status;
}

void TerminalDevice::Impl::close_terminal(bool keep_final_screen) {
    closed_ = true;
    std::string after;
    if (keep_final_screen && screen_ != nullptr) {
        // Without an alternate screen the program's screen is still there.
        if (!alternate_screen_) after += capability("clear");
        after += final_rows();
    }
    // Leave the program's screen blank: a terminal whose size changed since
    // the program started (tmux) may otherwise carry some of its rows over
    // onto the normal screen.
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
    endwin();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes_);
    write_all(meta_escape_off);
    write_all(after);
    delscreen(curses_);
    curses_ = nullptr;
    signals_.reset();
}

void TerminalDevice::Impl::serve_events() {
    if (const int sig = TerminalSignals::ending_signal()) throw ProgramExit{128 + sig};
    if (signals_->take_stop()) suspend();
    if (signals_->take_continue()) resume();
    if (signals_->take_resize()) apply_size();
}

// Gives the terminal back while the process is stopped.
void TerminalDevice::Impl::suspend() {
    endwin();
    write_all(meta_escape_off);
    signals_->stop_now();
    signals_->take_continue();
    resume();
}

// Back from a stop: whoever had the terminal meanwhile may have changed its
// modes and its screen, so both are set up again and the screen drawn anew.
void TerminalDevice::Impl::resume() {
    reset_prog_mode();
    write_all(meta_escape_on);
    apply_size();
}

// Every window-size change draws the whole screen anew, even when the size
// comes back the same: a terminal shrunk and grown again before the device
// looked has lost what it showed.
void TerminalDevice::Impl::apply_size() {
    winsize size{};
    int rows = LINES;
    int columns = COLS;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    resize_term(rows, columns);
    // curses keeps the scrolling region of the old size until it next
    // scrolls; left so, it would cut the new rows off from scrolling and,
    // after the run, the normal screen too. Nothing of curses' output is
    // waiting here, so writing directly keeps the order.
    write_all(with_parameters(capability("csr"), 0, LINES - 1));
    too_small_ = COLS < model_columns || LINES < model_rows;
    werase(stdscr);
    clearok(curscr, TRUE);
    shadow_valid_ = false;
    if (too_small_) {
        draw_notice();
    } else {
        draw();
    }
}

void TerminalDevice::Impl::draw_notice() {
    const std::string lines[] = {
        "Prozor je premalen: " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
        "Sudbinka treba barem " + std::to_string(model_columns) + "x" + std::to_string(model_rows) +
            ".",
    };
    werase(stdscr);
    const int top = std::max(0, (LINES - 2) / 2);
    for (int i = 0; i < 2 && top + i < LINES; ++i) {
        const int length = static_cast<int>(lines[i].size());
        const int x = std::max(0, (COLS - length) / 2);
        mvwaddnstr(stdscr, top + i, x, lines[i].c_str(), COLS - x);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

bool TerminalDevice::Impl::blink_on(Clock::time_point t) const {
    return (millis(t) / blink_half_period.count()) % 2 == 0;
}

Drawn TerminalDevice::Impl::render(const Cell& c, bool blink_on) const {
    Drawn d{terminal_glyph(c.ch, utf8_), cell_style(c.attr, depth_, own_colours_)};
    if (d.style.blink && !blink_attribute_) {
        // The terminal cannot blink: the device hides the glyph itself half
        // of the time, as the PC does.
        d.style.blink = false;
        if (!blink_on) d.glyph = Glyph{};
    }
    return d;
}

bool TerminalDevice::Impl::put(int y, int x, const Drawn& d) {
    attr_t attrs = A_NORMAL;
    if (d.style.bold) attrs |= A_BOLD;
    if (d.style.blink) attrs |= A_BLINK;
    if (d.style.reverse) attrs |= A_REVERSE;
    wchar_t text[2] = {static_cast<wchar_t>(d.glyph.ch), L'\0'};
    if (d.glyph.line_drawing) {
        const chtype c = NCURSES_ACS(static_cast<unsigned char>(d.glyph.ch));
        text[0] = static_cast<wchar_t>(c & A_CHARTEXT);
        attrs |= c & A_ALTCHARSET;
    }
    // Without a pair left the cell still shows its glyph, in the default
    // colours, and the caller hands the pairs out afresh.
    int pair = 0;
    bool coloured = true;
    if (depth_ != ColourDepth::mono) {
        const auto p = pairs_.pair_for(d.style.fg, d.style.bg);
        coloured = p.has_value();
        pair = p.value_or(0);
    }
    cchar_t cell{};
    setcchar(&cell, text, attrs, 0, &pair);
    mvwadd_wchnstr(stdscr, y, x, &cell, 1);
    return coloured;
}

void TerminalDevice::Impl::draw(bool retried) {
    if (screen_ == nullptr || too_small_) return;
    const Clock::time_point now = Clock::now();
    const bool on = blink_on(now);
    const bool unchanged = shadow_valid_ && screen_->revision() == drawn_revision_ &&
                           screen_->cursor_x() == drawn_cursor_x_ &&
                           screen_->cursor_y() == drawn_cursor_y_ &&
                           (blink_attribute_ || blinking_cells_ == 0 || on == drawn_blink_on_);
    if (unchanged) {
        pacer_.shown(micros(now));
        return;
    }

    const int left = (COLS - model_columns) / 2;
    const int top = (LINES - model_rows) / 2;
    int changed = 0;
    bool pairs_ran_out = false;
    // Cells the device blinks itself look different when the blink phase
    // has turned even if the model did not change.
    const bool phase_turned = !blink_attribute_ && on != drawn_blink_on_;
    static_assert(std::has_unique_object_representations_v<Cell>, "rows compare as bytes");
    for (int y = 1; y <= model_rows; ++y) {
        const Cell* row = &screen_->cell(1, y);
        Cell* seen_row = &presented_[(y - 1) * model_columns];
        if (shadow_valid_ && !phase_turned &&
            std::memcmp(row, seen_row, model_columns * sizeof(Cell)) == 0) {
            continue;
        }
        for (int x = 1; x <= model_columns; ++x) {
            const int i = (y - 1) * model_columns + (x - 1);
            const Cell& c = row[x - 1];
            Cell& seen = seen_row[x - 1];
            if (shadow_valid_ && seen == c && !(phase_turned && c.attr.blink)) continue;
            blinking_cells_ += int{c.attr.blink} - int{seen.attr.blink};
            seen = c;
            const Drawn d = render(c, on);
            Drawn& last = shadow_[i];
            if (shadow_valid_ && last == d) continue;
            if (!put(top + y - 1, left + x - 1, d)) pairs_ran_out = true;
            last = d;
            ++changed;
        }
    }
    shadow_valid_ = true;
    if (pairs_ran_out && !retried) {
        // More colour combinations than the terminal has pairs over time:
        // hand them out afresh for what the screen shows now.
        pairs_.clear();
        shadow_valid_ = false;
        clearok(curscr, TRUE);
        draw(true);
        return;
    }
    wmove(stdscr, top + screen_->cursor_y() - 1, left + screen_->cursor_x() - 1);
    wnoutrefresh(stdscr);
    const std::uint64_t written_before = present_log_.on() ? present_log_.bytes_written() : 0;
    doupdate();
    if (present_log_.on()) {
        present_log_.record(Clock::now(), present_log_.bytes_written() - written_before, changed);
    }

    drawn_revision_ = screen_->revision();
    drawn_cursor_x_ = screen_->cursor_x();
    drawn_cursor_y_ = screen_->cursor_y();
    drawn_blink_on_ = on;
    pacer_.shown(micros(Clock::now()));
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
    pollfd fds[2] = {
        {signals_->wake_fd(), POLLIN, 0},
        {STDIN_FILENO, static_cast<short>(room ? POLLIN : 0), 0},
    };
    timespec limit{};
    if (timeout) {
        const auto ns = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count());
        limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    const int r = ppoll(fds, 2, timeout ? &limit : nullptr, nullptr);
    if (r < 0) {
        if (errno == EINTR) return;
        throw std::runtime_error(std::string("cannot wait for the terminal: ") +
                                 std::strerror(errno));
    }
    if (fds[0].revents != 0) signals_->drain();
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        read_input();
    } else if (room) {
        // Everything the terminal sent is in; only now may time settle a
        // lone Esc. While the backlog is full the rest of a sequence may
        // still wait unread in the terminal.
        decoder_.advance(millis(Clock::now()));
    }
    if (!blink_attribute_ && blinking_cells_ > 0 && blink_on(Clock::now()) != drawn_blink_on_) {
        draw();
    }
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
        if (!blink_attribute_ && blinking_cells_ > 0 && !too_small_) {
            const auto period = std::chrono::duration_cast<Clock::duration>(blink_half_period);
            sooner(now - now.time_since_epoch() % period + period);
        }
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
    present();
    wait(std::nullopt, [this] { return !too_small_ && decoder_.has_key(); });
    pause_clock_.forget();
    return *decoder_.take();
}

bool TerminalDevice::Impl::key_ready() {
    serve_events();
    wait_once(Clock::duration::zero());
    serve_events();
    return !too_small_ && decoder_.has_key();
}

// The deadline comes from the pause clock (back-to-back pauses keep to their
// sum; see terminal_pacing.h). The wait sleeps in the kernel until then,
// watching keys and signals, and never spins.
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

void TerminalDevice::Impl::seed_random() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::seed_seq seed{static_cast<unsigned>(us), static_cast<unsigned>(us >> 32)};
    random_.seed(seed);
}

unsigned TerminalDevice::Impl::random_below(unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random_);
}

std::string TerminalDevice::Impl::sgr(const CellStyle& s) const {
    std::string out = capability("sgr0");
    if (s.fg >= 0) out += with_parameter(capability("setaf"), s.fg);
    if (s.bg >= 0) out += with_parameter(capability("setab"), s.bg);
    if (s.bold) out += capability("bold");
    if (s.blink) out += capability("blink");
    if (s.reverse) out += capability("rev");
    return out;
}

// The rows above the model's cursor as text with their colours, for the
// terminal's normal screen once the program has left its own.
std::string TerminalDevice::Impl::final_rows() const {
    std::string out;
    for (int y = 1; y < screen_->cursor_y(); ++y) {
        const auto style_of = [this](const Cell& c) {
            CellStyle s = cell_style(c.attr, depth_, own_colours_);
            if (!blink_attribute_) s.blink = false;
            return s;
        };
        // Blanks in the terminal's own background at the end of a row show
        // nothing, so they are left out.
        int end = model_columns;
        for (; end > 0; --end) {
            const Cell& c = screen_->cell(end, y);
            const CellStyle s = style_of(c);
            const bool blank = c.ch == ' ' || c.ch == 0 || c.ch == 255;
            if (!blank || s.bg != -1 || s.reverse) break;
        }
        CellStyle current;
        for (int x = 1; x <= end; ++x) {
            const Cell& c = screen_->cell(x, y);
            const CellStyle s = style_of(c);
            if (s != current) {
                out += sgr(s);
                current = s;
            }
            const Glyph g = terminal_glyph(c.ch, utf8_);
            if (utf8_) {
                out += cp437_utf8(c.ch);
            } else {
                out += g.line_drawing ? line_drawing_ascii(g.ch) : static_cast<char>(g.ch);
            }
        }
        if (current != CellStyle{}) out += capability("sgr0");
        out += "\r\n";
    }
    return out;
}

TerminalDevice::TerminalDevice() : impl_(std::make_unique<Impl>()) {}
TerminalDevice::~TerminalDevice() = default;

int TerminalDevice::finish(int status) {
    return impl_->finish(status);
}
void TerminalDevice::attach(const Screen& screen) {
    impl_->attach(screen);
}
bool TerminalDevice::monochrome() const {
    return impl_->monochrome();
}
void TerminalDevice::present() {
    impl_->present();
}
void TerminalDevice::wrote(std::size_t characters) {
    impl_->wrote(characters);
}
Key TerminalDevice::read_key() {
    return impl_->read_key();
}
bool TerminalDevice::key_ready() {
    return impl_->key_ready();
}
void TerminalDevice::pause(unsigned ms) {
    impl_->pause(std::chrono::milliseconds(ms));
}
void TerminalDevice::bell() {
    beep();
}
// The keys are raw from the start, so the break key already arrives as code 3.
void TerminalDevice::disable_break() {}
void TerminalDevice::seed_random() {
    impl_->seed_random();
}
unsigned TerminalDevice::random_below(unsigned n) {
    return impl_->random_below(n);
}
