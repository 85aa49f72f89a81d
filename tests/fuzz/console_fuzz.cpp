// Fuzz target: arbitrary sequences of console operations on the screen model,
// with keys for read_line and get_key replayed by the scripted device from the
// same bytes. After every operation the model must still be whole: window
// inside the screen, cursor inside the window, colours in range, cells outside
// the window untouched, and every cell change counted in the revision a device
// relies on to skip a present.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/panel.h"
#include "pc/screen.h"
#include "pc/text.h"
#include "scripted_device.h"

namespace {

// Aborting turns a broken rule into a crash, which is how libFuzzer notices a failure and keeps
// the input that caused it.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "console fuzz: %s\n", what);
    std::abort();
}

void expect(bool holds, const char* what) {
    if (!holds) fail(what);
}

using Cells = std::array<Cell, Screen::columns * Screen::rows>;

// The whole screen, row by row: this runs after every operation.
Cells cells_of(const Screen& s) {
    Cells cells;
    for (int y = 1; y <= Screen::rows; ++y) {
        const auto row = s.row(y);
        // Rows count from 1 and the array from 0: with 80 columns, row 1 starts at index 0 and row
        // 3 at 160. The comparison after each operation uses the same layout.
        std::copy(row.begin(), row.end(), cells.begin() + (y - 1) * Screen::columns);
    }
    return cells;
}

bool same_cells(const Cells& a, const Cells& b) {
    return a == b;
}

// Both edges belong to the window, so one with left equal to right is a column wide. x and y are
// screen positions, not positions relative to the window.
bool inside(const Window& w, int x, int y) {
    return x >= w.left && x <= w.right && y >= w.top && y <= w.bottom;
}

// Only the colour numbers are checked: 16 foregrounds, 8 backgrounds. Blink is a flag of its own
// and may hold either value.
void expect_attribute(const Attribute& a, const char* what) {
    expect(a.fg <= 15 && a.bg <= 7, what);
}

void expect_whole(const Screen& s) {
    const Window& w = s.window();
    expect(w.left >= 1 && w.left <= w.right && w.right <= Screen::columns,
           "window columns outside the screen");
    expect(w.top >= 1 && w.top <= w.bottom && w.bottom <= Screen::rows,
           "window rows outside the screen");
    expect(inside(w, s.cursor_x(), s.cursor_y()), "cursor outside the window");
    expect_attribute(s.attribute(), "current attribute out of range");
    expect_attribute(s.start_attribute(), "start attribute out of range");
}

// What the program's keys look like to get_key: a key without a character
// reads as 0 and then its scan code.
struct ExpectedCodes {
    // The codes still to be read, the next one at the front. It has to stay in step with the
    // device's own queue, so whatever is keyed into one is pushed into the other.
    std::deque<std::uint8_t> codes;

    // Key{'a', 0} becomes one code, Key{0, 72} becomes 0 and then 72. Key{0, 0} becomes two zeros,
    // since the scan code follows whatever its value.
    void push(Key k) {
        codes.push_back(k.code);
        if (k.code == 0) codes.push_back(k.scan);
    }
};

// The line editor's rules, for checking what read_line returns: at most 126
// characters, Backspace takes one back, Esc all, Enter ends, keys without a
// character and control codes do nothing. Nothing when no Enter comes.
std::optional<Text> edited_line(ExpectedCodes& expected) {
    // Codes are taken off `expected` up to and including the Enter; those behind it stay for later
    // reads. Without an Enter the queue ends up empty.
    std::string entry;
    while (!expected.codes.empty()) {
        const std::uint8_t c = expected.codes.front();
        expected.codes.pop_front();
        if (c == 0) {
            // A 0 takes the code behind it along. It can be the last one: after get_key has read
            // the first zero of Key{0, 0}, the second stands alone, hence the check.
            if (!expected.codes.empty()) expected.codes.pop_front();
        } else if (c == 13) {
            return Text(entry);
        } else if (c == 8) {
            if (!entry.empty()) entry.pop_back();
        } else if (c == 27) {
            // Esc empties the entry but does not end it; the codes that follow start a new one.
            entry.clear();
        } else if (c >= 32 && entry.size() < Console::line_limit) {
            entry += static_cast<char>(c);
        }
    }
    return std::nullopt;
}

int coordinate(FuzzedDataProvider& in) {
    // Mostly values near the screen's edges, sometimes anything at all.
    if (in.ConsumeBool()) return in.ConsumeIntegral<int>();
    // The range goes past both ends of the 1-80 columns and the 1-25 rows, so valid and just
    // invalid values both turn up often.
    return in.ConsumeIntegralInRange(-2, 83);
}

// The editing keys get a case each because a random byte would seldom hit them. The default takes
// half of the draws and may also yield code 0, which then counts as a key without a character.
Key fuzzed_key(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return Key{0, in.ConsumeIntegral<std::uint8_t>()};
        case 1:
            return Key{13, 0};
        case 2:
            return Key{8, 0};
        case 3:
            return Key{27, 0};
        default:
            return Key{in.ConsumeIntegral<std::uint8_t>(), 0};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ScriptedDevice dev;
    Console con(dev, dev.random);
    con.init_console();
    ExpectedCodes expected;
    // A total for the whole run, as it is compared with the device's own running count.
    std::size_t bells = 0;

    // Gives each key to the device and to the expected codes alike, which is what lets the reads
    // below be checked.
    const auto push_keys = [&](int count, bool with_enter) {
        for (int i = 0; i < count; ++i) {
            const Key k = fuzzed_key(in);
            dev.key(k);
            expected.push(k);
        }
        if (with_enter) {
            dev.key(Key{13, 0});
            expected.push(Key{13, 0});
        }
    };

    try {
        while (in.remaining_bytes() > 0) {
            const Screen& s = con.screen();
            // `s` follows the console's live screen, so the window, cells and revision from before
            // the operation have to be copied here.
            const Window before_window = s.window();
            const Cells before = cells_of(s);
            const std::uint64_t before_revision = s.revision();
            // Cells this operation may change: inside the window it starts
            // with and the one it leaves.
            bool whole_screen = false;

            switch (in.ConsumeIntegralInRange(0, 15)) {
                case 0: {
                    const int x1 = coordinate(in), y1 = coordinate(in);
                    const int x2 = coordinate(in), y2 = coordinate(in);
                    con.set_window(x1, y1, x2, y2);
                    // A window of a single cell is valid. Reversed corners are not: they must
                    // leave the old window in place instead of being swapped.
                    const bool valid =
                        x1 >= 1 && x1 <= x2 && x2 <= 80 && y1 >= 1 && y1 <= y2 && y2 <= 25;
                    if (valid) {
                        expect(s.window() == Window{x1, y1, x2, y2}, "valid window not set");
                        expect(s.cursor_x() == x1 && s.cursor_y() == y1,
                               "cursor not at the new window's top-left");
                    } else {
                        expect(s.window() == before_window, "invalid window not ignored");
                    }
                    break;
                }
                case 1: {
                    // Kept because an ignored move must leave the cursor exactly here, and `s`
                    // would already show the new position.
                    const int cx = s.cursor_x(), cy = s.cursor_y();
                    const int x = coordinate(in), y = coordinate(in);
                    con.move_cursor(x, y);
                    const bool valid = x >= 1 && x <= before_window.width() && y >= 1 &&
                                       y <= before_window.height();
                    if (valid) {
                        // Moves are relative to the window and count from 1: in a window whose
                        // left is 10, x = 3 puts the cursor in column 12.
                        expect(s.cursor_x() == before_window.left + x - 1 &&
                                   s.cursor_y() == before_window.top + y - 1,
                               "cursor not where it was moved");
                    } else {
                        expect(s.cursor_x() == cx && s.cursor_y() == cy,
                               "move outside the window not ignored");
                    }
                    break;
                }
                case 2: {
                    const std::string text = in.ConsumeRandomLengthString(400);
                    // Counted before the write, so the total already includes this text when the
                    // device's count is compared.
                    for (char c : text)
                        bells += c == '\a';
                    con.write_text(text);
                    expect(dev.bells() == bells, "a bell was not rung or rung twice");
                    break;
                }
                case 3:
                    con.write_line();
                    break;
                case 4:
                    con.clear_window();
                    for (int y = s.window().top; y <= s.window().bottom; ++y)
                        for (int x = s.window().left; x <= s.window().right; ++x)
                            expect(s.cell(x, y) == Cell{' ', s.attribute()},
                                   "cleared cell not blank in the current attribute");
                    expect(s.cursor_x() == s.window().left && s.cursor_y() == s.window().top,
                           "cursor not at the top-left after clearing");
                    break;
                case 5: {
                    const unsigned c = in.ConsumeIntegral<unsigned>();
                    con.set_text_colour(c);
                    // Colours from 16 up mean blinking: 20 gives foreground 4 with blink, while 4
                    // gives the same colour and turns blink off.
                    expect(s.attribute().fg == c % 16 && s.attribute().blink == (c >= 16),
                           "text colour not as asked");
                    break;
                }
                case 6: {
                    const unsigned c = in.ConsumeIntegral<unsigned>();
                    con.set_background(c);
                    // Only the remainder counts: 13 gives background 5.
                    expect(s.attribute().bg == c % 8, "background not as asked");
                    break;
                }
                case 7: {
                    // Up to 300 keys, so that an entry can run into the limit. Keys left over from
                    // earlier operations come first and may already hold an Enter.
                    push_keys(in.ConsumeIntegralInRange(0, 300), in.ConsumeBool());
                    // Working out the line uses up codes, so it is done on a copy; `expected`
                    // moves on only once read_line has returned the same line.
                    ExpectedCodes rest = expected;
                    const std::optional<Text> want = edited_line(rest);
                    const Text got = con.read_line();
                    // Without an Enter the script runs out inside read_line.
                    expect(want.has_value(), "read_line returned without an Enter");
                    expect(got.size() <= Console::line_limit, "entry longer than the limit");
                    expect(got.view() == want->view(), "entry not as edited");
                    expected = rest;
                    break;
                }
                case 8: {
                    push_keys(in.ConsumeIntegralInRange(0, 2), false);
                    if (expected.codes.empty()) break;  // nothing would ever come
                    // One code a call: a key without a character needs two. If read_line comes
                    // between them, the scan code left behind is taken as an ordinary code, 72 as
                    // the letter H.
                    const std::uint8_t got = con.get_key();
                    expect(got == expected.codes.front(), "get_key out of order");
                    expected.codes.pop_front();
                    break;
                }
                case 9:
                    if (expected.codes.empty()) break;  // the script would end the run
                    // Asking must not take the key, so the expected codes stay as they are.
                    expect(con.key_waiting(), "a scripted key not waiting");
                    break;
                case 10:
                    con.pause_ms(in.ConsumeIntegralInRange(0u, 100'000u));
                    break;
                case 11:
                    con.restore_mode(in.ConsumeBool() ? ConsoleMode::mono : ConsoleMode::colour);
                    // Lifts the rule below that cells outside the window stay untouched, for this
                    // operation only.
                    whole_screen = true;
                    expect(s.window() == Window{}, "restore_mode left a smaller window");
                    expect(s.attribute() == s.start_attribute(),
                           "restore_mode left another attribute");
                    break;
                case 12:
                    con.init_console();
                    expect(!s.attribute().blink, "init_console kept blink");
                    break;
                case 13: {
                    const unsigned n = in.ConsumeIntegral<unsigned>();
                    const unsigned r = con.random_below(n);
                    // A limit of 0 has no number below it, so 0 is the agreed answer; a limit of 1
                    // also leaves only 0.
                    expect(n == 0 ? r == 0 : r < n, "random number out of range");
                    break;
                }
                case 14: {
                    // The program's own panels: coordinates near the screen.
                    const int x = in.ConsumeIntegralInRange(-5, 85);
                    // Sizes may be zero or negative and panels may reach over the edges; only the
                    // general checks after the switch judge the result.
                    const int y = in.ConsumeIntegralInRange(-5, 30);
                    const int height = in.ConsumeIntegralInRange(-5, 30);
                    const int steps = in.ConsumeIntegralInRange(-5, 90);
                    grow_panel(con, x, y, height, steps, in.ConsumeIntegral<unsigned>(),
                               in.ConsumeIntegral<std::uint16_t>());
                    break;
                }
                case 15: {
                    // Up to 601 characters are offered in three ways, by construction, by
                    // appending a string and by appending one character, and the length must stay
                    // within the limit throughout.
                    Text t(in.ConsumeRandomLengthString(300));
                    t += in.ConsumeRandomLengthString(300);
                    t += static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
                    expect(t.size() <= Text::max_length, "text longer than 255");
                    break;
                }
            }

            // Each case leaves the switch by break, so these checks also follow operations that
            // did nothing. Only running out of keys skips them, by throwing.
            expect_whole(s);
            const Cells after = cells_of(s);
            if (same_cells(after, before)) continue;
            // The rule goes one way: changed cells need a new revision, but a new revision without
            // changed cells is allowed.
            expect(s.revision() != before_revision, "a change not counted");
            for (int y = 1; y <= Screen::rows; ++y) {
                for (int x = 1; x <= Screen::columns; ++x) {
                    const std::size_t i = (y - 1) * Screen::columns + (x - 1);
                    if (after[i] == before[i]) continue;
                    expect_attribute(after[i].attr, "cell attribute out of range");
                    // Both windows count because an operation may draw in the old one and leave
                    // another set, or set a new one and draw there.
                    if (!whole_screen && !inside(before_window, x, y) && !inside(s.window(), x, y))
                        fail("a cell outside the window changed");
                }
            }
        }
    } catch (const ProgramExit& e) {
        // Running out of keys is a normal end of a run, for instance in read_line without an
        // Enter. Any other exit status is a failure.
        expect(e.status == ScriptedDevice::script_ended, "unexpected exit status");
    }
    return 0;
}
