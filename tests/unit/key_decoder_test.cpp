// The key decoder: the bytes real terminals send for each key, and what must
// never come out of them. Time is passed in, so the Esc decision is checked
// without waiting.
#include "terminal/key_decoder.h"

#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A key that has a character carries it in code and leaves scan at 0, so code('a') is {97, 0}.
// Control keys take the same form, as in code(13) for Enter.
constexpr Key code(std::uint8_t c) {
    return Key{c, 0};
}
// A key without a character has code 0 and is told apart by its scan code alone, so Up is {0, 72}.
// Code 19 and scan 19 are therefore different keys: Ctrl+S and Alt+R.
constexpr Key scan(std::uint8_t s) {
    return Key{0, s};
}
// Column and row are single bytes counted from 1 at the top left, so 255 is the largest cell a
// click can name.
constexpr Key click(std::uint8_t column, std::uint8_t row) {
    return Key{0, 255, column, row};  // the pointer's scan code
}

// Takes keys until the decoder has none ready, so a second call returns only what was decided in
// between. Bytes still undecided stay in the decoder; a test that expects them as keys has to
// advance the clock first.
std::vector<Key> drain(KeyDecoder& d) {
    std::vector<Key> keys;
    while (const auto k = d.take())
        keys.push_back(*k);
    return keys;
}

// All bytes at once at time 0, then long enough for anything to settle.
std::vector<Key> decode(std::string_view bytes) {
    // A fresh decoder for each call keeps an unfinished tail in one case from joining the bytes of
    // the next.
    KeyDecoder d;
    d.feed(bytes, 0);
    // Ten seconds is far beyond the delays in use (an Esc settles after 25 ms), so a lone Esc
    // becomes a key and an unfinished sequence is dropped before the keys are collected.
    d.advance(10'000);
    return drain(d);
}

struct Case {
    const char* name;
    // A std::string can hold a NUL, but one built from a plain literal stops at the first NUL. A
    // case with a NUL inside must give the length too, as std::string("\0x", 2) does.
    std::string bytes;
    std::vector<Key> keys;
};

// Runs each case through decode() and compares field by field, so a failure names the case, the
// key's index and the field that differs.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Key> got = decode(c.bytes);
        // The sizes must agree before the loop indexes both vectors. A mismatch returns from
        // check() at once, so the remaining cases of that table are not run.
        ASSERT_EQ(got.size(), c.keys.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.keys[i].code) << "key " << i;
            EXPECT_EQ(got[i].scan, c.keys[i].scan) << "key " << i;
            EXPECT_EQ(got[i].column, c.keys[i].column) << "key " << i;
            EXPECT_EQ(got[i].row, c.keys[i].row) << "key " << i;
        }
    }
}

// Enter and Ctrl+J stay distinct as 13 and 10, while the two bytes terminals send for Backspace,
// 0x7f and 0x08, both become 8. Ctrl+C, Ctrl+S, Ctrl+Q and Ctrl+Z must arrive as keys with their
// own codes.
TEST(KeyDecoder, CharacterAndControlKeys) {
    check({
        {"letter", "a", {code('a')}},
        {"typed word in order",
         "Ana 7!",
         {code('A'), code('n'), code('a'), code(' '), code('7'), code('!')}},
        {"Enter is 13", "\r", {code(13)}},
        {"Ctrl+J stays 10", "\n", {code(10)}},
        {"Tab", "\t", {code(9)}},
        {"Backspace as DEL", "\x7f", {code(8)}},
        {"Backspace as Ctrl+H", "\b", {code(8)}},
        {"Ctrl+C is an ordinary key", "\x03", {code(3)}},
        {"Ctrl+S", "\x13", {code(19)}},
        {"Ctrl+Q", "\x11", {code(17)}},
        {"Ctrl+Z", "\x1a", {code(26)}},
        {"Ctrl+A", "\x01", {code(1)}},
        {"NUL dropped", std::string("\0x", 2), {code('x')}},
        {"at sign", "@", {code(64)}},
    });
}

// The number after the semicolon is one plus the modifier bits: 2 is Shift, 3 is Alt, 5 is Ctrl.
// Shift is ignored on these keys, so 1;2A is plain Up, whereas an Alt or Ctrl combination yields
// no key at all instead of passing for the unmodified one.
TEST(KeyDecoder, CursorAndEditingKeysInEveryForm) {
    check({
        {"Up CSI", "\x1b[A", {scan(72)}},
        {"Down CSI", "\x1b[B", {scan(80)}},
        {"Right CSI", "\x1b[C", {scan(77)}},
        {"Left CSI", "\x1b[D", {scan(75)}},
        {"Up SS3", "\x1bOA", {scan(72)}},
        {"Down SS3", "\x1bOB", {scan(80)}},
        {"Right SS3", "\x1bOC", {scan(77)}},
        {"Left SS3", "\x1bOD", {scan(75)}},
        {"Home CSI H", "\x1b[H", {scan(71)}},
        {"Home SS3 H", "\x1bOH", {scan(71)}},
        {"Home 1~", "\x1b[1~", {scan(71)}},
        {"Home 7~ (rxvt)", "\x1b[7~", {scan(71)}},
        {"End CSI F", "\x1b[F", {scan(79)}},
        {"End SS3 F", "\x1bOF", {scan(79)}},
        {"End 4~", "\x1b[4~", {scan(79)}},
        {"End 8~ (rxvt)", "\x1b[8~", {scan(79)}},
        {"PgUp", "\x1b[5~", {scan(73)}},
        {"PgDn", "\x1b[6~", {scan(81)}},
        {"Ins", "\x1b[2~", {scan(82)}},
        {"Del", "\x1b[3~", {scan(83)}},
        {"Shift+Up is Up", "\x1b[1;2A", {scan(72)}},
        {"Shift+Del is Del", "\x1b[3;2~", {scan(83)}},
        {"Ctrl+Up dropped", "\x1b[1;5A", {}},
        {"Alt+Down dropped", "\x1b[1;3B", {}},
        {"Ctrl+Del dropped", "\x1b[3;5~", {}},
        {"keys in a row", "\x1b[B\x1b[B\x1b[B\r", {scan(80), scan(80), scan(80), code(13)}},
    });
}

// The numbers before the tilde have gaps, so they can't be turned into scan codes by one
// subtraction: 15 is F5 (63), but 17 is F6 (64), and 21 is F10 (68), but 23 is F11 (133). Unlike
// the cursor keys, a function key with Shift is dropped.
TEST(KeyDecoder, FunctionKeysInEveryForm) {
    check({
        {"F1 SS3", "\x1bOP", {scan(59)}},
        {"F2 SS3", "\x1bOQ", {scan(60)}},
        {"F3 SS3", "\x1bOR", {scan(61)}},
        {"F4 SS3", "\x1bOS", {scan(62)}},
        {"F1 11~", "\x1b[11~", {scan(59)}},
        {"F4 14~", "\x1b[14~", {scan(62)}},
        {"F1 Linux", "\x1b[[A", {scan(59)}},
        {"F5 Linux", "\x1b[[E", {scan(63)}},
        {"F5", "\x1b[15~", {scan(63)}},
        {"F6", "\x1b[17~", {scan(64)}},
        {"F7", "\x1b[18~", {scan(65)}},
        {"F8", "\x1b[19~", {scan(66)}},
        {"F9", "\x1b[20~", {scan(67)}},
        {"F10", "\x1b[21~", {scan(68)}},
        {"F11", "\x1b[23~", {scan(133)}},
        {"F12", "\x1b[24~", {scan(134)}},
        {"Shift+F5 dropped", "\x1b[15;2~", {}},
        {"Shift+F1 dropped", "\x1b[1;2P", {}},
        {"modified SS3 F1 dropped", "\x1bO2P", {}},
    });
}

// An Alt letter gives the scan code of the key's place on the keyboard, the same for both cases.
// ESC O also opens the SS3 keys, so it becomes Alt+O only once time has run out. Some literals are
// split after \x1b because a hex escape swallows each hex digit that follows: "\x1ba" would be
// read as one oversized escape.
TEST(KeyDecoder, AltLettersAndEsc) {
    check({
        {"Alt+r", "\x1br", {scan(19)}},
        {"Alt+Shift+R", "\x1bR", {scan(19)}},
        {"Alt+q", "\x1bq", {scan(16)}},
        {"Alt+a",
         "\x1b"
         "a",
         {scan(30)}},
        {"Alt+m", "\x1bm", {scan(50)}},
        {"Alt+z", "\x1bz", {scan(44)}},
        {"Alt+O settles as Alt+O", "\x1bO", {scan(24)}},
        {"lone Esc", "\x1b", {code(27)}},
        {"Esc twice", "\x1b\x1b", {code(27), code(27)}},
        {"Esc then Alt+x", "\x1b\x1bx", {code(27), scan(45)}},
        {"Alt+digit dropped",
         "\x1b"
         "1",
         {}},
        {"Alt+Enter dropped", "\x1b\r", {}},
        {"Alt+Backspace dropped", "\x1b\x7f", {}},
        {"Alt+Up dropped whole", "\x1b\x1b[A", {}},
        {"Alt+e-acute dropped whole", "\x1b\xc3\xa9x", {code('x')}},
    });
}

// Dropping whole means the byte after a report is still typed, which the trailing x proves. An X10
// report has three raw bytes after ESC [ M, here a blank and two exclamation marks. A text report
// gives up after 1024 bytes: of 1030 letters the last six come out as keys, and the BEL that would
// have ended it becomes code 7.
TEST(KeyDecoder, ReportsAndUnknownSequencesAreDroppedWhole) {
    check({
        {"X10 mouse report", "\x1b[M !!x", {code('x')}},
        {"X10 mouse report with high bytes", "\x1b[M\xe0\xff\xf0x", {code('x')}},
        {"SGR mouse press", "\x1b[<0;12;5Mx", {code('x')}},
        {"urxvt mouse", "\x1b[32;12;5Mx", {code('x')}},
        {"bracketed paste keeps its text",
         "\x1b[200~hi\r\x1b[201~",
         {code('h'), code('i'), code(13)}},
        {"focus in", "\x1b[I", {}},
        {"focus out", "\x1b[O", {}},
        {"Shift+Tab", "\x1b[Z", {}},
        {"unknown tilde key", "\x1b[99~", {}},
        {"device attributes report", "\x1b[?64;1;2c", {}},
        {"cursor position report", "\x1b[12;40R", {}},
        {"colour report ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {code('x')}},
        {"colour report ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\ax", {code('x')}},
        {"application message", "\x1b_Gi=1;OK\x1b\\x", {code('x')}},
        {"report broken off by a key", "\x1b]11;rgb\x1b[Ax", {scan(72), code('x')}},
        {"report text beyond 1024 bytes is typed",
         "\x1b]" + std::string(1030, 'a') + "\a",
         {code('a'), code('a'), code('a'), code('a'), code('a'), code('a'), code(7)}},
        {"sequence with intermediate", "\x1b[1 q", {}},
        {"Alt+[ alone", "\x1b[", {}},
        {"unfinished sequence", "\x1b[1;", {}},
        {"broken off by a control", "\x1b[1\rx", {code(13), code('x')}},
        {"overlong junk sequence", "\x1b[" + std::string(100, '1') + "~x", {code('x')}},
        {"key after a sequence", "\x1b[Ax", {scan(72), code('x')}},
    });
}

// The device asks the terminal about itself at start; an answer that comes
// after the device stopped waiting for it is no key.
TEST(KeyDecoder, LateAnswersToTheDevicesQueriesAreNoKeys) {
    // ESC ESC [ A is Alt+Up and vanishes, but when the second ESC opens a report, the first must
    // survive as the Esc key. ESC [ 1 ; 2 R could be read as Shift+F3 or as a cursor position;
    // either way no key may come out.
    check({
        {"background colour, BEL", "\x1b]11;rgb:1e1e/1e1e/1e1e\ax", {code('x')}},
        {"background colour, ST", "\x1b]11;rgb:ffff/ffff/dddd\x1b\\x", {code('x')}},
        {"palette colour", "\x1b]4;7;rgb:e5e5/e5e5/e5e5\x1b\\x", {code('x')}},
        {"cursor position at the top left", "\x1b[1;1Rx", {code('x')}},
        {"cursor position that looks like Shift+F3", "\x1b[1;2Rx", {code('x')}},
        {"cursor position that looks like F3 with a row", "\x1b[2;3R", {}},
        {"device attributes, xterm", "\x1b[?64;1;2;6;9;15;18;21;22c", {}},
        {"device attributes, Linux console", "\x1b[?6cx", {code('x')}},
        {"mode report, private", "\x1b[?1036;1$yx", {code('x')}},
        {"mode report, not recognised", "\x1b[?1036;0$y", {}},
        {"mode report, ANSI", "\x1b[4;2$y", {}},
        {"Esc, and a late answer right behind it",
         "\x1b\x1b[?62;22c\x1b\x1b[?1036;2$y",
         {code(27), code(27)}},
        {"Esc, and a cursor position right behind it", "\x1b\x1b[12;3R", {code(27)}},
        {"Esc, and a colour right behind it", "\x1b\x1b]11;rgb:0/0/0\a", {code(27)}},
        {"all answers at once between keys",
         "a\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?1036;2$y\x1b[3;1R\x1b[3;3R\x1b[?62;22cb",
         {code('a'), code('b')}},
    });
}

TEST(KeyDecoder, ReportsAreKeptWholeWhileAskedFor) {
    const std::string answers[] = {"\x1b]11;rgb:0000/0000/0000\a", "\x1b[?1036;2$y", "\x1b[1;3R",
                                   "\x1b[?62;22c"};
    KeyDecoder d;
    // While this is on, complete reports are collected for take_reports() instead of being thrown
    // away; typed keys around them still go to take().
    d.keep_reports(true);
    // In two reads, the second answer broken between them.
    const std::string all = "q" + answers[0] + answers[1] + answers[2] + "w" + answers[3];
    // The cut falls inside the cursor report: q, the 24 bytes of the colour answer and the 11 of
    // the mode answer make 36, so this read ends with ESC [ 1 ; and the next begins with 3R.
    d.feed(all.substr(0, 40), 0);
    d.feed(all.substr(40), 1);
    d.advance(10'000);
    // Reports come back in order of arrival with their bytes intact, introducer and terminator
    // included. Taking them also empties the store, on which the last check of this test relies.
    EXPECT_EQ(d.take_reports(), std::vector<std::string>(std::begin(answers), std::end(answers)));
    const std::vector<Key> keys = drain(d);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].code, 'q');
    EXPECT_EQ(keys[1].code, 'w');
    // Once the device has what it asked for, later reports are dropped.
    d.keep_reports(false);
    d.feed(answers[2], 20'000);
    EXPECT_TRUE(d.take_reports().empty());
}

// A click in the SGR encoding is the pointer on the terminal's cell; every
// other mouse report, and every broken one, is dropped whole.
TEST(KeyDecoder, SgrMouseReports) {
    // The first number is the button plus bits: 4 Shift, 8 Meta, 16 Ctrl, 32 movement, 64 wheel.
    // So 28 is the first button with all three modifiers and still a click, while 32 is a drag. A
    // final m is a release, and the click is made there; M is a press and gives nothing. Column
    // 256 is refused, as it would wrap to 0 in a byte.
    check({
        {"release of the first button", "\x1b[<0;12;5mx", {click(12, 5), code('x')}},
        {"at the top left", "\x1b[<0;1;1m", {click(1, 1)}},
        {"with Shift, Meta, Ctrl",
         "\x1b[<4;2;3m\x1b[<8;2;3m\x1b[<28;2;3m",
         {click(2, 3), click(2, 3), click(2, 3)}},
        {"largest cell", "\x1b[<0;255;255m", {click(255, 255)}},
        {"press then release is one click, where it is let go",
         "\x1b[<0;7;9M\x1b[<0;8;9m",
         {click(8, 9)}},
        {"middle and right buttons", "\x1b[<1;7;9m\x1b[<2;7;9mx", {code('x')}},
        {"wheel", "\x1b[<64;7;9M\x1b[<65;7;9Mx", {code('x')}},
        {"drag", "\x1b[<32;7;9Mx", {code('x')}},
        {"beyond column 255", "\x1b[<0;256;5mx", {code('x')}},
        {"beyond row 255", "\x1b[<0;5;1000mx", {code('x')}},
        {"cell 0", "\x1b[<0;0;5m\x1b[<0;5;0mx", {code('x')}},
        {"two numbers", "\x1b[<0;12mx", {code('x')}},
        {"four numbers", "\x1b[<0;12;5;1mx", {code('x')}},
        {"an empty number", "\x1b[<0;;5m\x1b[<;1;5m\x1b[<0;1;mx", {code('x')}},
        {"six digits", "\x1b[<0;000012;5mx", {code('x')}},
        {"a colon", "\x1b[<0:1;12;5mx", {code('x')}},
        {"a second <", "\x1b[<<0;12;5mx", {code('x')}},
        {"another final byte", "\x1b[<0;12;5Hx", {code('x')}},
        {"with an intermediate", "\x1b[<0;12;5 mx", {code('x')}},
        {"unfinished", "\x1b[<0;12;5", {}},
        {"broken off by a key", "\x1b[<0;12\x1b[A", {scan(72)}},
    });
}

TEST(KeyDecoder, SgrClickAcrossReadsAndBesideKeptReports) {
    KeyDecoder d;
    d.keep_reports(true);
    // The three reads cut both numbers in half: 4 and 0 make column 40, 1 and 2 make row 12.
    // Digits must be joined across reads, not evaluated per read.
    d.feed("\x1b[<0;4", 0);
    d.feed("0;1", 10);
    d.feed("2m\x1b[?62;22c", 20);
    d.advance(10'000);
    EXPECT_EQ(drain(d), std::vector<Key>{click(40, 12)});
    // A click is never a report kept for the device.
    EXPECT_EQ(d.take_reports(), std::vector<std::string>{"\x1b[?62;22c"});

    // One that stops part way is dropped once its time is up.
    d.feed("\x1b[<0;40;1", 20'000);
    d.advance(20'000 + 1'000);
    d.feed("2Mx", 22'000);
    // Once the opening has been dropped, the decoder keeps no memory of it, so the late rest is
    // ordinary typing.
    EXPECT_EQ(drain(d), (std::vector<Key>{code('2'), code('M'), code('x')}));
}

// Over a slow link the device's answers may come a second late and split
// anywhere. While they are awaited no part of one is typed, and an Esc
// beside one stays the Esc key.
TEST(KeyDecoder, AnswersSplitAnywhereWhileAwaitedAreNoKeys) {
    const std::string answers[] = {"\x1b]11;rgb:ffff/ffff/dddd\x1b\\", "\x1b]4;15;rgb:ff/ff/ff\a",
                                   "\x1b[?1036;3$y", "\x1b[12;3R", "\x1b[?62;22c"};
    // Covers each answer with and without an Esc in front, cut at each inner position, so that
    // both reads hold at least one byte. The q and w show that neighbouring keys are neither
    // swallowed nor reordered.
    for (const std::string& answer : answers) {
        for (const bool esc_before : {false, true}) {
            const std::string bytes = "q" + std::string(esc_before ? "\x1b" : "") + answer + "w";
            for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
                SCOPED_TRACE(testing::PrintToString(bytes) + " cut at " + std::to_string(cut));
                KeyDecoder d;
                // The argument is a point in time on the same clock as feed() and advance(), not a
                // duration. It lies beyond the second read at 1000, so the wait still holds when
                // the rest of the answer arrives.
                d.await_answers(2000);
                d.feed(bytes.substr(0, cut), 0);
                // The device sleeps until the deadline, or until more comes.
                d.advance(std::min<KeyDecoder::Millis>(d.deadline().value_or(1000), 1000));
                // A gap of 1000 ms is far longer than the usual delays; without the wait, a cut
                // right after ESC would turn into an Esc key followed by typed text.
                d.feed(bytes.substr(cut), 1000);
                d.advance(1100);
                // Zero ends the wait, and the long advance after it settles whatever is left. Any
                // leftover piece of an answer would then show up as an extra key.
                d.await_answers(0);
                d.advance(10'000);
                std::vector<Key> expected = {code('q'), code('w')};
                // The Esc belongs between q and w, where it was sent, even when the cut falls
                // between it and the answer's own ESC.
                if (esc_before) expected.insert(expected.begin() + 1, code(27));
                EXPECT_EQ(drain(d), expected);
            }
        }
    }
}

TEST(KeyDecoder, EscWaitsForAnAnswerOnlyWhileOneIsAwaited) {
    KeyDecoder d;
    d.await_answers(2000);
    d.feed("\x1b", 100);
    // Without the wait this would be 125, the time of the Esc plus 25 ms.
    EXPECT_EQ(d.deadline(), std::optional<KeyDecoder::Millis>(2000));
    d.advance(1999);
    EXPECT_FALSE(d.has_key());
    d.advance(2000);
    EXPECT_EQ(drain(d), std::vector<Key>{code(27)});
    // Once the answers are in, an Esc is decided by its own delay again.
    d.feed("\x1b", 3000);
    // Ending the wait moves the deadline of an Esc that is already pending: it was fed at 3000, so
    // it is due at 3025.
    d.await_answers(0);
    EXPECT_EQ(d.deadline(), std::optional<KeyDecoder::Millis>(3025));
    // Typed keys never wait.
    d.await_answers(10'000);
    // The Esc from 3000 is still pending here. A second ESC followed by r shows that the first was
    // a key of its own, so all three keys are ready with no advance(), though the wait runs to
    // 10000.
    d.feed("\x1brx", 3001);
    EXPECT_EQ(drain(d), (std::vector<Key>{code(27), scan(19), code('x')}));
}

// A character found in code page 437 becomes its code there. The Croatian letters it lacks fall
// back to their base letter, so U+010D gives c; others, like the euro sign, give nothing.
// Malformed UTF-8 is dropped without taking the next good byte along, so C3 followed by x still
// types x.
TEST(KeyDecoder, TypedUtf8BecomesCodePage437) {
    check({
        {"e acute", "\xc3\xa9", {code(130)}},
        {"u umlaut", "\xc3\xbc", {code(129)}},
        {"o grave (xterm's Alt+R without meta-sends-escape)", "\xc3\xb2", {code(149)}},
        {"C cedilla", "\xc3\x87", {code(128)}},
        {"sharp s", "\xc3\x9f", {code(225)}},
        {"pound", "\xc2\xa3", {code(156)}},
        {"one half", "\xc2\xbd", {code(171)}},
        {"no-break space", "\xc2\xa0", {code(255)}},
        {"c caron", "\xc4\x8d", {code('c')}},
        {"c acute", "\xc4\x87", {code('c')}},
        {"C caron", "\xc4\x8c", {code('C')}},
        {"C acute", "\xc4\x86", {code('C')}},
        {"s caron", "\xc5\xa1", {code('s')}},
        {"S caron", "\xc5\xa0", {code('S')}},
        {"z caron", "\xc5\xbe", {code('z')}},
        {"Z caron", "\xc5\xbd", {code('Z')}},
        {"d stroke", "\xc4\x91", {code('d')}},
        {"D stroke", "\xc4\x90", {code('D')}},
        {"Croatian word",
         "\xc5\xa0ime \xc4\x90uro",
         {code('S'), code('i'), code('m'), code('e'), code(' '), code('D'), code('u'), code('r'),
          code('o')}},
        {"euro sign dropped", "\xe2\x82\xac", {}},
        {"emoji dropped", "\xf0\x9f\x98\x80", {}},
        {"Cyrillic dropped", "\xd0\x96", {}},
        {"invalid byte dropped", "\xffx", {code('x')}},
        {"stray continuation dropped", "\x80x", {code('x')}},
        {"overlong slash dropped", "\xc0\xafx", {code('x')}},
        {"surrogate dropped", "\xed\xa0\x80x", {code('x')}},
        {"cut-off character then letter", "\xc3x", {code('x')}},
        {"cut-off character at the end", "\xc3", {}},
    });
}

// In these rows the final byte lies 0x40 above the character meant: p (0x70) is 0 (0x30), m (0x6d)
// is minus (0x2d) and M (0x4d) is Enter (0x0d).
TEST(KeyDecoder, KeypadLeftInApplicationMode) {
    check({
        {"keypad Enter", "\x1bOM", {code(13)}},
        {"keypad 0", "\x1bOp", {code('0')}},
        {"keypad 9", "\x1bOy", {code('9')}},
        {"keypad minus", "\x1bOm", {code('-')}},
    });
}

TEST(KeyDecoder, SingleByteLocaleUsesItsCharacters) {
    KeyDecoder::Settings s;
    s.utf8 = false;
    // The table starts at byte 0x80, hence the subtraction: 0xe8 uses entry 104. It yields a
    // Unicode character, which then takes the same path to code page 437 as typed UTF-8, so this
    // one ends as plain c.
    s.high_bytes[0xe8 - 0x80] = U'\u010D';  // č in ISO 8859-2
    s.high_bytes[0xe9 - 0x80] = U'\u00E9';  // é
    KeyDecoder d(s);
    // 0xff has no entry set in the table, so it yields no key and the x after it comes through
    // unharmed.
    d.feed("\xe8\xe9\xffx", 0);
    d.advance(10'000);
    EXPECT_EQ(drain(d), (std::vector<Key>{code('c'), code(130), code('x')}));
}

TEST(KeyDecoder, LoneEscIsDecidedByItsDelay) {
    KeyDecoder d;
    d.feed("\x1b", 1000);
    // The deadline tells the caller when advance() will next have something to decide: fed at 1000
    // plus 25 ms. It is inclusive, so 1024 is too early and 1025 settles the key.
    ASSERT_EQ(d.deadline(), std::optional<KeyDecoder::Millis>(1025));
    d.advance(1024);
    EXPECT_FALSE(d.has_key()) << "Esc decided before its delay";
    d.advance(1025);
    EXPECT_EQ(drain(d), std::vector<Key>{code(27)});
    EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, SequenceCompletedWithinTheDelayIsOneKey) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    // Time moves on but stays short of 25, so the Esc remains open and the next read can still
    // turn it into Up.
    d.advance(10);
    d.feed("[A", 12);
    EXPECT_EQ(drain(d), std::vector<Key>{scan(72)});
}

TEST(KeyDecoder, BytesFedBeforeSettlingBelongToTheSequence) {
    // The device reads everything the terminal sent before it lets time
    // settle an Esc, so a late read still completes the sequence.
    KeyDecoder d;
    d.feed("\x1b", 0);
    // 40 is past the 25 ms deadline, yet feed() does not settle the Esc; here that would take an
    // advance(). A caller that advanced before reading would get Esc and r instead of Alt+R.
    d.feed("r", 40);
    EXPECT_EQ(drain(d), std::vector<Key>{scan(19)});
}

TEST(KeyDecoder, LetterAfterASettledEscIsALetter) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    // The same bytes as in the test above, but this call passes the deadline before r is fed, so
    // the Esc is already a key and nothing is left to combine with.
    d.advance(30);
    d.feed("r", 31);
    EXPECT_EQ(drain(d), (std::vector<Key>{code(27), code('r')}));
}

TEST(KeyDecoder, EscDelayComesFromTheSettings) {
    KeyDecoder::Settings s;
    s.esc_delay = 100;
    s.sequence_delay = 100;
    KeyDecoder d(s);
    d.feed("\x1b", 0);
    d.advance(99);
    EXPECT_FALSE(d.has_key());
    d.advance(100);
    EXPECT_EQ(drain(d), std::vector<Key>{code(27)});
}

TEST(KeyDecoder, UnfinishedSequenceWaitsLongerThanEscThenIsDropped) {
    KeyDecoder d;
    d.feed("\x1b[1;", 0);
    // An Esc alone would have been settled at 25. Having seen more than the ESC, the decoder goes
    // by the longer sequence delay.
    d.advance(50);
    EXPECT_FALSE(d.has_key());
    ASSERT_TRUE(d.deadline().has_value());
    d.feed("2A", 60);
    EXPECT_EQ(drain(d), std::vector<Key>{scan(72)});

    d.feed("\x1b[1;", 100);
    // 100 ms after the last byte the sequence is given up. Its bytes are discarded, not typed, so
    // neither the bracket nor the digits appear as keys.
    d.advance(200);
    EXPECT_FALSE(d.has_key());
    EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, UnfinishedCharacterCompletesAcrossReads) {
    KeyDecoder d;
    // C5 opens a two-byte character, so it is held back; with A1 it makes U+0161, which becomes s.
    d.feed("\xc5", 0);
    EXPECT_FALSE(d.has_key());
    d.feed("\xa1", 5);
    EXPECT_EQ(drain(d), std::vector<Key>{code('s')});
}

TEST(KeyDecoder, HugeArbitraryInputLeavesOnlyAShortTailUndecided) {
    // 100 KB of random bytes, in reads of random sizes: nothing grows without
    // bound and every key that comes out is a PC key.
    std::mt19937 random(7);
    std::string input(100'000, '\0');
    for (char& c : input)
        c = static_cast<char>(random() % 256);
    KeyDecoder d;
    KeyDecoder::Millis now = 0;
    std::size_t keys = 0;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t n = std::min<std::size_t>(1 + random() % 4096, input.size() - at);
        d.feed(std::string_view(input).substr(at, n), now);
        at += n;
        now += 1;
        // Roughly half of the reads are followed by a jump that settles everything pending; after
        // the others, the tail stays open and joins the next read.
        if (random() % 2) d.advance(now + 1000);
        while (const auto k = d.take()) {
            ++keys;
            if (k->code == 0) {
                // With code 0 the scan code is all that identifies a key, so both being 0 would be
                // a key that means nothing.
                EXPECT_NE(k->scan, 0);
            }
        }
        if (const auto due = d.deadline()) {
            // The bound is the longest wait for an unfinished sequence. A later deadline would
            // mean that more input keeps pushing the decision away.
            EXPECT_LE(*due, now + 100);
        }
    }
    d.advance(now + 1000);
    EXPECT_FALSE(d.deadline().has_value());
    EXPECT_LT(keys, input.size());
}

TEST(TypedCharacterCode, EveryCodePage437CharacterComesBackAsItsCode) {
    // Printable ASCII, blank to tilde, maps to itself. The loop stops before 0x7f, which is the
    // DEL control and not a character.
    for (int c = 0x20; c < 0x7f; ++c) {
        EXPECT_EQ(typed_character_code(static_cast<char32_t>(c)), c);
    }
    EXPECT_EQ(typed_character_code(U'\u00E9'), 130);
    EXPECT_EQ(typed_character_code(U'\u2591'), 176);  // light shade
    EXPECT_EQ(typed_character_code(U'\u00A0'), 255);
    // Code page 437 draws this face at code 1, but as a key code 1 is Ctrl+A, so a typed picture
    // must not turn into a control key.
    EXPECT_FALSE(typed_character_code(U'\u263A').has_value()) << "a control picture";
    EXPECT_FALSE(typed_character_code(U'\x1b').has_value());
}

}  // namespace

TEST(KeyDecoder, TerminalsOwnSequencesComeFirst) {
    KeyDecoder::Settings settings;
    // hpterm's cursor keys are ESC A to ESC D, which elsewhere are Alt+A to
    // Alt+D; a made-up F5 shows a sequence the common forms do not know.
    settings.terminal_keys = terminfo_keys([](const char* name) -> std::string {
        const std::string n = name;
        if (n == "kcuu1")
            return "\x1b"
                   "A";
        if (n == "kcub1")
            return "\x1b"
                   "D";
        if (n == "kf5") return "\x1b[[5z";
        if (n == "kbs") return "\b";
        return "";
    });
    // Four names are answered with a sequence but three entries result: the single control byte
    // given for kbs is not taken into the table and is left to the ordinary decoding.
    ASSERT_EQ(settings.terminal_keys.size(), 3u);

    struct Step {
        std::string bytes;
        std::vector<Key> keys;
    };
    const std::vector<Step> steps = {
        {"\x1b"
         "A",
         {scan(72)}},
        {"\x1b"
         "D"
         "x",
         {scan(75), code('x')}},
        {"\x1b"
         "B",
         {scan(48)}},  // not the terminal's: still Alt+B
        {"\x1b[[5z", {scan(63)}},
        {"\x1b[A", {scan(72)}},  // the common forms still work
    };
    for (const Step& s : steps) {
        // Leaves the leading ESC out of the trace text, where a terminal would act on it. Each
        // step must therefore start with ESC and not be empty.
        SCOPED_TRACE(s.bytes.substr(1));
        KeyDecoder d(settings);
        d.feed(s.bytes, 0);
        d.advance(10'000);
        EXPECT_EQ(drain(d), s.keys);
    }

    // Split across two reads, the terminal's sequence waits for its end.
    KeyDecoder d(settings);
    // In the common Linux form, one byte after ESC [ [ completes the key, as in ESC [ [ A for F1.
    // Here the 5 must not end it, because the bytes so far are the start of a sequence in the
    // terminal's own table.
    d.feed("\x1b[[5", 0);
    EXPECT_FALSE(d.has_key());
    d.feed("z", 5);
    d.advance(10'000);
    EXPECT_EQ(drain(d), std::vector<Key>{scan(63)});
}
