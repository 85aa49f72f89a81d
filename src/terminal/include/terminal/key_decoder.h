// Turns the bytes a terminal sends into the key codes of a PC keyboard. A
// character key becomes its code page 437 code; a key without a character
// (arrows, function keys, Alt+letter) becomes code 0 with its PC scan code.
// Whatever a PC keyboard could not have sent (mouse reports, paste markers,
// focus reports, modified keys, characters code page 437 lacks, broken
// UTF-8) is dropped whole, never handed on as Esc followed by letters. The
// one mouse report taken is a click in the SGR encoding, which becomes the
// pointer key on the terminal's cell (terminal/mouse.h).
//
// The decoder never looks at a clock: every call passes the time in, so a
// lone Esc is told apart from the start of a sequence by how long it has
// waited, and tests can say exactly when each byte arrived. The caller must
// feed everything the terminal has sent before it lets time settle a lone Esc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/device.h"

// A key as the terminal's own terminfo entry spells it.
struct TerminalKey {
    std::string sequence;
    Key key;
};

class KeyDecoder {
  public:
    using Millis = std::uint64_t;

    struct Settings {
        // How long a lone Esc byte waits for the rest of a sequence.
        Millis esc_delay = 25;
        // How long an unfinished sequence or UTF-8 character waits for the
        // rest of it before it is dropped.
        Millis sequence_delay = 100;
        // Typed text comes as UTF-8; otherwise each byte 128-255 stands for
        // the character in `high_bytes` (0 where the locale has none).
        bool utf8 = true;
        std::array<char32_t, 128> high_bytes{};
        // The terminal's own key sequences, which win over the common forms
        // the decoder knows (on hpterm, ESC A is the Up key, not Alt+A).
        std::vector<TerminalKey> terminal_keys;
    };

    KeyDecoder() : KeyDecoder(Settings{}) {}
    explicit KeyDecoder(const Settings& settings) : settings_(settings) {}

    // Bytes read from the terminal at `now`.
    void feed(std::string_view bytes, Millis now);
    // Settles what has waited long enough: a lone Esc becomes the Esc key,
    // an unfinished sequence is dropped.
    void advance(Millis now);

    bool has_key() const { return !keys_.empty(); }
    std::size_t queued() const { return keys_.size(); }
    std::optional<Key> take();

    // The moment `advance` will settle the bytes still undecided, if any.
    std::optional<Millis> deadline() const;

    // Until `until` the terminal may still be answering the device's
    // questions, over a link slow enough to split an answer anywhere: an Esc
    // and whatever follows it wait for the rest of an answer until then,
    // instead of being settled by time. 0: no answers are awaited.
    void await_answers(Millis until) { answers_until_ = until; }

    // Reports (a string such as an OSC colour answer, or a control sequence
    // that is no key: a cursor position, device attributes, a mode) are
    // kept whole, in order, while keeping is on, for the device that asked;
    // otherwise, and once it is turned off, they are dropped as any report
    // is. Keys around them come through either way.
    void keep_reports(bool on);
    std::vector<std::string> take_reports();

  private:
    struct Step {
        std::size_t used = 0;  // 0: more bytes are needed to decide
        std::optional<Key> key;
        bool report = false;  // a whole report, no key
    };

    void decode(bool settle);
    Step step(std::string_view p, bool settle) const;
    Step escape(std::string_view p, bool settle) const;
    std::optional<Step> terminal_key(std::string_view p, bool settle) const;
    Step control_sequence(std::string_view p, bool settle) const;
    Step single_shift(std::string_view p, bool settle) const;
    Step control_string(std::string_view p, bool settle) const;
    Step character(std::string_view p, bool settle) const;

    Settings settings_;
    std::string pending_;  // bytes not decided yet, at most one short sequence
    Millis pending_since_ = 0;
    Millis answers_until_ = 0;
    std::deque<Key> keys_;
    bool keeping_reports_ = false;
    std::vector<std::string> reports_;
};

// The key sequences of the terminfo entry in use, looked up by capability
// name (kcuu1, kf1, ...; an empty answer where the entry has none). Only
// sequences that start with Esc are kept: single bytes are read as they are.
std::vector<TerminalKey> terminfo_keys(const std::function<std::string(const char*)>& capability);
