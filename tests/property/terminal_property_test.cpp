// The terminal device against a terminal emulator: the driver runs the real
// device on a pseudo-terminal and draws a random drawing script through it;
// this test feeds everything the device writes into libvterm and, at each
// batch marker, compares the emulated terminal with the same script drawn on
// a model of its own. Every cell of the 80x25 screen, centred, must show the
// model's character in its colours (the exact VGA colour as 24-bit colour
// where COLORTERM promises it, the xterm colour nearest each PC colour on
// 256-colour terminals, the ANSI colours in PC order on 16, bright
// foregrounds as bold on 8, reverse video for light-grey backgrounds without
// colours; the terminal's own colours where the model has its start
// attribute, and its own foreground for white and light grey on its own
// background) with the cursor on the model's cursor; the rest of the
// terminal stays blank. Blinking cells are blinked by the device, never by
// the terminal's blink attribute: all of them shown or all hidden, and all
// shown when blinking is turned off. Between batches the test types a key,
// which must arrive as its PC key, and sometimes resizes the terminal, too
// small included. After the run the terminal's normal screen must hold the
// final screen's rows above the cursor, in their colours, blinking text
// shown and with the blink attribute where the terminal has one.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "drawing_script.h"
#include "pc/cp437.h"
#include "scripted_device.h"

namespace {

using namespace std::chrono_literals;

// The most any single step may take before the test gives up on the driver.
constexpr auto patience = 30s;

// The VGA palette, the xterm-256 colour nearest each VGA colour, and the
// ANSI colour of each PC colour (the PC counts blue as 1 and red as 4, ANSI
// the other way round).
constexpr std::array<int, 16> vga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::array<int, 16> xterm_256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                           240, 63, 83, 87, 203, 207, 227, 231};
constexpr std::array<int, 16> ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class Colours { rgb, xterm256, ansi16, ansi8, none };

// A colour the terminal was given as 24-bit RGB, told apart from palette
// numbers.
constexpr int rgb = 1 << 24;

// How one cell looks on the terminal; -1 is the terminal's own colour.
struct Look {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    // The expected colour would show nearly as its background: any colour
    // that can be read there will do.
    bool any_readable = false;
};

// What the emulated terminal says of itself when asked: its own background
// (OSC 11) and its palette's colours 0-15 (OSC 4), ANSI order.
struct Answers {
    std::optional<int> background;
    std::optional<std::array<int, 16>> palette;
    // xterm's meta-sends-escape mode (1036) as DECRQM reports it: 1 set, 2
    // reset; libvterm knows no such mode and says 0.
    int meta_mode = 0;
    // Whether DECRQM says the terminal knows mode 1006, the SGR mouse
    // reports, as libvterm does; otherwise it says 0.
    bool knows_sgr_mouse = true;
};

// xterm's own palette, which a terminal that does not say otherwise is
// taken to show.
constexpr std::array<int, 16> xterm_palette = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The WCAG contrast ratio; below 1.5 text cannot be told from its background.
// Worked out here again rather than taken from the device's palette code,
// which is what this judges.
double luminance(int rgb) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((rgb >> 16) & 0xff) + 0.7152 * linear((rgb >> 8) & 0xff) +
           0.0722 * linear(rgb & 0xff);
}
double contrast(int a, int b) {
    const double la = luminance(a) + 0.05, lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}
constexpr double readable_contrast = 1.5;

// Whether text in `l` can be read, on a palette terminal whose colours are
// `palette`; true where the colours are not known.
bool readable(const Look& l, Colours colours, const std::array<int, 16>& palette,
              std::optional<int> background) {
    if (l.fg < 0 || l.reverse) return true;
    const bool brightened = colours == Colours::ansi8 && l.bold && l.fg < 8;
    const int fg = palette[l.fg + (brightened ? 8 : 0)];
    const std::optional<int> bg = l.bg >= 0 ? std::optional(palette[l.bg]) : background;
    return !bg || contrast(fg, *bg) >= readable_contrast;
}

std::string colour_name(int c) {
    if (c < rgb) return std::to_string(c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%06X", c - rgb);
    return hex;
}

std::string describe(const Look& l) {
    std::string s = "fg " + colour_name(l.fg) + " bg " + colour_name(l.bg);
    if (l.bold) s += " bold";
    if (l.blink) s += " blink";
    if (l.reverse) s += " reverse";
    if (l.any_readable) s += " (or any readable colour)";
    return s;
}

// What the model's cell must look like on a terminal with these colours;
// `blink` is whether the terminal's blink attribute is to be on.
Look expected_look(const Attribute& a, Colours colours, bool blink, const Answers& answers,
                   const std::array<int, 16>& assumed_palette) {
    Look l;
    l.blink = a.blink && blink;
    switch (colours) {
        case Colours::rgb:
            l.fg = a.own_fg ? -1 : rgb + vga[a.fg];
            l.bg = a.own_bg ? -1 : rgb + vga[a.bg];
            break;
        case Colours::xterm256:
            l.fg = a.own_fg ? -1 : xterm_256[a.fg];
            l.bg = a.own_bg ? -1 : xterm_256[a.bg];
            break;
        case Colours::ansi16:
            l.fg = a.own_fg ? -1 : ansi[a.fg];
            l.bg = a.own_bg ? -1 : ansi[a.bg];
            break;
        case Colours::ansi8:
            l.fg = a.own_fg ? -1 : ansi[a.fg & 7];
            l.bold = !a.own_fg && a.fg >= 8;
            l.bg = a.own_bg ? -1 : ansi[a.bg];
            break;
        case Colours::none:
            l.bold = !a.own_fg && a.fg >= 8;
            l.reverse = !a.own_bg && a.bg == 7;
            break;
    }
    // White and light grey on the terminal's own background: its own
    // foreground, white in bold, unless the background is known to be dark:
    // there white is white.
    const bool white_shows =
        a.fg == 15 && answers.background && luminance(*answers.background) < 0.1;
    if (a.own_bg && !a.own_fg && (a.fg == 7 || a.fg == 15) &&
        !(white_shows && colours != Colours::none)) {
        l.fg = -1;
        l.bold = a.fg == 15;
    }
    // With 8 or 16 colours no text may show nearly as its background, unless
    // it does so on a PC too.
    if (colours == Colours::ansi8 || colours == Colours::ansi16) {
        const int pc_fg = a.own_fg ? 7 : a.fg;
        const int pc_bg = a.own_bg ? 0 : a.bg;
        const auto& palette = answers.palette.value_or(assumed_palette);
        if (!readable(l, colours, palette, answers.background) &&
            contrast(vga[pc_fg], vga[pc_bg]) >= readable_contrast)
            l.any_readable = true;
    }
    return l;
}

std::string utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

// The characters of code page 437 that Unicode's EastAsianWidth.txt marks
// ambiguous ("A"), in order: East Asian terminals may draw them two columns
// wide. The emulated terminal keeps its own list rather than the device's,
// so that a character missing from the device's list is drawn wide here and
// shifts the row the test compares.
constexpr char32_t ambiguous_characters[] = {
    0x00A1, 0x00A7, 0x00AA, 0x00B0, 0x00B1, 0x00B2, 0x00B6, 0x00B7, 0x00BA, 0x00BC, 0x00BD, 0x00BF,
    0x00C6, 0x00DF, 0x00E0, 0x00E1, 0x00E6, 0x00E8, 0x00E9, 0x00EA, 0x00EC, 0x00ED, 0x00F2, 0x00F3,
    0x00F7, 0x00F9, 0x00FA, 0x00FC, 0x0393, 0x0398, 0x03A3, 0x03A6, 0x03A9, 0x03B1, 0x03B4, 0x03B5,
    0x03C0, 0x03C3, 0x03C4, 0x03C6, 0x2022, 0x207F, 0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x2195,
    0x221A, 0x221E, 0x221F, 0x2229, 0x2248, 0x2261, 0x2264, 0x2265, 0x2500, 0x2502, 0x250C, 0x2510,
    0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2550, 0x2551, 0x2552, 0x2553, 0x2554,
    0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E, 0x255F, 0x2560,
    0x2561, 0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C,
    0x2580, 0x2584, 0x2588, 0x258C, 0x2592, 0x2593, 0x25A0, 0x25B2, 0x25BC, 0x25CB, 0x2640, 0x2642,
    0x2660, 0x2663, 0x2665, 0x266A,
};

bool ambiguous(char32_t c) {
    return std::binary_search(std::begin(ambiguous_characters), std::end(ambiguous_characters), c);
}

// A blank shows no foreground, so only its background is compared.
bool blank(char32_t c) {
    return c == U' ' || c == U'\u00A0';
}

// libvterm as the user's terminal.
class Emulator {
  public:
    explicit Emulator(int columns, int rows, Answers answers = {})
        : vt_(vterm_new(rows, columns)), answers_(answers) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        // libvterm's own answers and the colour answers of the test's, in
        // the order they were asked for.
        vterm_output_set_callback(vt_, &Emulator::on_output, this);
        fallbacks_.osc = &Emulator::on_osc;
        vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes) {
        std::string wide;
        if (ambiguous_wide_) {
            held_.append(bytes);
            wide = widened();
            bytes = wide;
        }
        if (!erases_in_colour_) {
            erase_plainly(bytes);
        } else if (!bytes.empty()) {
            vterm_input_write(vt_, bytes.data(), bytes.size());
        }
    }
    // Erases to the terminal's own colours whatever the current background
    // (a terminal without bce); libvterm always erases in the current one.
    void erase_without_colour() { erases_in_colour_ = false; }
    // Draws the characters East Asian terminals may draw wide two columns
    // wide, as VTE and iTerm2 do when set so (libvterm itself has no such
    // setting): each is drawn as a CJK character.
    void draw_ambiguous_wide() { ambiguous_wide_ = true; }
    // What the terminal answers to queries, to be sent back to the program.
    std::string replies() {
        std::string out;
        out.swap(replies_);
        return out;
    }
    void resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }
    // A press and a release of `button` (1 the first) on the 0-based cell,
    // reported to the program as the terminal reports the mouse: only where
    // the program switched the reports on, in the encoding it chose.
    void click(int x, int y, int button = 1) {
        vterm_mouse_move(vt_, y, x, VTERM_MOD_NONE);
        vterm_mouse_button(vt_, button, true, VTERM_MOD_NONE);
        vterm_mouse_button(vt_, button, false, VTERM_MOD_NONE);
    }
    // Whether the terminal sends SGR mouse reports now, tried with a click
    // on its top left cell (beside the program's screen in a terminal larger
    // than 80x25, so no key). Without them libvterm still reports a click,
    // in the oldest form, which the program drops.
    bool reports_mouse() {
        const std::size_t before = replies_.size();
        click(0, 0);
        return replies_.find("\x1b[<", before) != std::string::npos;
    }

    int columns() const { return size().second; }
    int rows() const { return size().first; }

    // 0-based column and row.
    char32_t ch(int x, int y) const {
        const VTermScreenCell c = cell(x, y);
        return c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    }
    Look look(int x, int y) const {
        const VTermScreenCell c = cell(x, y);
        Look l;
        l.fg = colour(c.fg, true);
        l.bg = colour(c.bg, false);
        l.bold = c.attrs.bold;
        l.blink = c.attrs.blink;
        l.reverse = c.attrs.reverse;
        return l;
    }
    std::pair<int, int> cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return {pos.col, pos.row};
    }
    std::string row_text(int y, int x, int width) const {
        std::string out;
        for (int i = 0; i < width; ++i)
            out += utf8(ch(x + i, y));
        return out;
    }
    std::string text() const {
        std::string out;
        for (int y = 0; y < rows(); ++y)
            out += row_text(y, 0, columns()) + "\n";
        return out;
    }

  private:
    std::pair<int, int> size() const {
        int rows = 0, columns = 0;
        vterm_get_size(vt_, &rows, &columns);
        return {rows, columns};
    }
    VTermScreenCell cell(int x, int y) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
        return c;
    }
    // -1 for the terminal's own colour, `rgb` plus the colour for one given
    // as RGB.
    static int colour(const VTermColor& c, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
        if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
        return rgb + (c.rgb.red << 16) + (c.rgb.green << 8) + c.rgb.blue;
    }

    // What is held back, ambiguous characters made wide; an unfinished
    // UTF-8 character stays held for the next feed.
    std::string widened() {
        std::string out;
        std::size_t i = 0;
        while (i < held_.size()) {
            const auto b = static_cast<unsigned char>(held_[i]);
            const std::size_t length = b < 0xc0 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            if (i + length > held_.size()) break;
            char32_t c = length == 1 ? b : b & (0x7f >> length);
            for (std::size_t k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(held_[i + k]) & 0x3f);
            if (length > 1 && ambiguous(c)) {
                out += "\xe4\xb8\x80";  // U+4E00
            } else {
                out.append(held_, i, length);
            }
            i += length;
        }
        held_.erase(0, i);
        return out;
    }

    // Follows the background colour each SGR sets, and sends every erase
    // (ech, el, ed, ich) with the background turned to the terminal's own
    // and back. A sequence broken off at the end waits for the next feed.
    void erase_plainly(std::string_view bytes) {
        pending_csi_.append(bytes);
        std::string out;
        std::size_t i = 0;
        while (i < pending_csi_.size()) {
            if (pending_csi_[i] != '\x1b') {
                out += pending_csi_[i++];
                continue;
            }
            if (i + 1 == pending_csi_.size()) break;
            if (pending_csi_[i + 1] != '[') {
                out += pending_csi_[i++];
                continue;
            }
            std::size_t end = i + 2;
            while (end < pending_csi_.size() &&
                   static_cast<unsigned char>(pending_csi_[end]) >= 0x20 &&
                   static_cast<unsigned char>(pending_csi_[end]) <= 0x3f)
                ++end;
            if (end == pending_csi_.size()) break;
            const char final = pending_csi_[end];
            const std::string params = pending_csi_.substr(i + 2, end - i - 2);
            const std::string sequence = pending_csi_.substr(i, end - i + 1);
            if (final == 'm') {
                follow_background(params);
                out += sequence;
            } else if (final == 'X' || final == 'K' || final == 'J' || final == '@') {
                out += "\x1b[49m" + sequence;
                if (!background_.empty()) out += "\x1b[" + background_ + "m";
            } else {
                out += sequence;
            }
            i = end + 1;
        }
        pending_csi_.erase(0, i);
        if (!out.empty()) vterm_input_write(vt_, out.data(), out.size());
    }
    void follow_background(const std::string& params) {
        std::vector<std::string> p;
        std::size_t start = 0;
        for (std::size_t k = 0; k <= params.size(); ++k) {
            if (k == params.size() || params[k] == ';') {
                p.push_back(params.substr(start, k - start));
                start = k + 1;
            }
        }
        for (std::size_t k = 0; k < p.size(); ++k) {
            const std::string& f = p[k];
            if (f.empty() || f == "0" || f == "49") {
                background_.clear();
            } else if (f.starts_with("48:")) {
                background_ = f;
            } else if (f == "48" && k + 2 < p.size() && p[k + 1] == "5") {
                background_ = "48;5;" + p[k + 2];
                k += 2;
            } else if (f == "48" && k + 4 < p.size() && p[k + 1] == "2") {
                background_ = "48;2;" + p[k + 2] + ";" + p[k + 3] + ";" + p[k + 4];
                k += 4;
            } else if (f == "38" && k + 1 < p.size()) {
                k += p[k + 1] == "5" ? 2 : 4;
            } else if ((f.size() == 2 && f[0] == '4' && f[1] >= '0' && f[1] <= '7') ||
                       (f.size() == 3 && f.starts_with("10"))) {
                background_ = f;
            }
        }
    }

    static void on_output(const char* s, std::size_t length, void* self) {
        auto& e = *static_cast<Emulator*>(self);
        const std::string_view reply(s, length);
        if (reply == "\x1b[?1036;0$y" && e.answers_.meta_mode != 0) {
            e.replies_ += "\x1b[?1036;" + std::to_string(e.answers_.meta_mode) + "$y";
        } else if (reply.starts_with("\x1b[?1006;") && !e.answers_.knows_sgr_mouse) {
            e.replies_ += "\x1b[?1006;0$y";
        } else {
            e.replies_.append(reply);
        }
    }
    static std::string colour_answer(int rgb) {
        char colour[32];
        std::snprintf(colour, sizeof colour, "rgb:%02x%02x/%02x%02x/%02x%02x", rgb >> 16, rgb >> 16,
                      (rgb >> 8) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, rgb & 0xff);
        return colour;
    }
    static int on_osc(const char* command, std::size_t length, void* self) {
        auto& e = *static_cast<Emulator*>(self);
        const std::string_view c(command, length);
        if (c == "11;?" && e.answers_.background) {
            e.replies_ += "\x1b]11;" + colour_answer(*e.answers_.background) + "\x1b\\";
        } else if (c.starts_with("4;") && c.ends_with(";?") && e.answers_.palette) {
            const int index = std::atoi(std::string(c.substr(2)).c_str());
            if (index >= 0 && index < 16) {
                e.replies_ += "\x1b]4;" + std::to_string(index) + ";" +
                              colour_answer((*e.answers_.palette)[index]) + "\a";
            }
        }
        return 1;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    Answers answers_;
    bool ambiguous_wide_ = false;
    std::string held_;
    bool erases_in_colour_ = true;
    std::string pending_csi_;
    std::string background_;  // the current background's SGR, empty for the terminal's own
    VTermParserCallbacks fallbacks_{};
    std::string replies_;
};

struct Size {
    int columns;
    int rows;
    bool too_small() const { return columns < 80 || rows < 25; }
    // Big enough for the too-small notice to name both sizes in full.
    bool shows_notice() const { return columns >= 30 && rows >= 2; }
    std::string name() const { return std::to_string(columns) + "x" + std::to_string(rows); }
};

// The driver on a pseudo-terminal of its own.
class DriverRun {
  public:
    DriverRun(const std::vector<std::string>& environment, Size size,
              const std::vector<std::string>& arguments) {
        int errors[2];
        if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(size.columns);
        ws.ws_row = static_cast<unsigned short>(size.rows);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
        if (pid_ == 0) {
            dup2(errors[1], STDERR_FILENO);
            // Sizes come from the terminal alone, colours from the case.
            for (const char* name : {"LINES", "COLUMNS", "NO_COLOR", "COLORTERM", "TERMINFO"})
                unsetenv(name);
            for (const std::string& e : environment)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv = {const_cast<char*>(SUDBINKA_TERMINAL_DRIVER)};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SUDBINKA_TERMINAL_DRIVER, argv.data());
            _exit(127);
        }
        close(errors[1]);
        errors_ = errors[0];
        fcntl(master_, F_SETFL, O_NONBLOCK);
        fcntl(errors_, F_SETFL, O_NONBLOCK);
    }
    ~DriverRun() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(errors_);
    }
    DriverRun(const DriverRun&) = delete;
    DriverRun& operator=(const DriverRun&) = delete;

    // Feeds the emulator everything the driver writes up to the marker of
    // `batch`; false if it does not come.
    bool read_to_marker(int batch, Emulator& term) {
        const std::string marker =
            std::string(batch_marker_start) + std::to_string(batch) + batch_marker_end;
        return read_until(term, [&] {
            const auto at = unread_.find(marker);
            if (at == std::string::npos) {
                // Keep back what may be the start of the marker, and only
                // that: a question the device has just asked (its device
                // attributes, ESC [ c) must reach the terminal now, to be
                // answered as a terminal would answer it.
                const auto start = unread_.rfind('\x1b');
                const std::size_t keep =
                    start != std::string::npos && std::string_view(marker).starts_with(
                                                      std::string_view(unread_).substr(start))
                        ? start
                        : unread_.size();
                term.feed(std::string_view(unread_).substr(0, keep));
                unread_.erase(0, keep);
                return false;
            }
            term.feed(std::string_view(unread_).substr(0, at));
            unread_.erase(0, at + marker.size());
            return true;
        });
    }
    // Feeds the emulator until `shown` holds for it.
    bool read_until_shown(Emulator& term, const std::function<bool()>& shown) {
        return read_until(term, [&] {
            term.feed(unread_);
            unread_.clear();
            return shown();
        });
    }
    // Everything until the driver has ended; its exit status, or nothing.
    std::optional<int> read_to_exit(Emulator& term) {
        if (!read_until(term, [&] {
                term.feed(unread_);
                unread_.clear();
                return closed_;
            }))
            return std::nullopt;
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + WTERMSIG(status);
    }

    // Sent while the test reads the driver's output, so a long paste can
    // wait in the terminal while the driver is busy.
    void type(std::string_view bytes) { send_later(bytes, false); }
    // From now on the terminal is far away: what it sends arrives 300 ms
    // late, in order, and each batch of its answers is split at a random
    // byte, the rest coming up to a second later still.
    void slow_link(std::uint32_t seed) {
        slow_ = true;
        link_random_.seed(seed);
    }
    void signal(int sig) { kill(pid_, sig); }
    void resize(Size size, Emulator& term) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(size.columns);
        ws.ws_row = static_cast<unsigned short>(size.rows);
        ioctl(master_, TIOCSWINSZ, &ws);
        term.resize(size.columns, size.rows);
    }
    // Sends what was typed, then reads nothing for a while: whatever the
    // driver writes meanwhile piles up in the terminal. True when the
    // terminal was full (as much waited as it holds).
    bool stall() {
        for (Delayed& d : delayed_)
            to_send_ += d.bytes;
        delayed_.clear();
        while (!to_send_.empty()) {
            pollfd out{master_, POLLOUT, 0};
            poll(&out, 1, 1000);
            const ssize_t n = write(master_, to_send_.data(), to_send_.size());
            if (n > 0) to_send_.erase(0, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_for(300ms);
        // What waited, read at once; a Linux pseudo-terminal holds 20 KB.
        std::size_t waited = 0;
        char buffer[8192];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
            unread_.append(buffer, static_cast<std::size_t>(n));
            everything_.append(buffer, static_cast<std::size_t>(n));
            waited += static_cast<std::size_t>(n);
            if (waited > 64 * 1024) break;
        }
        return waited >= 16 * 1024;
    }
    // Everything the driver has written to the terminal so far.
    const std::string& output() const { return everything_; }
    // What the driver wrote on its standard error (sanitizer reports too).
    std::string errors() {
        char buffer[4096];
        for (ssize_t n; (n = read(errors_, buffer, sizeof buffer)) > 0;)
            error_text_.append(buffer, static_cast<std::size_t>(n));
        return error_text_;
    }

  private:
    template <class Done>
    bool read_until(Emulator& term, Done done) {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (done()) return true;
            if (closed_) return false;
            // The terminal answers what the device asked of it in what it
            // was just fed.
            send_later(term.replies(), true);
            const auto now = std::chrono::steady_clock::now();
            while (!delayed_.empty() && delayed_.front().due <= now) {
                to_send_ += delayed_.front().bytes;
                delayed_.erase(delayed_.begin());
            }
            auto left = give_up - now;
            if (left <= 0s) return false;
            if (!delayed_.empty()) left = std::min(left, delayed_.front().due - now);
            const short sending = to_send_.empty() ? 0 : POLLOUT;
            pollfd fds[2] = {{master_, static_cast<short>(POLLIN | sending), 0},
                             {errors_, POLLIN, 0}};
            const int ms =
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            if (poll(fds, 2, ms) < 0 && errno != EINTR) return false;
            if (fds[1].revents != 0) errors();
            if ((fds[0].revents & POLLOUT) != 0) {
                const ssize_t n = write(master_, to_send_.data(), to_send_.size());
                if (n > 0) to_send_.erase(0, static_cast<std::size_t>(n));
            }
            if ((fds[0].revents & ~POLLOUT) != 0) {
                char buffer[8192];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    unread_.append(buffer, static_cast<std::size_t>(n));
                    everything_.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    closed_ = true;  // the driver and its terminal are gone
                }
            }
        }
    }

    // What the terminal sends, over the link; answers are split over a slow
    // one. Bytes queue up behind the ones before, so nothing overtakes.
    void send_later(std::string_view bytes, bool answers) {
        if (bytes.empty()) return;
        const auto now = std::chrono::steady_clock::now();
        if (!slow_) {
            delayed_.push_back({now, std::string(bytes)});
            return;
        }
        auto due = std::max(now + 300ms, delayed_.empty() ? now : delayed_.back().due);
        std::size_t cut = 0;
        if (answers && bytes.size() > 1) {
            cut = 1 + link_random_() % (bytes.size() - 1);
            delayed_.push_back({due, std::string(bytes.substr(0, cut))});
            due += std::chrono::milliseconds(link_random_() % 1001);
        }
        delayed_.push_back({due, std::string(bytes.substr(cut))});
    }
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    bool slow_ = false;
    std::mt19937 link_random_;
    std::vector<Delayed> delayed_;
    pid_t pid_ = -1;
    int master_ = -1;
    int errors_ = -1;
    bool closed_ = false;
    bool exited_ = false;
    std::string unread_;
    std::string to_send_;
    std::string error_text_;
    std::string everything_;
};

struct Case {
    const char* name;
    std::vector<std::string> environment;
    Colours colours;
    bool terminal_blinks;  // the terminal has a blink attribute
    bool steady;           // blinking turned off
    Size size;
    // Sometimes shrunk (too small included) and grown again.
    bool resizes;
    // Sometimes shrunk and grown back before the device looked at the size:
    // the terminal has lost what it showed, and the window-size signal
    // comes with the old size.
    bool loses_contents;
    std::uint32_t seed;
    int batches;
    // A terminal type of the test's own: the entry `derived_from` with the
    // terminfo capabilities `changes` put before it (name@ cancels one).
    const char* derived_from = nullptr;
    const char* changes = nullptr;
    // A string the device's output must hold: where the terminal's entry has
    // a string of its own, the device uses it.
    const char* sent = nullptr;
    // The test stops reading the terminal for a while after each key, so
    // that the device finds it full; the terminal is non-blocking, so full
    // it refuses writes.
    bool stalls = false;
    // What the terminal answers besides libvterm's own answers.
    Answers answers{};
    // The terminal draws ambiguous characters two columns wide.
    bool ambiguous_wide = false;
    // A locale without UTF-8 (C): the device draws boxes from the
    // terminal's line-drawing set and the rest as ASCII, and nothing is
    // typed as UTF-8.
    bool plain_locale = false;
    // The terminal is far away (DriverRun::slow_link): its answers come
    // after the device's first screen, so that one is not compared.
    bool slow_link = false;
    // The device runs for a screen reader: blinking text steady, the cursor
    // on the point of focus each batch marks (or on the model's cursor where
    // it marks none), decorations presented as they end.
    bool screen_reader = false;
};

// A terminal type built with tic for one test, in a directory of its own,
// removed afterwards.
class TestTerminalType {
  public:
    TestTerminalType(const char* from, const char* changes) {
        char dir[] = "/tmp/sudbinka-terminfo.XXXXXX";
        if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = dir;
        const std::string source = dir_ + "/entry";
        if (std::FILE* f = std::fopen(source.c_str(), "w")) {
            std::fprintf(f, "%s|a terminal type of the property test,\n\t%s\n\tuse=%s,\n", name,
                         changes, from);
            std::fclose(f);
            const std::string tic = "tic -x -o " + dir_ + " " + source;
            ok_ = std::system(tic.c_str()) == 0;
        }
    }
    ~TestTerminalType() { std::filesystem::remove_all(dir_); }
    TestTerminalType(const TestTerminalType&) = delete;
    TestTerminalType& operator=(const TestTerminalType&) = delete;

    static constexpr const char* name = "sudbinka-test";
    bool ok() const { return ok_; }
    std::vector<std::string> environment() const {
        return {"TERMINFO=" + dir_, std::string("TERM=") + name};
    }

  private:
    std::string dir_;
    bool ok_ = false;
};

// The boolean capability of the entry that `environment` names (TERM, and
// TERMINFO for a type of the test's own), as tput reads it.
bool entry_flag(const std::vector<std::string>& environment, const char* name) {
    std::string command = "env";
    for (const std::string& e : environment) {
        if (e.starts_with("TERM=") || e.starts_with("TERMINFO=")) command += " '" + e + "'";
    }
    command += " tput ";
    command += name;
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error("tput (ncurses-bin) cannot read the terminal's entry");
    return WEXITSTATUS(status) == 0;
}

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// The palette a terminal that gives none is taken to show: the Linux
// console's own (the VGA colours), xterm's elsewhere.
const std::array<int, 16>& assumed_palette(const Case& c) {
    static constexpr std::array<int, 16> linux_console = {
        0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
    };
    for (const std::string& e : c.environment) {
        if (e == "TERM=linux") return linux_console;
    }
    return xterm_palette;
}

// The glyph the model's byte shows, blinking cells hidden when the device has
// them in their dark half.
char32_t model_glyph(const Cell& c, bool blink_dark) {
    if (blink_dark && c.attr.blink) return U' ';
    return cp437_to_unicode[c.ch];
}

struct Comparison {
    std::vector<std::string> model_rows;
    std::vector<std::string> terminal_rows;
    std::vector<std::string> differences;  // colours, margins, cursor
};

// The model as the terminal at (left, top) must show it while the program
// runs. With `final_rows` only the rows above the model's cursor count, as
// left on the terminal's normal screen after the program.
Comparison compare(const Screen& model, const Emulator& term, const Case& c, int left, int top,
                   bool final_rows = false) {
    Comparison out;
    const auto differ = [&out](std::string what) {
        if (out.differences.size() < 12) out.differences.push_back(std::move(what));
    };
    const int last_row = final_rows ? model.cursor_y() - 1 : Screen::rows;

    // The device blinks the cells itself: it shows them all or hides them
    // all, and hides none when blinking is off or the program has ended.
    bool blink_dark = false;
    if (!final_rows && !c.steady && !c.screen_reader) {
        for (int y = 1; y <= last_row; ++y)
            for (int x = 1; x <= Screen::columns; ++x) {
                const Cell& m = model.cell(x, y);
                if (m.attr.blink && !blank(cp437_to_unicode[m.ch]))
                    blink_dark = blank(term.ch(left + x - 1, top + y - 1));
            }
    }
    const bool blink_attribute = final_rows && c.terminal_blinks && !c.steady && !c.screen_reader;

    for (int y = 1; y <= last_row; ++y) {
        std::string model_row;
        for (int x = 1; x <= Screen::columns; ++x) {
            const Cell& m = model.cell(x, y);
            char32_t glyph = model_glyph(m, blink_dark);
            if (c.plain_locale && glyph >= 0x80) {
                // Any stand-in from the line-drawing set or ASCII will do,
                // so long as it shows where the glyph shows; ASCII itself
                // must be exact (the line-drawing set left on would turn
                // letters into lines).
                const char32_t shown = term.ch(left + x - 1, top + y - 1);
                if (blank(shown) == blank(glyph)) glyph = shown;
            }
            if (c.ambiguous_wide && ambiguous(glyph)) {
                // Any stand-in one column wide will do; the cells after it
                // must stay in place.
                const char32_t shown = term.ch(left + x - 1, top + y - 1);
                if (shown > U' ' && shown < 0x7f) glyph = shown;
            }
            model_row += utf8(glyph);
            const Look want =
                expected_look(m.attr, c.colours, blink_attribute, c.answers, assumed_palette(c));
            const Look got = term.look(left + x - 1, top + y - 1);
            const bool visible = !blank(glyph);
            const bool fg_right =
                want.any_readable
                    ? readable(got, c.colours, c.answers.palette.value_or(assumed_palette(c)),
                               c.answers.background)
                    : want.fg == got.fg && want.bold == got.bold;
            const bool same = want.bg == got.bg && want.reverse == got.reverse &&
                              (!visible || (fg_right && want.blink == got.blink));
            if (!same) {
                differ("cell (" + std::to_string(x) + ", " + std::to_string(y) + ") '" +
                       utf8(glyph) + "': " + describe(got) + ", want " + describe(want));
            }
        }
        out.model_rows.push_back(model_row);
        out.terminal_rows.push_back(term.row_text(top + y - 1, left, Screen::columns));
    }
    if (final_rows) {
        const auto [cx, cy] = term.cursor();
        if (cx != 0 || cy != last_row) {
            differ("cursor at (" + std::to_string(cx) + ", " + std::to_string(cy) +
                   ") after the final rows, want (0, " + std::to_string(last_row) + ")");
        }
        // The rest of the normal screen stays blank in the terminal's own
        // colours, the cells a window-size change added to it included.
        for (int y = 0; y < term.rows(); ++y) {
            for (int x = y < last_row ? Screen::columns : 0; x < term.columns(); ++x) {
                const Look got = term.look(x, y);
                if (!blank(term.ch(x, y)) || got.bg != -1 || got.reverse) {
                    differ("normal screen (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") shows '" + utf8(term.ch(x, y)) + "' " + describe(got));
                }
            }
        }
        return out;
    }

    const auto [cx, cy] = term.cursor();
    const ScreenPoint shown_cursor =
        c.screen_reader && model.focus() ? *model.focus() : model.cursor();
    const int want_x = left + shown_cursor.x - 1, want_y = top + shown_cursor.y - 1;
    if (cx != want_x || cy != want_y) {
        differ("cursor at (" + std::to_string(cx) + ", " + std::to_string(cy) + "), want (" +
               std::to_string(want_x) + ", " + std::to_string(want_y) + ")");
    }
    // Around the centred screen the terminal stays blank in its own colours.
    for (int y = 0; y < term.rows(); ++y) {
        for (int x = 0; x < term.columns(); ++x) {
            if (x >= left && x < left + Screen::columns && y >= top && y < top + Screen::rows)
                continue;
            const Look got = term.look(x, y);
            if (!blank(term.ch(x, y)) || got.bg != -1 || got.reverse) {
                differ("margin (" + std::to_string(x) + ", " + std::to_string(y) + ") shows '" +
                       utf8(term.ch(x, y)) + "' " + describe(got));
            }
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "  " + l + "\n";
    return out;
}

class TerminalProperty : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalProperty, EmulatedTerminalShowsTheModel) {
    const Case& c = GetParam();
    std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "ESCDELAY=25"};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    std::optional<TestTerminalType> own_type;
    if (c.derived_from != nullptr) {
        own_type.emplace(c.derived_from, c.changes);
        ASSERT_TRUE(own_type->ok()) << "cannot build a terminal type from " << c.derived_from
                                    << " (tic, from ncurses-bin, is needed)";
        const auto more = own_type->environment();
        environment.insert(environment.end(), more.begin(), more.end());
    }

    Emulator term(c.size.columns, c.size.rows, c.answers);
    if (c.ambiguous_wide) term.draw_ambiguous_wide();
    // Erasing in colour only where the entry says the terminal does (bce).
    if (!entry_flag(environment, "bce")) term.erase_without_colour();
    std::vector<std::string> arguments = {"draw", std::to_string(c.seed),
                                          std::to_string(c.batches)};
    if (c.steady) arguments.push_back("steady");
    if (c.stalls) arguments.push_back("nonblocking");
    if (c.plain_locale) {
        arguments.push_back("plain");
        environment.push_back("LC_ALL=C");
    }
    if (c.screen_reader) arguments.push_back("reader");
    int full_stalls = 0;
    DriverRun run(environment, c.size, arguments);
    if (c.slow_link) run.slow_link(c.seed);

    // The same script on a model of the test's own.
    ScriptedDevice model_device;
    Console model(model_device, model_device.random);
    model.init_console();
    model_device.set_decorations_at_once(c.screen_reader);
    DrawingScript script(c.seed, !c.plain_locale, c.screen_reader);
    std::mt19937 sizes(c.seed);
    const std::vector<Size> big = {{80, 25}, {101, 31}, {120, 40}, {81, 26}};
    const std::vector<Size> small = {{60, 20}, {79, 25}, {80, 24}, {30, 5}, {1, 1}, {10, 3}};
    Size size = c.size;

    for (int batch = 0; batch < c.batches; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch) + " at " + size.name());
        script.draw_batch(model);
        ASSERT_TRUE(run.read_to_marker(batch, term)) << "no end of batch from the driver\n"
                                                     << run.errors() << "terminal shows:\n"
                                                     << term.text();

        const int left = (size.columns - Screen::columns) / 2;
        const int top = (size.rows - Screen::rows) / 2;
        if (!c.slow_link || batch > 0) {
            const Comparison shown = compare(model.screen(), term, c, left, top);
            ASSERT_EQ(shown.terminal_rows, shown.model_rows) << run.errors();
            ASSERT_TRUE(shown.differences.empty()) << joined(shown.differences) << run.errors();
        }

        if (c.resizes && sizes() % 3 == 0) {
            const Size to_small = small[sizes() % small.size()];
            run.resize(to_small, term);
            if (to_small.shows_notice()) {
                // The notice names the size the terminal has and the size
                // needed, and nothing of the screen shows around it.
                const bool noticed = run.read_until_shown(term, [&] {
                    const std::string t = term.text();
                    return t.find(to_small.name()) != std::string::npos &&
                           t.find("80x25") != std::string::npos;
                });
                ASSERT_TRUE(noticed) << "no notice at " << to_small.name() << "\n"
                                     << run.errors() << term.text();
                for (int y = 0; y < term.rows(); ++y) {
                    const std::string row = term.row_text(y, 0, term.columns());
                    const bool notice_row = row.find(to_small.name()) != std::string::npos ||
                                            row.find("80x25") != std::string::npos;
                    EXPECT_TRUE(notice_row || row == std::string(term.columns(), ' '))
                        << "row " << y << " beside the notice: " << row;
                }
            }
            size = big[sizes() % big.size()];
            run.resize(size, term);
        }
        if (c.loses_contents && sizes() % 3 == 0) {
            term.resize(1, 1);
            term.resize(size.columns, size.rows);
            run.signal(SIGWINCH);
        }
        run.type(script.next_key().bytes);
        if (c.stalls && run.stall()) ++full_stalls;
    }
    if (c.stalls) {
        ASSERT_GT(full_stalls, 0) << "the device never found the terminal full: the case "
                                     "tests nothing here";
    }

    const std::optional<int> status = run.read_to_exit(term);
    ASSERT_TRUE(status.has_value()) << "the driver did not end\n" << run.errors();
    ASSERT_EQ(*status, 0) << run.errors();

    // Back on the normal screen, the final screen's rows above the cursor.
    const Comparison left_behind = compare(model.screen(), term, c, 0, 0, true);
    EXPECT_EQ(left_behind.terminal_rows, left_behind.model_rows);
    EXPECT_TRUE(left_behind.differences.empty()) << joined(left_behind.differences);
    // The delays of the entry's strings ($<50>, $<2*>) are never sent as text.
    std::smatch delay;
    EXPECT_FALSE(std::regex_search(run.output(), delay, std::regex(R"(\$<[0-9.]+[*/]*>)")))
        << "a delay of the entry's was sent as text: " << delay.str();
    // For a screen reader blanks are written, never erased (ech, el), while
    // the program runs: VTE would hand Orca the line before erased cells
    // short of its last letter. The rows left behind at the end are erased
    // to the terminal's own colours after them, as ever.
    if (c.screen_reader) {
        const std::string last_marker =
            std::string(batch_marker_start) + std::to_string(c.batches - 1) + batch_marker_end;
        const std::size_t running_end = run.output().find(last_marker);
        ASSERT_NE(running_end, std::string::npos);
        const std::string running = run.output().substr(0, running_end);
        std::smatch erased;
        EXPECT_FALSE(std::regex_search(running, erased, std::regex(R"(\x1b\[[0-9]*[XK])")))
            << "blanks were erased: " << erased.str();
    }
    // xterm's meta mode is turned on for the run and set back as the
    // terminal had it, and left alone where the terminal does not say.
    const std::string& out = run.output();
    std::string meta_changes;  // each change in turn, 'h' on and 'l' off
    for (std::size_t at = out.find("\x1b[?1036"); at != std::string::npos;
         at = out.find("\x1b[?1036", at + 1)) {
        if (at + 7 < out.size() && (out[at + 7] == 'h' || out[at + 7] == 'l'))
            meta_changes += out[at + 7];
    }
    // Over a slow link the mode is turned on before the answer can come,
    // and set back off unless the answer said it was on.
    if (c.answers.meta_mode == 0 && !c.slow_link) {
        EXPECT_EQ(meta_changes, "")
            << "meta mode changed where the terminal did not say how it had it";
    } else {
        ASSERT_FALSE(meta_changes.empty());
        EXPECT_EQ(meta_changes.front(), 'h') << "meta mode not turned on";
        EXPECT_EQ(meta_changes.back(), c.answers.meta_mode == 1 ? 'h' : 'l')
            << "meta mode not set back as it was";
    }
    // Every colour of the palette is asked for where the device draws in it.
    if (c.colours == Colours::ansi8 || c.colours == Colours::ansi16) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_NE(out.find("\x1b]4;" + std::to_string(i) + ";?"), std::string::npos)
                << "palette colour " << i << " not asked for";
        }
    }
    if (c.sent != nullptr) {
        EXPECT_NE(run.output().find(c.sent), std::string::npos)
            << "the terminal's own string was not used";
    }
}

// One case a line, so the cases read as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalProperty,
    ::testing::Values(
        // name, environment, colours, terminal blinks, steady, size,
        // resizes, loses contents, seed, batches
        Case{"xterm_256_colours", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, false, 1, 60},
        Case{"xterm_256_colours_centred_and_resized", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {101, 31}, true, false, 2, 60},
        Case{"terminal_lost_its_contents", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, true, 7, 30},
        Case{"true_colour", {"TERM=xterm-256color", "COLORTERM=truecolor"}, Colours::rgb, true, false, {80, 25}, false, false, 8, 60},
        Case{"true_colour_24bit_centred_and_resized", {"TERM=rxvt-unicode-256color", "COLORTERM=24bit"}, Colours::rgb, true, false, {95, 30}, true, false, 9, 40},
        // An entry whose setaf and setab take 24-bit colours (its RGB
        // flag, xterm-direct2's strings), COLORTERM unset; it would show
        // black as a palette colour, so black comes in the ISO form.
        Case{"entry_with_24_bit_colours", {}, Colours::rgb, true, false, {80, 25}, false, false, 11, 40,
             "xterm-256color",
             "RGB, colors#0x1000000, pairs#0x10000,\n"
             "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2:%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:"
             "%p1%{255}%&%d%;m,\n"
             "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48:2:%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:"
             "%p1%{255}%&%d%;m,",
             "\x1b[38:2:"},
        // An entry with 24-bit colour strings of its own (setrgbf, setrgbb)
        // in a form of its own, where COLORTERM promises true colour.
        Case{"entry_with_its_own_true_colour_strings", {"COLORTERM=truecolor"}, Colours::rgb, true, false, {80, 25}, false, false, 12, 40,
             "xterm-256color",
             "setrgbf=\\E[38:2:%p1%d:%p2%d:%p3%dm, setrgbb=\\E[48:2:%p1%d:%p2%d:%p3%dm,",
             "\x1b[48:2:"},
        // A terminal with few ways to move: no column or row address, no
        // relative moves but one cell at a time, no erasing of cells, no
        // erasing in colour, no moving with attributes on, and a bottom-right
        // cell that would scroll the screen (am without xenl).
        Case{"few_capabilities", {}, Colours::xterm256, true, false, {80, 25}, true, false, 13, 60,
             "xterm-256color",
             "hpa@, vpa@, ech@, cuf@, cub@, cuu@, cud@, bce@, xenl@, msgr@,"},
        // Delays in the entry's strings ($<50>), which no terminal may be
        // sent as text, in an entry without an alternate screen, so its
        // clear is sent too.
        Case{"padded_strings", {}, Colours::xterm256, true, false, {80, 25}, true, false, 14, 30,
             "xterm-256color",
             "smcup@, rmcup@, clear=\\E[H\\E[2J$<50>, csr=\\E[%i%p1%d;%p2%dr$<5>,\n"
             "\tsgr0=\\E(B\\E[m$<2>, el=\\E[K$<3>, cup=\\E[%i%p1%d;%p2%dH$<1*>,"},
        // Odd strings in the entry: a cup that asks for a string and an hpa
        // that asks for a second number. Neither can be formatted; the
        // cursor moves some other way.
        Case{"strings_with_odd_parameters", {}, Colours::xterm256, true, false, {80, 25}, true, false, 15, 30,
             "xterm-256color",
             "cup=\\E[%i%p1%s;%p2%dH, hpa=\\E[%i%p2%dG,"},
        // A reader that stops for a while after every key, on a terminal left
        // non-blocking and filled nearly full before each present: the
        // device finds it full in the middle of a present.
        Case{"terminal_full", {"TERM=xterm-256color", "COLORTERM=truecolor"}, Colours::rgb, true, false, {120, 40}, true, false, 16, 20,
             nullptr, nullptr, nullptr, true},
        // The terminal says its background is dark: white on it is white.
        Case{"dark_background_answered", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, false, 17, 40,
             nullptr, nullptr, nullptr, false, {0x1e1e1e, std::nullopt}},
        Case{"light_background_answered", {"TERM=xterm-256color", "COLORTERM=truecolor"}, Colours::rgb, true, false, {80, 25}, false, false, 18, 30,
             nullptr, nullptr, nullptr, false, {0xffffdd, std::nullopt}},
        // 8 colours on a dark theme whose palette the terminal gives, and
        // xterm's palette where it gives none (mlterm): nothing drawn nearly
        // in its background's colour.
        Case{"xterm_8_colours_palette_answered", {"TERM=xterm"}, Colours::ansi8, true, false, {80, 25}, false, false, 19, 40,
             nullptr, nullptr, nullptr, false,
             {0x000000, std::array<int, 16>{0x2e3436, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0x75507b, 0x06989a, 0xd3d7cf,
                                            0x555753, 0xef2929, 0x8ae234, 0xfce94f, 0x729fcf, 0xad7fa8, 0x34e2e2, 0xeeeeec}}},
        // xterm's meta mode as the user set it, on and off.
        Case{"meta_mode_found_on", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, false, 21, 10,
             nullptr, nullptr, nullptr, false, {std::nullopt, std::nullopt, 1}},
        Case{"meta_mode_found_off", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, false, 22, 10,
             nullptr, nullptr, nullptr, false, {std::nullopt, std::nullopt, 2}},
        // A terminal that draws East Asian ambiguous characters (boxes,
        // shades, Greek letters, card suits) two columns wide.
        Case{"ambiguous_characters_wide", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, true, false, 23, 40,
             nullptr, nullptr, nullptr, false, {}, true},
        // Far away, over a link that delays the answers and splits them:
        // each is still taken in (the light theme, the palette of 16
        // colours, the probe, the meta mode) and none typed as keys.
        Case{"slow_link_light_16_colours", {"TERM=rxvt-unicode"}, Colours::ansi16, true, false, {80, 25}, false, false, 27, 15,
             nullptr, nullptr, nullptr, false,
             {0xffffff, std::array<int, 16>{0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000cd, 0xcd00cd, 0x00cdcd, 0xfafafa,
                                            0x7f7f7f, 0xff0000, 0x00ff00, 0xf0f0a0, 0x5c5cff, 0xff00ff, 0xb0f0f0, 0xffffff}, 1},
             false, false, true},
        Case{"slow_link_ambiguous_characters_wide", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, false, 28, 15,
             nullptr, nullptr, nullptr, false, {std::nullopt, std::nullopt, 2}, true, false, true},
        Case{"slow_link_meta_mode_unknown", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {80, 25}, false, false, 29, 15,
             nullptr, nullptr, nullptr, false, {0x101010, std::nullopt}, false, false, true},
        Case{"mlterm_8_colours", {"TERM=mlterm"}, Colours::ansi8, true, false, {80, 25}, false, false, 20, 40},
        // Erasing (ech, el) that leaves the terminal's own background
        // whatever the current one (no bce).
        Case{"no_erasing_in_colour", {}, Colours::xterm256, true, false, {80, 25}, false, false, 24, 60,
             "xterm-256color", "bce@,"},
        // The Linux console: 8 colours and bold, no alternate screen.
        Case{"linux_console", {"TERM=linux"}, Colours::ansi8, true, false, {80, 25}, false, false, 25, 40},
        // And in a locale without UTF-8: its line-drawing set (smacs, rmacs,
        // acsc, set up by enacs).
        Case{"linux_console_plain_locale", {"TERM=linux"}, Colours::ansi8, true, false, {80, 25}, false, false, 26, 40,
             nullptr, nullptr, nullptr, false, {}, false, true},
        Case{"xterm_8_colours", {"TERM=xterm"}, Colours::ansi8, true, false, {80, 25}, false, false, 3, 40},
        Case{"rxvt_16_colours", {"TERM=rxvt-unicode"}, Colours::ansi16, true, false, {90, 27}, false, false, 4, 40},
        Case{"no_colour_asked", {"TERM=xterm-256color", "NO_COLOR=1"}, Colours::none, true, false, {80, 25}, false, false, 5, 40},
        Case{"monochrome_without_blink", {"TERM=xterm-mono"}, Colours::none, false, false, {80, 25}, false, false, 6, 40},
        Case{"blinking_turned_off", {"TERM=xterm-256color"}, Colours::xterm256, true, true, {80, 25}, false, false, 10, 40},
        // For a screen reader, in a terminal that is resized now and then.
        Case{"screen_reader", {"TERM=xterm-256color"}, Colours::xterm256, true, false, {90, 27}, true, false, 30, 60,
             nullptr, nullptr, nullptr, false, {}, false, false, false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

// What a terminal may send besides keys, and broken or foreign text: each
// must be dropped whole, leaving the keys around it as they were.
constexpr std::array<std::string_view, 19> not_keys = {
    "\x1b[<2;12;5M",                     // right button press, SGR form
    "\x1b[<0;12;5M",                     // the first button's press: its release is the click
    "\x1b[<35;80;25M",                   // mouse motion
    "\x1b[M !!",                         // mouse press, oldest form
    "\x1b[I",                            // focus in
    "\x1b[O",                            // focus out
    "\x1b[200~",                         // paste start
    "\x1b[201~",                         // paste end
    "\x1b]11;rgb:0000/0000/0000\x1b\\",  // colour report asked for by another program
    "\x1b]10;rgb:ffff/ffff/ffff\a",      // and in its older form
    "\x1b[?1;2c",                        // device attributes report
    "\x1b[1;5A",                         // Ctrl+Up, no PC key
    "\x1b[15;3~",                        // Alt+F5, no PC key
    "\xff\xfe",                          // bytes UTF-8 never has
    "\xc0\xaf",                          // an overlong slash
    "\xed\xa0\x80",                      // a surrogate
    "\xf0\x9f\x98\x80",                  // an emoji code page 437 lacks
    "\xe2\x82",                          // a character broken off
    "\x1b[99999999999999~",              // a number too long for any key
};

// Typed text and the keys it arrives as.
struct Typed {
    std::string_view bytes;
    Key key;
};
constexpr std::array<Typed, 10> typed_text = {{
    {"\x1b[<0;12;5m", {0, 255, 12, 5}},  // a click on the screen's cell (12, 5)
    {"\xc3\xa9", {130, 0}},              // é
    {"\xc3\xbc", {129, 0}},              // ü
    {"\xc4\x8d", {'c', 0}},              // č
    {"\xc5\xa0", {'S', 0}},              // Š
    {"\xc4\x91", {'d', 0}},              // đ
    {"\xe2\x96\x91", {176, 0}},          // light shade
    {"\r", {13, 0}},
    {"\t", {9, 0}},
    {"\x7f", {8, 0}},
}};

TEST(TerminalInput, LongPasteWithReportsAndBrokenBytesArrivesAsItsKeysInOrder) {
    // 100 KB typed at once while the program is busy: letters, accented and
    // Croatian letters, Enter, Tab and Backspace, with the rest mixed in.
    // While the program is busy the device reads on only until a backlog of
    // keys has piled up; the rest must wait in the terminal, its sequences
    // and characters unbroken.
    std::mt19937 random(11);
    std::string paste;
    std::uint64_t keys = 0, sum = 0;
    const auto expect_key = [&](Key k) {
        ++keys;
        sum = key_checksum(sum, k);
    };
    while (paste.size() < 100'000) {
        // Every 20 KB an F9 keeps the driver busy again.
        if (paste.size() / 20'000 != (paste.size() + 1) / 20'000) {
            paste += "\x1b[20~";
            expect_key(Key{0, 67});
        }
        const unsigned kind = random() % 10;
        if (kind < 6) {
            const char c = static_cast<char>(' ' + random() % 95);
            paste += c;
            expect_key(Key{static_cast<std::uint8_t>(c), 0});
        } else if (kind < 8) {
            const Typed& t = typed_text[random() % typed_text.size()];
            paste += t.bytes;
            expect_key(t.key);
        } else {
            paste += not_keys[random() % not_keys.size()];
        }
    }
    paste += "\x1b[21~";  // F10 ends the count

    Emulator term(80, 25);
    DriverRun run({"LC_ALL=C.UTF-8", "TERM=xterm-256color"}, {80, 25}, {"keys"});
    ASSERT_TRUE(run.read_to_marker(0, term)) << "the driver did not start\n" << run.errors();
    run.type(paste);
    ASSERT_TRUE(run.read_to_marker(1, term)) << "no count from the driver\n"
                                             << run.errors() << term.text();
    const std::string shown = term.row_text(0, 0, 80);
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1),
              "keys " + std::to_string(keys) + " sum " + std::to_string(sum));
    run.type("g");
    const std::optional<int> status = run.read_to_exit(term);
    ASSERT_TRUE(status.has_value()) << "the driver did not end\n" << run.errors();
    EXPECT_EQ(*status, 0) << run.errors();
}

// The terminal's mouse: a click reaches the program as the pointer on the
// screen's own cell, the centring taken off; a click beside the screen and
// the other buttons are no keys.
TEST(TerminalMouse, ClicksArriveOnTheScreensCells) {
    Emulator term(100, 30);
    DriverRun run({"LC_ALL=C.UTF-8", "TERM=xterm-256color"}, {100, 30}, {"keys"});
    ASSERT_TRUE(run.read_to_marker(0, term)) << "the driver did not start\n" << run.errors();
    ASSERT_TRUE(term.reports_mouse()) << "the mouse reports are off";
    // The screen starts at the terminal's column 11 and row 3.
    term.click(10 + 11, 2 + 4);      // the screen's (12, 5)
    term.click(5, 10);               // beside the screen
    term.click(10 + 79, 2 + 24, 3);  // the right button
    term.click(10 + 79, 2 + 24);     // the screen's last cell
    run.type(term.replies());        // the clicks first, then the keys
    run.type("a\x1b[21~");
    ASSERT_TRUE(run.read_to_marker(1, term)) << "no count from the driver\n"
                                             << run.errors() << term.text();
    std::uint64_t sum = 0;
    for (const Key k : {Key{0, 255, 12, 5}, Key{0, 255, 80, 25}, Key{'a', 0}})
        sum = key_checksum(sum, k);
    const std::string shown = term.row_text(2, 10, 80);
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1),
              "keys 3 sum " + std::to_string(sum));
    run.type("g");
    ASSERT_EQ(run.read_to_exit(term), 0) << run.errors();
    EXPECT_FALSE(term.reports_mouse()) << "the mouse reports are still on after the run";
}

// The reports go on only where the terminal's entry or its answer says it
// has them, and never with --no-mouse; they go off again on every way out,
// and while the program is stopped.
TEST(TerminalMouse, ReportsOnWhereTheTerminalHasThemAndOffOnEveryWayOut) {
    enum class Out { keys, sigterm, sighup, crash, stop_and_go };
    const std::string reports_on = "\x1b[?1000h\x1b[?1006h";
    const std::string reports_off = "\x1b[?1006l\x1b[?1000l";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        bool knows_sgr_mouse;
        bool on;
        Out out;
        int status;
    };
    const std::vector<Case> cases = {
        {"entry with kmous and XM, to the end",
         {"TERM=xterm-256color"},
         {"keys"},
         true,
         true,
         Out::keys,
         0},
        {"SIGTERM", {"TERM=xterm-256color"}, {"keys"}, true, true, Out::sigterm, 143},
        {"SIGHUP", {"TERM=xterm-256color"}, {"keys"}, true, true, Out::sighup, 129},
        {"a crash", {"TERM=xterm-256color"}, {"keys"}, true, true, Out::crash, 139},
        {"stopped and continued",
         {"TERM=xterm-256color"},
         {"keys"},
         true,
         true,
         Out::stop_and_go,
         0},
        {"entry without them, the terminal says it has them",
         {"TERM=vt220"},
         {"keys"},
         true,
         true,
         Out::keys,
         0},
        {"entry without them, the terminal does not know",
         {"TERM=vt220"},
         {"keys"},
         false,
         false,
         Out::keys,
         0},
        {"the oldest reports in the entry, the terminal does not know",
         {"TERM=screen"},
         {"keys"},
         false,
         false,
         Out::keys,
         0},
        {"with --no-mouse",
         {"TERM=xterm-256color"},
         {"keys", "nomouse"},
         true,
         false,
         Out::keys,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        answers.knows_sgr_mouse = c.knows_sgr_mouse;
        Emulator term(100, 30, answers);
        std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        if (c.out == Out::crash) {
            // The crash goes on to the handler the driver found at start; in
            // the sanitizer run that is AddressSanitizer's, which is told to
            // leave this one, the test's own, alone.
            const char* asan = std::getenv("ASAN_OPTIONS");
            environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                  (asan && *asan ? ":" : "") + "handle_segv=0");
        }
        DriverRun run(environment, {100, 30}, c.arguments);
        ASSERT_TRUE(run.read_to_marker(0, term)) << "the driver did not start\n" << run.errors();
        EXPECT_EQ(term.reports_mouse(), c.on);
        switch (c.out) {
            case Out::keys:
                run.type("\x1b[21~g");
                break;
            case Out::sigterm:
                run.signal(SIGTERM);
                break;
            case Out::sighup:
                run.signal(SIGHUP);
                break;
            case Out::crash:
                run.signal(SIGSEGV);
                break;
            case Out::stop_and_go:
                // Without a job-control shell around it the stop may not
                // hold, so the reports going off is seen in the output, and
                // on again after it.
                run.signal(SIGTSTP);
                EXPECT_TRUE(run.read_until_shown(term, [&] {
                    return run.output().find(reports_off) != std::string::npos;
                })) << "the mouse reports stay on while the program is stopped";
                run.signal(SIGCONT);
                EXPECT_TRUE(run.read_until_shown(term, [&] {
                    const std::size_t off = run.output().find(reports_off);
                    return run.output().find(reports_on, off) != std::string::npos;
                })) << "the mouse reports are not back after the stop";
                EXPECT_TRUE(term.reports_mouse());
                run.type("\x1b[21~g");
                break;
        }
        EXPECT_EQ(run.read_to_exit(term), c.status) << run.errors();
        EXPECT_FALSE(term.reports_mouse()) << "the mouse reports are still on after the run";
        if (!c.on) {
            EXPECT_EQ(run.output().find("\x1b[?1000h"), std::string::npos);
        }
    }
}

}  // namespace
