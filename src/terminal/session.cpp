// The terminal device's hold on the terminal: taking it over at start,
// giving it back on every way out, letting go of it while the process is
// stopped, and following the window's size. Each step of the set-up has its
// undo in `close_terminal`, and a set-up that fails half-way undoes the
// steps it had made, in reverse.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#if SUDBINKA_HAVE_TIMERSLACK
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "device_impl.h"
#include "pc/cp437.h"
#include "terminfo.h"

using namespace terminal;

TerminalDevice::Impl::Impl(TerminalOptions options) : options_(options) {
    if (tcgetattr(STDIN_FILENO, &saved_modes_) != 0) {
        throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                                 std::strerror(errno));
    }
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    // The kernel may let a sleep run up to the timer slack (50 us by default)
    // past its end to gather wake-ups; the device's waits pace every
    // animation, so it asks for none. The setting belongs to this process.
    // Where there is no such setting (macOS, FreeBSD), sleeps end as early
    // as the system ends them.
#if SUDBINKA_HAVE_TIMERSLACK
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif

    // Our handlers go in before curses starts, so curses installs none of its
    // own (its SIGTERM handler would end the program with status 1). Should
    // anything below fail, the handlers go again with `signals_`.
    signals_ = std::make_unique<TerminalSignals>(saved_modes_);
    curses_ = newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr) throw std::runtime_error("cannot start curses on this terminal");
    try {
        set_up();
    } catch (...) {
        // The reverse of what set_up may have done: curses' modes, our own
        // terminal modes, xterm's meta mode, curses itself.
        endwin();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes_);
        write_all(meta_mode_restored() + mouse_restored());
        delscreen(curses_);
        curses_ = nullptr;
        throw;
    }
}

void TerminalDevice::Impl::set_up() {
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
        const bool true_colour =
            promises_true_colour(std::getenv("COLORTERM")) || entry_colours_are_rgb();
        depth_ = colour_depth(COLORS, false, true_colour);
    }
    blink_rules_ = BlinkRules{options_.blink, !capability("blink").empty()};
    alternate_screen_ = !capability("smcup").empty();
    for (int code = 0; code < 256; ++code)
        glyphs_[code] = terminal_glyph(static_cast<std::uint8_t>(code), utf8_);
    writer_.set_utf8(utf8_);
    strings_.load(depth_);

    signals_->set_crash_reset(capability("sgr0") + capability("cnorm") + capability("rmcup"));
    // Curses sets the terminal up (its own screen, scrolling region and
    // modes) at its first update. Until the screen has once been left and
    // taken back, curses flushes its output after every cursor move;
    // leaving and taking it back before anything is drawn makes each of its
    // updates a single write.
    endwin();
    doupdate();

    // Where the entry says the terminal has the SGR mouse reports they go on
    // now; otherwise they go on once the terminal's answer says so.
    mouse_ = options_.mouse && entry_has_sgr_mouse(capability("kmous"), capability("XM"));
    if (mouse_) send(mouse::reports_on);
    ask_terminal();
    // Where the answers are still to come, the mode is turned on as it was
    // before the device asked: Alt must work over a slow link too.
    if (meta_mode_found_ || listening_) {
        meta_mode_on_ = true;
        set_crash_reset();
        send(meta_escape_on);
    }
    if (!meta_mode_on_) set_crash_reset();
    apply_size();
}

std::string TerminalDevice::Impl::mouse_restored() const {
    return mouse_ ? std::string(mouse::reports_off) : std::string();
}

std::string TerminalDevice::Impl::meta_mode_restored() const {
    if (meta_mode_found_) return std::string(*meta_mode_found_ ? meta_escape_on : meta_escape_off);
    if (meta_mode_on_) return std::string(meta_escape_off);
    return {};
}

void TerminalDevice::Impl::set_crash_reset() {
    signals_->set_crash_reset(capability("sgr0") + capability("cnorm") + capability("rmcup") +
                              meta_mode_restored() + mouse_restored());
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
    hand_to_curses();
    std::string after;
    if (keep_final_screen && screen_ != nullptr) {
        // Without an alternate screen the program's screen is still there.
        if (!alternate_screen_) after += capability("clear");
        after += final_rows();
    }
    // Leave the program's screen blank: a terminal whose size changed since
    // the program started (tmux) may otherwise carry some of its rows over
    // onto the normal screen. Curses has not drawn the program's screen, so
    // it is told to clear all of it.
    werase(stdscr);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    endwin();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes_);
    write_all(meta_mode_restored() + mouse_restored() + after);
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
    hand_to_curses();
    endwin();
    write_all(meta_mode_restored() + mouse_restored());
    signals_->stop_now();
    signals_->take_continue();
    resume();
}

// Back from a stop: whoever had the terminal meanwhile may have changed its
// modes and its screen, so both are set up again and the screen drawn anew.
void TerminalDevice::Impl::resume() {
    reset_prog_mode();
    // Curses takes the terminal back (its own screen, scrolling region and
    // modes) at its first update after leaving it. After a stop that could
    // not be caught, whoever had the terminal may have left it in any state:
    // it is left and taken back the same way.
    if (!isendwin()) {
        hand_to_curses();
        endwin();
    }
    werase(stdscr);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    // The output modes may have been changed meanwhile.
    strings_.load(depth_);
    if (meta_mode_on_) send(meta_escape_on);
    if (mouse_) send(mouse::reports_on);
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
    send(with_parameters(capability("csr"), 0, LINES - 1));
    forget_terminal();
    strings_.place((LINES - model_rows) / 2, (COLS - model_columns) / 2, LINES, COLS);
    too_small_ = COLS < model_columns || LINES < model_rows;
    werase(stdscr);
    clearok(curscr, TRUE);
    if (too_small_) {
        draw_notice();
    } else {
        draw();
    }
}
