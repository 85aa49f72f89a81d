#include "web/keys.h"

#include <array>
#include <cstdint>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace {

constexpr Key special(std::uint8_t scan_code) {
    return Key{0, scan_code};
}
constexpr Key plain(std::uint8_t code) {
    return Key{code, 0};
}

struct NamedKey {
    std::string_view name;
    Key key;
};

// Keys by their KeyboardEvent.key name. Tab and Shift+Tab are not here:
// the program reads neither, and on a page they move the focus from the
// screen to the buttons and links around it.
constexpr std::array<NamedKey, 25> named_keys = {{
    {"ArrowUp", special(scan::up)},
    {"ArrowDown", special(scan::down)},
    {"ArrowLeft", special(scan::left)},
    {"ArrowRight", special(scan::right)},
    {"Home", special(scan::home)},
    {"End", special(scan::end)},
    {"PageUp", special(scan::page_up)},
    {"PageDown", special(scan::page_down)},
    {"Insert", special(scan::insert)},
    {"Delete", special(scan::del)},
    {"Escape", plain(key::esc)},
    {"Enter", plain(key::enter)},
    {"Backspace", plain(key::backspace)},
    {"F1", special(scan::f1)},
    {"F2", special(scan::f1 + 1)},
    {"F3", special(scan::f1 + 2)},
    {"F4", special(scan::f1 + 3)},
    {"F5", special(scan::f1 + 4)},
    {"F6", special(scan::f6)},
    {"F7", special(scan::f1 + 6)},
    {"F8", special(scan::f1 + 7)},
    {"F9", special(scan::f1 + 8)},
    {"F10", special(scan::f10)},
    {"F11", special(scan::f11)},
    {"F12", special(scan::f12)},
}};

// The keys that stay the browser's while the screen has the focus, the
// one list of them (the page's footer says the same): Tab moves the focus
// on, F5 reloads, F11 is the browser's full screen and F12 its tools,
// whatever is held with them; Ctrl+W, Ctrl+T and Ctrl+N close a tab, open
// one or a window (with Shift too); Ctrl+C copies while part of the screen
// is selected. Every other PC key is the program's, F6 and Ctrl+A included,
// even where it means nothing on the screen it comes to: a key the browser
// acted on there would take the focus or tint the screen.
struct BrowserKey {
    std::string_view key;  // KeyboardEvent.key, or the letter held with Ctrl
    bool ctrl;
    bool only_with_selection;
};

constexpr std::array<BrowserKey, 8> browser_keys = {{
    {"Tab", false, false},
    {"F5", false, false},
    {"F11", false, false},
    {"F12", false, false},
    {"w", true, false},
    {"t", true, false},
    {"n", true, false},
    {"c", true, true},
}};

// The first character of UTF-8 text and its length in bytes; a broken
// sequence counts as one unknown byte.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};

CodePoint first_code_point(std::string_view s) {
    if (s.empty()) return {};
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t length = 1;
    char32_t c = b;
    if (b >= 0xf0) {
        length = 4;
        c = b & 0x07;
    } else if (b >= 0xe0) {
        length = 3;
        c = b & 0x0f;
    } else if (b >= 0xc0) {
        length = 2;
        c = b & 0x1f;
    } else if (b >= 0x80) {
        return {0xfffd, 1};
    }
    if (s.size() < length) return {0xfffd, 1};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[k]);
        if ((next & 0xc0) != 0x80) return {0xfffd, 1};
        c = (c << 6) | (next & 0x3f);
    }
    return {c, length};
}

// The one character a key types, when `key` names a character and not a
// key such as "Enter" or "Dead".
std::optional<char32_t> single_character(std::string_view key) {
    const CodePoint c = first_code_point(key);
    if (c.length == 0 || c.length != key.size()) return std::nullopt;
    return c.value;
}

std::optional<Key> typed(char32_t c) {
    if (c == U'\n' || c == U'\r') return plain(key::enter);
    if (const auto code = typed_character_code(c)) return plain(*code);
    return std::nullopt;
}

// The letter a Ctrl or Alt combination means: the letter the key types in
// the layout, else (a Cyrillic layout, or macOS, where Option+R types ®)
// the letter printed on the physical key.
std::optional<char> combination_letter(const KeyEvent& e) {
    if (const auto c = single_character(e.key)) {
        if (*c >= U'a' && *c <= U'z') return static_cast<char>(*c);
        if (*c >= U'A' && *c <= U'Z') return static_cast<char>(*c - U'A' + U'a');
    }
    if (e.code.size() == 4 && e.code.starts_with("Key")) {
        const char c = e.code[3];
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    }
    return std::nullopt;
}

bool browser_key(const KeyEvent& e, std::optional<char> letter) {
    for (const BrowserKey& b : browser_keys) {
        if (b.only_with_selection && !e.selection) continue;
        if (b.ctrl) {
            if (e.ctrl && !e.alt && !e.alt_graph && letter && b.key.size() == 1 &&
                *letter == b.key[0])
                return true;
        } else if (e.key == b.key) {
            return true;
        }
    }
    return false;
}

}  // namespace

KeyMapping map_key_event(const KeyEvent& e) {
    if (e.meta) return {};
    const std::optional<char32_t> c = single_character(e.key);
    const std::optional<char> letter = combination_letter(e);
    if (browser_key(e, letter)) return {};
    const auto typing = [&]() -> KeyMapping {
        if (*c < 0x20 || *c == 0x7f) return {};
        return {typed(*c), true};
    };

    if (!e.ctrl && !e.alt) {
        if (c) return typing();
        for (const NamedKey& k : named_keys) {
            if (k.name == e.key) return {k.key, true};
        }
        return {};
    }

    // AltGr types the layout's third level; Windows reports it as Ctrl+Alt,
    // and Linux as AltGraph, alone or with them. A real Ctrl+Alt+letter
    // types no character and is no PC key the program knows.
    if (e.alt_graph || (e.ctrl && e.alt)) {
        if (c && letter != static_cast<char>(*c)) return typing();
        return {};
    }
    // macOS types with Option too, where Alt+letter would be another key:
    // a character code page 437 has, other than a digit on its own key,
    // is typed (Option+L is @ on a German Mac), while Option+R, which
    // types ®, is Alt+R.
    const bool letter_typed = c && ((*c >= U'a' && *c <= U'z') || (*c >= U'A' && *c <= U'Z'));
    if (e.alt && c && !letter_typed && typed_character_code(*c)) {
        const bool digit_key = e.code.starts_with("Digit") || e.code.starts_with("Numpad");
        if (!digit_key) return typing();
    }
    if (!letter) return {};
    const int index = *letter - 'a';
    if (e.ctrl) {
        return {plain(key::ctrl(*letter)), true};
    }
    return {special(scan::letters[index]), true};
}

std::vector<Key> map_text_change(std::string_view before, std::string_view after) {
    std::size_t same = 0;
    for (;;) {
        const CodePoint a = first_code_point(before.substr(same));
        const CodePoint b = first_code_point(after.substr(same));
        if (a.length == 0 || a.length != b.length || a.value != b.value) break;
        if (before.compare(same, a.length, after, same, b.length) != 0) break;
        same += a.length;
    }
    // A character that typed nothing (no code page 437 code) deletes
    // nothing either.
    std::vector<Key> keys;
    for (std::string_view gone = before.substr(same); !gone.empty();) {
        const CodePoint c = first_code_point(gone);
        if (typed(c.value)) keys.push_back(plain(key::backspace));
        gone.remove_prefix(c.length);
    }
    for (std::string_view added = after.substr(same); !added.empty();) {
        const CodePoint c = first_code_point(added);
        if (const auto k = typed(c.value)) keys.push_back(*k);
        added.remove_prefix(c.length);
    }
    return keys;
}
