#include "terminal/key_decoder.h"

#include <vector>

#include "pc/cp437.h"
#include "pc/keys.h"
#include "terminal/mouse.h"
#include "terminal/parameters.h"

namespace {

constexpr char esc = '\x1b';

constexpr std::size_t longest_sequence = 64;  // parameter bytes beyond this are junk
constexpr std::size_t longest_string = 1024;  // report text beyond this is junk

constexpr Key special(std::uint8_t scan_code) {
    return Key{0, scan_code};
}
constexpr Key plain(std::uint8_t code) {
    return Key{code, 0};
}

bool is_letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<Key> alt_letter(unsigned char c) {
    if (!is_letter(c)) return std::nullopt;
    const int index = (c >= 'a') ? c - 'a' : c - 'A';
    return special(scan::letters[index]);
}

// Shift leaves the cursor and editing keys as they are on a PC; any other
// modifier makes a key the PC reports differently, which is dropped.
bool shift_or_none(const std::vector<int>& p, std::size_t at) {
    if (p.size() <= at) return true;
    if (p.size() > at + 1) return false;
    return p[at] <= 2;
}

// The keys of ESC [ n ~, by n: the editing keys take a Shift, as they do on a
// PC; a function key with any modifier is another PC key and is dropped.
struct TildeKey {
    int number;
    std::uint8_t scan_code;
    bool editing;
};

constexpr std::array<TildeKey, 20> tilde_keys = {{
    {1, scan::home, true},     {2, scan::insert, true},   {3, scan::del, true},
    {4, scan::end, true},      {5, scan::page_up, true},  {6, scan::page_down, true},
    {7, scan::home, true},     {8, scan::end, true},  // rxvt's Home and End
    {11, scan::f1, false},     {12, scan::f1 + 1, false}, {13, scan::f1 + 2, false},
    {14, scan::f1 + 3, false}, {15, scan::f1 + 4, false}, {17, scan::f1 + 5, false},
    {18, scan::f1 + 6, false}, {19, scan::f1 + 7, false}, {20, scan::f1 + 8, false},
    {21, scan::f1 + 9, false}, {23, scan::f11, false},    {24, scan::f12, false},
}};

std::optional<Key> tilde_key(const std::vector<int>& p) {
    if (p.empty()) return std::nullopt;
    for (const TildeKey& k : tilde_keys) {
        if (k.number != p[0]) continue;
        const bool plain_enough =
            k.editing ? shift_or_none(p, 1) : p.size() == 1 || (p.size() == 2 && p[1] <= 1);
        if (plain_enough) return special(k.scan_code);
        return std::nullopt;
    }
    return std::nullopt;
}

// The final byte of a cursor key, in its CSI and SS3 forms alike.
constexpr std::string_view cursor_finals = "ABCDHF";
constexpr std::array<std::uint8_t, 6> cursor_scans = {
    scan::up, scan::down, scan::right, scan::left, scan::home, scan::end,
};

std::optional<std::uint8_t> cursor_scan(char final) {
    const auto at = cursor_finals.find(final);
    if (at == std::string_view::npos) return std::nullopt;
    return cursor_scans[at];
}

// F1-F4 as ESC O P to ESC O S.
std::optional<std::uint8_t> pf_scan(char final) {
    if (final >= 'P' && final <= 'S') return static_cast<std::uint8_t>(scan::f1 + final - 'P');
    return std::nullopt;
}

// A complete CSI sequence: ESC [ parameters intermediates final.
std::optional<Key> csi_key(std::string_view params, std::string_view intermediates, char final) {
    if (!intermediates.empty()) return std::nullopt;
    // A private marker ('<', '?') means a report, not a key.
    const auto p = parameter_numbers(params);
    if (!p) return std::nullopt;
    if (const auto s = cursor_scan(final)) {
        // ESC [ A, or ESC [ 1 ; 2 A with a modifier.
        if (p->empty()) return special(*s);
        if (p->size() == 2 && (*p)[0] <= 1 && shift_or_none(*p, 1)) return special(*s);
        return std::nullopt;
    }
    if (final == '~') return tilde_key(*p);
    if (const auto s = pf_scan(final); s && p->empty()) return special(*s);
    return std::nullopt;
}

// The keypad in application mode, should a terminal be left in it: ESC O
// and one of `keypad_finals` for the character below it, or Enter.
constexpr std::string_view keypad_finals = "jklmnopqrstuvwxyXM";
constexpr std::string_view keypad_characters = "*+,-./0123456789=\r";

std::optional<Key> keypad_key(char final) {
    const auto at = keypad_finals.find(final);
    if (at == std::string_view::npos) return std::nullopt;
    return plain(static_cast<std::uint8_t>(keypad_characters[at]));
}

bool is_parameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3f;
}
bool is_intermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2f;
}
bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7e;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Millis now) {
    if (bytes.empty()) return;
    if (pending_.empty()) pending_since_ = now;
    pending_.append(bytes);
    decode(false);
    // What is left waits from now: it is the tail of this read.
    if (!pending_.empty() && pending_.size() <= bytes.size()) pending_since_ = now;
}

void KeyDecoder::advance(Millis now) {
    if (const auto due = deadline(); due && now >= *due) decode(true);
}

void KeyDecoder::keep_reports(bool on) {
    keeping_reports_ = on;
    if (!on) reports_.clear();
}

std::vector<std::string> KeyDecoder::take_reports() {
    std::vector<std::string> out;
    out.swap(reports_);
    return out;
}

std::optional<Key> KeyDecoder::take() {
    if (keys_.empty()) return std::nullopt;
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
}

std::optional<KeyDecoder::Millis> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    // A lone Esc, Esc twice, or ESC O (Alt+O or the start of a cursor key)
    // must be decided quickly, or Esc would feel slow.
    const bool short_wait = pending_ == "\x1b" || pending_ == "\x1b\x1b" || pending_ == "\x1bO";
    const Millis due =
        pending_since_ + (short_wait ? settings_.esc_delay : settings_.sequence_delay);
    // Any answer starts with Esc: what may be the start of one waits for it.
    if (pending_[0] == esc && answers_until_ > due) return answers_until_;
    return due;
}

void KeyDecoder::decode(bool settle) {
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        const Step s = step(std::string_view(pending_).substr(pos), settle);
        if (s.used == 0) break;
        if (s.key) keys_.push_back(*s.key);
        if (s.report && keeping_reports_) reports_.push_back(pending_.substr(pos, s.used));
        pos += s.used;
    }
    pending_.erase(0, pos);
}

KeyDecoder::Step KeyDecoder::step(std::string_view p, bool settle) const {
    const auto b = static_cast<unsigned char>(p[0]);
    if (b == 0x1b) return escape(p, settle);
    if (b == key::enter) return {1, plain(key::enter)};
    if (b == 127) return {1, plain(key::backspace)};  // the Backspace key of most terminals
    if (b == 0) return {1, std::nullopt};
    if (b < 0x80) return {1, plain(b)};
    return character(p, settle);
}

std::vector<TerminalKey> terminfo_keys(const std::function<std::string(const char*)>& capability) {
    struct Capability {
        const char* name;
        std::uint8_t scan_code;
    };
    static constexpr std::array<Capability, 22> capabilities = {{
        {"kcuu1", scan::up},    {"kcud1", scan::down},    {"kcub1", scan::left},
        {"kcuf1", scan::right}, {"khome", scan::home},    {"kend", scan::end},
        {"kpp", scan::page_up}, {"knp", scan::page_down}, {"kich1", scan::insert},
        {"kdch1", scan::del},   {"kf1", scan::f1},        {"kf2", scan::f1 + 1},
        {"kf3", scan::f1 + 2},  {"kf4", scan::f1 + 3},    {"kf5", scan::f1 + 4},
        {"kf6", scan::f1 + 5},  {"kf7", scan::f1 + 6},    {"kf8", scan::f1 + 7},
        {"kf9", scan::f1 + 8},  {"kf10", scan::f1 + 9},   {"kf11", scan::f11},
        {"kf12", scan::f12},
    }};
    std::vector<TerminalKey> keys;
    for (const Capability& c : capabilities) {
        std::string sequence = capability(c.name);
        if (sequence.size() >= 2 && sequence[0] == esc) {
            keys.push_back({std::move(sequence), special(c.scan_code)});
        }
    }
    return keys;
}

// The terminal's own spelling of a key: the longest sequence that starts p.
// Nothing when none applies; a step that needs more bytes when p may still
// grow into one.
std::optional<KeyDecoder::Step> KeyDecoder::terminal_key(std::string_view p, bool settle) const {
    const TerminalKey* best = nullptr;
    bool may_grow = false;
    for (const TerminalKey& k : settings_.terminal_keys) {
        if (p.starts_with(k.sequence)) {
            if (best == nullptr || k.sequence.size() > best->sequence.size()) best = &k;
        } else if (!settle && std::string_view(k.sequence).starts_with(p)) {
            may_grow = true;
        }
    }
    if (may_grow) return Step{};
    if (best != nullptr) return Step{best->sequence.size(), best->key};
    return std::nullopt;
}

KeyDecoder::Step KeyDecoder::escape(std::string_view p, bool settle) const {
    if (p.size() == 1) return settle ? Step{1, plain(key::esc)} : Step{};
    if (const auto s = terminal_key(p, settle)) return *s;
    const auto b1 = static_cast<unsigned char>(p[1]);
    if (b1 == '[') return control_sequence(p, settle);
    if (b1 == ']' || b1 == '_' || b1 == '^') return control_string(p, settle);
    if (b1 == 'O') {
        if (p.size() == 2) return settle ? Step{2, alt_letter('O')} : Step{};
        return single_shift(p, settle);
    }
    if (b1 == 0x1b) {
        // Esc pressed twice, or Alt with a cursor or function key: the
        // latter is no PC key and is dropped whole.
        if (p.size() == 2) return settle ? Step{1, plain(key::esc)} : Step{};
        if (p[2] == '[' || p[2] == 'O') {
            const Step inner = escape(p.substr(1), settle);
            if (inner.used == 0) return {};
            // An answer of the terminal's (device attributes or a mode,
            // with their private marker; a cursor position) is no key typed
            // with Alt: it came right behind the Esc key, which stays a key.
            const bool marked = p[2] == '[' && p.size() > 3 && (p[3] == '?' || p[3] == '>');
            const bool position = p[2] == '[' && p[inner.used] == 'R';
            if (inner.report && (marked || position)) return {1, plain(key::esc)};
            return {1 + inner.used, std::nullopt};
        }
        return {1, plain(key::esc)};
    }
    if (is_letter(b1)) return {2, alt_letter(b1)};
    if (b1 < 0x80) return {2, std::nullopt};  // Alt with a digit, a sign or a control key
    // Alt with a character beyond ASCII: dropped with the whole character.
    const Step inner = character(p.substr(1), settle);
    if (inner.used == 0) return {};
    return {1 + inner.used, std::nullopt};
}

KeyDecoder::Step KeyDecoder::control_sequence(std::string_view p, bool settle) const {
    const std::size_t n = p.size();
    if (n == 2) return settle ? Step{2, std::nullopt} : Step{};
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (p[2] == '[') {
        if (n == 3) return settle ? Step{3, std::nullopt} : Step{};
        const auto f = static_cast<unsigned char>(p[3]);
        if (!is_final(f)) return {3, std::nullopt};
        if (f >= 'A' && f <= 'E')
            return {4, special(static_cast<std::uint8_t>(scan::f1 + f - 'A'))};
        return {4, std::nullopt};
    }
    // A mouse report in the oldest form: ESC [ M and three raw bytes.
    if (p[2] == 'M') {
        if (n < 6) return settle ? Step{n, std::nullopt} : Step{};
        return {6, std::nullopt};
    }
    std::size_t i = 2;
    while (i < n && is_parameter(static_cast<unsigned char>(p[i])))
        ++i;
    const std::size_t params_end = i;
    while (i < n && is_intermediate(static_cast<unsigned char>(p[i])))
        ++i;
    const bool too_long = i - 2 > longest_sequence;
    if (i == n) return settle || too_long ? Step{n, std::nullopt} : Step{};
    const auto f = static_cast<unsigned char>(p[i]);
    // A sequence broken off by a byte that cannot be in it: what came
    // before is dropped and that byte is read anew.
    if (!is_final(f)) return {i, std::nullopt};
    if (too_long) return {i + 1, std::nullopt};
    // The SGR mouse report: a click is the pointer, and no report is kept.
    if (p[2] == '<' && params_end == i)
        return {i + 1, sgr_mouse_key(p.substr(2, i - 2), static_cast<char>(f))};
    const auto key = csi_key(p.substr(2, params_end - 2), p.substr(params_end, i - params_end),
                             static_cast<char>(f));
    return {i + 1, key, !key.has_value()};
}

// A string only a terminal's report has: ESC ] (an operating-system command,
// such as the answer to another program's colour query), ESC _ or ESC ^, up
// to BEL or to Esc and a backslash. Dropped whole; Alt with ], _ or ^ is no
// PC key anyway.
KeyDecoder::Step KeyDecoder::control_string(std::string_view p, bool settle) const {
    const std::size_t n = p.size();
    for (std::size_t i = 2; i < n; ++i) {
        if (p[i] == '\a') return {i + 1, std::nullopt, true};
        if (p[i] == esc) {
            if (i + 1 == n) break;
            if (p[i + 1] == '\\') return {i + 2, std::nullopt, true};
            return {i, std::nullopt};  // broken off: the Esc is read anew
        }
        if (i - 2 == longest_string) return {i, std::nullopt};
    }
    return settle ? Step{n, std::nullopt} : Step{};
}

KeyDecoder::Step KeyDecoder::single_shift(std::string_view p, bool settle) const {
    const std::size_t n = p.size();
    std::size_t i = 2;
    while (i < n && is_parameter(static_cast<unsigned char>(p[i])))
        ++i;
    if (i == n) return settle || i - 2 > longest_sequence ? Step{n, std::nullopt} : Step{};
    const auto f = static_cast<unsigned char>(p[i]);
    if (!is_final(f)) {
        // ESC O and then something no sequence has: that was Alt+O.
        if (i == 2) return {2, alt_letter('O')};
        return {i, std::nullopt};
    }
    if (i > 2) return {i + 1, std::nullopt};  // modified keys are other PC keys
    const char final = static_cast<char>(f);
    if (const auto s = cursor_scan(final)) return {3, special(*s)};
    if (const auto s = pf_scan(final)) return {3, special(*s)};
    return {3, keypad_key(final)};
}

KeyDecoder::Step KeyDecoder::character(std::string_view p, bool settle) const {
    const auto b = static_cast<unsigned char>(p[0]);
    if (b < 0x80) return step(p, settle);
    const auto as_key = [](char32_t c) -> std::optional<Key> {
        if (const auto code = typed_character_code(c)) return plain(*code);
        return std::nullopt;
    };
    if (!settings_.utf8) return {1, as_key(settings_.high_bytes[b - 0x80])};

    std::size_t length;
    char32_t c;
    if (b < 0xc2) return {1, std::nullopt};  // a stray continuation or an overlong form
    if (b < 0xe0) {
        length = 2;
        c = b & 0x1f;
    } else if (b < 0xf0) {
        length = 3;
        c = b & 0x0f;
    } else if (b < 0xf5) {
        length = 4;
        c = b & 0x07;
    } else {
        return {1, std::nullopt};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= p.size()) return settle ? Step{k, std::nullopt} : Step{};
        const auto next = static_cast<unsigned char>(p[k]);
        if ((next & 0xc0) != 0x80) return {k, std::nullopt};
        if (k == 1) {
            // Overlong forms, surrogates and values beyond U+10FFFF.
            const bool bad = (b == 0xe0 && next < 0xa0) || (b == 0xed && next > 0x9f) ||
                             (b == 0xf0 && next < 0x90) || (b == 0xf4 && next > 0x8f);
            if (bad) return {1, std::nullopt};
        }
        c = (c << 6) | (next & 0x3f);
    }
    return {length, as_key(c)};
}
