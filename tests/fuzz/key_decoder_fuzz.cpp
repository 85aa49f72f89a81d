// Fuzz target: the key decoder over whatever a terminal might send, in reads
// of any size at any moments, with or without key sequences of the
// terminal's own. Every key that comes out must be a PC key or a click, a
// wait for the rest of a sequence must end by its deadline (the device sleeps
// until then, so a deadline that settles nothing would spin it), how the
// bytes happened to be split into reads must not change the keys, and while
// the terminal's answers are awaited neither must the pauses between reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "key decoder fuzz: %s\n", what);
    std::abort();
}

void expect(bool holds, const char* what) {
    if (!holds) fail(what);
}

// The scan codes of the keys without a character: F1-F12, the cursor and
// editing keys, and Alt with a letter.
bool pc_scan_code(std::uint8_t s) {
    constexpr std::array<std::uint8_t, 13> editing = {71, 72, 73, 75,  77,  79, 80,
                                                      81, 82, 83, 133, 134, 0};
    if (s >= 59 && s <= 68) return true;
    if (s != 0 && std::find(editing.begin(), editing.end(), s) != editing.end()) return true;
    return (s >= 16 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50);
}

// A mouse click is the pointer on a cell; no key of the keyboard has one.
void expect_pc_key(const Key& k) {
    if (k.code == 0 && k.scan == 255) {
        expect(k.column >= 1 && k.row >= 1, "a click without a cell");
        return;
    }
    expect(k.column == 0 && k.row == 0, "a key with a cell");
    if (k.code != 0) {
        expect(k.scan == 0, "a character key with a scan code");
    } else {
        expect(pc_scan_code(k.scan), "a key without a character that no PC has");
    }
}

std::vector<Key> drain(KeyDecoder& d) {
    std::vector<Key> keys;
    while (const auto k = d.take())
        keys.push_back(*k);
    return keys;
}

// A parameter string longer than the decoder keeps is cut where a read
// happens to end, so the tail of such junk may come out differently.
bool has_overlong_parameters(const std::string& bytes) {
    int run = 0;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        run = (c >= 0x20 && c <= 0x3f) ? run + 1 : 0;
        if (run >= 60) return true;
    }
    return false;
}

constexpr KeyDecoder::Millis long_after = 1'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    KeyDecoder::Settings settings;
    settings.utf8 = in.ConsumeBool();
    if (!settings.utf8) {
        // A Latin-1 locale: every high byte is the character of that number.
        for (int b = 0; b < 128; ++b)
            settings.high_bytes[b] = static_cast<char32_t>(0x80 + b);
    }
    // The terminal's own spellings of keys, from its terminfo entry: none,
    // or up to four sequences of any bytes after an Esc.
    const int own_keys = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < own_keys; ++i) {
        constexpr std::array<std::uint8_t, 4> scans = {72, 80, 59, 134};
        settings.terminal_keys.push_back(
            {"\x1b" + in.ConsumeRandomLengthString(6), Key{0, scans[i]}});
    }
    settings.esc_delay = in.ConsumeIntegralInRange<KeyDecoder::Millis>(0, 200);
    settings.sequence_delay =
        std::max(settings.esc_delay, in.ConsumeIntegralInRange<KeyDecoder::Millis>(0, 500));
    const KeyDecoder::Millis longest_wait = settings.sequence_delay;

    KeyDecoder timed(settings);
    std::vector<std::string> reads;
    // Each read and each settling, at its moment (an empty string settles).
    std::vector<std::pair<KeyDecoder::Millis, std::string>> events;
    KeyDecoder::Millis now = 0;
    KeyDecoder::Millis last_read = 0;

    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
            case 1: {
                now += in.ConsumeIntegralInRange<KeyDecoder::Millis>(0, 300);
                std::string bytes = in.ConsumeRandomLengthString(512);
                if (bytes.empty()) break;
                timed.feed(bytes, now);
                last_read = now;
                events.emplace_back(now, bytes);
                reads.push_back(std::move(bytes));
                break;
            }
            case 2: {
                now += in.ConsumeIntegralInRange<KeyDecoder::Millis>(0, 300);
                const auto due = timed.deadline();
                timed.advance(now);
                events.emplace_back(now, std::string());
                if (due && now >= *due) {
                    expect(!timed.deadline().has_value(), "a deadline that settles nothing");
                }
                break;
            }
            case 3:
                for (const Key& k : drain(timed))
                    expect_pc_key(k);
                break;
        }
        if (const auto due = timed.deadline()) {
            expect(*due <= last_read + longest_wait, "undecided bytes wait too long");
        }
    }
    timed.advance(now + long_after);
    expect(!timed.deadline().has_value(), "bytes left undecided for ever");
    for (const Key& k : drain(timed))
        expect_pc_key(k);

    // The same bytes arriving all at once, or in the same reads with no time
    // between them, are the same keys.
    std::string all;
    for (const std::string& r : reads)
        all += r;
    if (has_overlong_parameters(all)) return 0;
    KeyDecoder at_once(settings);
    at_once.feed(all, 0);
    at_once.advance(long_after);
    KeyDecoder in_reads(settings);
    for (const std::string& r : reads)
        in_reads.feed(r, 0);
    in_reads.advance(long_after);
    const std::vector<Key> keys = drain(at_once);
    expect(keys == drain(in_reads), "keys depend on how the bytes were split into reads");

    // While the terminal's answers are awaited, no pause between reads
    // settles anything that starts with an Esc: text without characters
    // beyond ASCII (which answers never have) comes out as if all at once.
    if (std::any_of(all.begin(), all.end(), [](char c) { return c & 0x80; })) return 0;
    KeyDecoder awaiting(settings);
    awaiting.await_answers(now + 1);
    for (const auto& [at, bytes] : events) {
        if (bytes.empty()) {
            awaiting.advance(at);
        } else {
            awaiting.feed(bytes, at);
        }
    }
    awaiting.await_answers(0);
    awaiting.advance(long_after);
    expect(drain(awaiting) == keys, "a pause settled bytes while answers were awaited");
    return 0;
}
