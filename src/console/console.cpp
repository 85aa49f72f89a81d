/*
 * Turns console calls into changes of one screen model and calls to one device. Text goes from
 * write_text through write_char into the model, and the device is then told how much was written.
 * Input comes through get_key, which presents the model before it waits; read_line is built on it
 * and echoes through write_text.
 */
#include "console/console.h"

#include "pc/keys.h"

Console::Console(Device& device, Random& random) : device_(device), random_(random) {
    device_.attach(screen_);
}

void Console::init_console() {
    mode_ = device_.monochrome() ? ConsoleMode::mono : ConsoleMode::colour;
    Attribute a = screen_.cell(screen_.cursor_x(), screen_.cursor_y()).attr;
    a.blink = false;
    screen_.set_attribute(a);
    screen_.set_start_attribute(a);
    screen_.set_window(1, 1, Screen::columns, Screen::rows);
}

void Console::set_text_colour(unsigned c) {
    Attribute a = screen_.attribute();
    // For example, 20 gives colour 4, blinking.
    a.fg = static_cast<std::uint8_t>(c % 16);
    a.blink = c >= 16;
    a.own_fg = false;
    screen_.set_attribute(a);
}

void Console::set_background(unsigned c) {
    Attribute a = screen_.attribute();
    a.bg = static_cast<std::uint8_t>(c % 8);
    a.own_bg = false;
    screen_.set_attribute(a);
}

namespace {
constexpr std::uint8_t bell_code = 7;
}

void Console::write_char(std::uint8_t ch) {
    // The bell takes no cell, yet write_text still counts it.
    if (ch == bell_code) {
        device_.bell();
        return;
    }
    screen_.put(ch);
}

void Console::write_text(std::string_view s) {
    for (char c : s)
        write_char(static_cast<std::uint8_t>(c));
    device_.wrote(s.size());
}

void Console::write_line() {
    screen_.line_end();
    device_.wrote(2);
}

Text Console::read_line() {
    Text entry;
    for (;;) {
        const std::uint8_t c = get_key();
        if (c == key::extended) {
            // Left unread, a scan code such as 72 would be taken for a typed H on the next turn.
            get_key();  // the scan code of a key without a character
        } else if (c == key::enter) {
            write_line();
            return entry;
        } else if (c == key::backspace) {
            if (!entry.empty()) {
                entry.pop_back();
                write_text("\b \b");
            }
        } else if (c == key::esc) {
            // Esc empties the entry but does not end it; the loop keeps reading.
            while (!entry.empty()) {
                entry.pop_back();
                write_text("\b \b");
            }
        } else if (c >= 32 && entry.size() < line_limit) {
            // At the limit a key is neither stored nor echoed, so screen and entry stay in step.
            entry += static_cast<char>(c);
            write_text(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
    }
}

std::uint8_t Console::get_key() {
    // Returns before pointer_ is reset, so a click can still be looked up after its scan code is
    // read.
    if (pending_scan_) {
        const std::uint8_t scan = *pending_scan_;
        pending_scan_.reset();
        return scan;
    }
    device_.present();
    const Key k = device_.read_key();
    if (k.code == key::extended) pending_scan_ = k.scan;
    pointer_.reset();
    if (k.code == key::extended && k.scan == scan::pointer && k.column >= 1 &&
        k.column <= Screen::columns && k.row >= 1 && k.row <= Screen::rows) {
        pointer_ = k;
    }
    return k.code;
}

bool Console::key_waiting() {
    return pending_scan_.has_value() || device_.key_ready();
}

void Console::pause_ms(unsigned ms) {
    if (ms == 0) return;
    device_.present();
    device_.pause(ms);
}

void Console::restore_mode(ConsoleMode m) {
    mode_ = m;
    // Window and attribute are set first so that the clearing covers the whole screen in the start
    // colours.
    screen_.set_window(1, 1, Screen::columns, Screen::rows);
    screen_.set_attribute(screen_.start_attribute());
    screen_.clear_window();
}
