// The page's keys as the program reads them: every kind of key event a
// browser sends, in the layouts users have (US, Croatian, German, Cyrillic,
// a Mac), and the text a phone keyboard writes into the input field.
#include "web/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/keys.h"

namespace {

// Checks how browser key events, and changes to the text of an input field, turn into the keys of
// a PC keyboard. The key event tests are tables of Case rows: check passes each row through map,
// which builds the KeyEvent and calls map_key_event, then compares both the resulting key and
// whether the event was taken. Text changes go to map_text_change instead, which answers with a
// list of keys. The tests share no changing state, so they can run in any order.
constexpr Key plain(std::uint8_t code) {
    return Key{code, 0};
}
// Puts the extended marker first and the scan code second, which keeps scan codes apart from
// characters of the same number: special(44) is Alt+Z, while plain(44) would be a comma.
constexpr Key special(std::uint8_t scan_code) {
    return Key{key::extended, scan_code};
}

// Each modifier is its own bit, so a row can combine them: ctrl | alt | alt_graph is 1 + 2 + 16 =
// 19. The enum is unscoped so that the combined value converts to unsigned without a cast.
enum Modifier : unsigned { none = 0, ctrl = 1, alt = 2, shift = 4, meta = 8, alt_graph = 16 };

// One key event and what must come of it. The name appears only in failure messages.
struct Case {
    const char* name;
    // What the key gives in the user's layout, while code below names the physical key. The two
    // can differ: a German z arrives with the code KeyY.
    const char* key;
    const char* code;
    unsigned modifiers;
    // Empty when the program gets no key from the event.
    std::optional<Key> expected;
    // Kept apart from expected because an event can be taken without giving a key: the euro sign
    // is dropped but taken, while F5 is dropped and left to the browser. No row expects a key from
    // an event that is not taken.
    bool taken;
};

// Unpacks the modifier bits into the event's separate flags. Case has no field for a text
// selection, so a test that needs one must build its KeyEvent by hand.
KeyMapping map(const Case& c) {
    KeyEvent e;
    e.key = c.key;
    e.code = c.code;
    e.ctrl = (c.modifiers & ctrl) != 0;
    e.alt = (c.modifiers & alt) != 0;
    e.shift = (c.modifiers & shift) != 0;
    e.meta = (c.modifiers & meta) != 0;
    e.alt_graph = (c.modifiers & alt_graph) != 0;
    return map_key_event(e);
}

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Names the row in any failure below. The checks are EXPECT, not ASSERT, so one bad row
        // does not hide the rows after it.
        SCOPED_TRACE(c.name);
        const KeyMapping m = map(c);
        EXPECT_EQ(m.key, c.expected);
        EXPECT_EQ(m.taken, c.taken);
    }
}

const std::optional<Key> dropped = std::nullopt;

TEST(WebKeys, KeysWithoutACharacterAreTheirScanCodes) {
    // The arrow's name decides, not its position: ArrowUp from Numpad8 is still Up. Shift changes
    // nothing here, but Ctrl or Alt with an arrow leaves the event untaken.
    check({
        {"Up", "ArrowUp", "ArrowUp", none, special(scan::up), true},
        {"Down", "ArrowDown", "ArrowDown", none, special(scan::down), true},
        {"Left", "ArrowLeft", "ArrowLeft", none, special(scan::left), true},
        {"Right", "ArrowRight", "ArrowRight", none, special(scan::right), true},
        {"Home", "Home", "Home", none, special(scan::home), true},
        {"End", "End", "End", none, special(scan::end), true},
        {"PgUp", "PageUp", "PageUp", none, special(scan::page_up), true},
        {"PgDn", "PageDown", "PageDown", none, special(scan::page_down), true},
        {"Ins", "Insert", "Insert", none, special(scan::insert), true},
        {"Del", "Delete", "Delete", none, special(scan::del), true},
        {"Shift+Up is Up, as on a PC", "ArrowUp", "ArrowUp", shift, special(scan::up), true},
        {"keypad Up with Num Lock off", "ArrowUp", "Numpad8", none, special(scan::up), true},
        {"F1", "F1", "F1", none, special(scan::f1), true},
        {"F6 acts like @ in a menu", "F6", "F6", none, special(scan::f6), true},
        {"F10", "F10", "F10", none, special(scan::f10), true},
        {"Ctrl+Up is another PC key", "ArrowUp", "ArrowUp", ctrl, dropped, false},
        {"Alt+Left stays the browser's Back", "ArrowLeft", "ArrowLeft", alt, dropped, false},
    });
}

TEST(WebKeys, ControlKeysAreTheirCodes) {
    // A letter with Ctrl gives its place in the alphabet, with or without Shift: a is 1 and z is
    // 26. Digits and Enter have no such code here, so with Ctrl they are left alone.
    check({
        {"Esc", "Escape", "Escape", none, plain(key::esc), true},
        {"Enter", "Enter", "Enter", none, plain(key::enter), true},
        {"keypad Enter", "Enter", "NumpadEnter", none, plain(key::enter), true},
        {"Backspace", "Backspace", "Backspace", none, plain(key::backspace), true},
        {"Tab moves the focus on the page", "Tab", "Tab", none, dropped, false},
        {"Shift+Tab moves it back", "Tab", "Tab", shift, dropped, false},
        {"Shift+Enter", "Enter", "Enter", shift, plain(key::enter), true},
        {"Ctrl+A does not select the page", "a", "KeyA", ctrl, plain(1), true},
        {"Ctrl+C, the break key", "c", "KeyC", ctrl, plain(key::ctrl_c), true},
        {"Ctrl+S opens the speed menu", "s", "KeyS", ctrl, plain(key::ctrl_s), true},
        {"Ctrl+Shift+S", "S", "KeyS", ctrl | shift, plain(key::ctrl_s), true},
        {"Ctrl+Z", "z", "KeyZ", ctrl, plain(26), true},
        {"Ctrl+Q", "q", "KeyQ", ctrl, plain(key::ctrl_q), true},
        {"Ctrl+Enter", "Enter", "Enter", ctrl, dropped, false},
        {"Ctrl+1", "1", "Digit1", ctrl, dropped, false},
        {"Ctrl alone", "Control", "ControlLeft", ctrl, dropped, false},
    });
}

TEST(WebKeys, AltLetterIsItsScanCode) {
    // These numbers follow the rows of the keyboard, not the alphabet: A is 30 and D is 32, but Z
    // is 44 and M is 50.
    check({
        {"Alt+R opens the speed menu", "r", "KeyR", alt, special(scan::alt_r), true},
        {"Alt+Shift+R", "R", "KeyR", alt | shift, special(scan::alt_r), true},
        {"Alt+A", "a", "KeyA", alt, special(30), true},
        {"Alt+M", "m", "KeyM", alt, special(50), true},
        {"Alt+Z", "z", "KeyZ", alt, special(44), true},
        {"Alt+D", "d", "KeyD", alt, special(32), true},
        {"Alt+1 is another PC key", "1", "Digit1", alt, dropped, false},
        {"Alt alone", "Alt", "AltLeft", alt, dropped, false},
        {"Alt+Enter", "Enter", "Enter", alt, dropped, false},
    });
}

TEST(WebKeys, CharactersAreWhatTheKeyTypesInTheLayout) {
    // Accented letters found in code page 437 give its code, such as 129 for ü, and Croatian
    // letters outside it lose their mark. With Ctrl and Alt together an @ counts as typed text,
    // yet a plain r is dropped. With Alt alone, @ on KeyL is still text, while ® on KeyR falls
    // back to the physical key and becomes Alt+R.
    check({
        {"a", "a", "KeyA", none, plain('a'), true},
        {"Shift+A", "A", "KeyA", shift, plain('A'), true},
        {"space does not scroll the page", " ", "Space", none, plain(' '), true},
        {"digit", "7", "Digit7", none, plain('7'), true},
        {"keypad digit", "7", "Numpad7", none, plain('7'), true},
        {"@ on a US keyboard", "@", "Digit2", shift, plain(key::at), true},
        {"German z on the US y key", "z", "KeyY", none, plain('z'), true},
        {"German ß", "\xc3\x9f", "Minus", none, plain(225), true},
        {"German \xc3\xbc", "\xc3\xbc", "BracketLeft", none, plain(129), true},
        {"German \xc3\x84", "\xc3\x84", "Quote", shift, plain(142), true},
        {"Croatian \xc4\x8d is c", "\xc4\x8d", "Semicolon", none, plain('c'), true},
        {"Croatian \xc4\x87 is c", "\xc4\x87", "Quote", none, plain('c'), true},
        {"Croatian \xc5\xbd is Z", "\xc5\xbd", "Backslash", shift, plain('Z'), true},
        {"Croatian \xc5\xa1 is s", "\xc5\xa1", "BracketLeft", none, plain('s'), true},
        {"Croatian \xc4\x90 is D", "\xc4\x90", "BracketRight", shift, plain('D'), true},
        {"Croatian \xc4\x91 is d", "\xc4\x91", "BracketRight", none, plain('d'), true},
        {"Croatian AltGr+V on Linux is @", "@", "KeyV", alt_graph, plain(key::at), true},
        {"Croatian AltGr+V on Windows is @", "@", "KeyV", ctrl | alt, plain(key::at), true},
        {"German AltGr+Q on Windows is @", "@", "KeyQ", ctrl | alt | alt_graph, plain(key::at),
         true},
        {"Croatian AltGr+Q is a backslash", "\\", "KeyQ", alt_graph, plain('\\'), true},
        {"euro sign: no code page 437 code", "\xe2\x82\xac", "KeyE", alt_graph, dropped, true},
        {"an emoji", "\xf0\x9f\x98\x80", "KeyA", none, dropped, true},
        {"Ctrl+Alt+R is no key", "r", "KeyR", ctrl | alt, dropped, false},
        {"Cyrillic layout: Ctrl+S by the key", "\xd1\x8b", "KeyS", ctrl, plain(key::ctrl_s), true},
        {"Cyrillic layout: Alt+R by the key", "\xd0\xba", "KeyR", alt, special(scan::alt_r), true},
        {"Cyrillic letter typed: no code page 437 code", "\xd1\x8b", "KeyS", none, dropped, true},
        {"Mac Option+R types \xc2\xae: Alt+R", "\xc2\xae", "KeyR", alt, special(scan::alt_r), true},
        {"German Mac Option+L types @", "@", "KeyL", alt, plain(key::at), true},
        {"Cmd+R stays the browser's", "r", "KeyR", meta, dropped, false},
        {"dead key: the next key brings the character", "Dead", "BracketRight", none, dropped,
         false},
        {"input method at work", "Process", "KeyA", none, dropped, false},
        {"Android keyboard (key code 229)", "Unidentified", "", none, dropped, false},
        {"Shift alone", "Shift", "ShiftLeft", shift, dropped, false},
    });
}

// The few keys that stay the browser's never reach the program, whatever
// is held with them, and Ctrl+C only while part of the screen is selected.
TEST(WebKeys, TheBrowsersKeysStayTheBrowsers) {
    // The same key can go either way: W with Ctrl is left to the browser, with Alt it is scan code
    // 17, and alone it is the letter.
    check({
        {"F5 reloads", "F5", "F5", none, dropped, false},
        {"Ctrl+F5 reloads past the cache", "F5", "F5", ctrl, dropped, false},
        {"F11 is the browser's full screen", "F11", "F11", none, dropped, false},
        {"F12 opens its tools", "F12", "F12", none, dropped, false},
        {"Ctrl+W closes the tab", "w", "KeyW", ctrl, dropped, false},
        {"Ctrl+Shift+T opens the closed tab", "T", "KeyT", ctrl | shift, dropped, false},
        {"Ctrl+N on a Cyrillic layout, by its key", "\xd1\x82", "KeyN", ctrl, dropped, false},
        {"Alt+W is the program's", "w", "KeyW", alt, special(17), true},
        {"W typed is the program's", "w", "KeyW", none, plain('w'), true},
        {"Ctrl+Tab changes the tab", "Tab", "Tab", ctrl, dropped, false},
    });
    KeyEvent copy;
    copy.key = "c";
    copy.code = "KeyC";
    copy.ctrl = true;
    // Without this flag the same event is the break key, as the control key table expects.
    copy.selection = true;
    const KeyMapping m = map_key_event(copy);
    EXPECT_FALSE(m.key) << "Ctrl+C copies the selection";
    EXPECT_FALSE(m.taken);
    // Ctrl and the selection stay set from above, so the result of 1 shows that a selection does
    // not hold back Ctrl+A.
    copy.key = "a";
    copy.code = "KeyA";
    EXPECT_EQ(map_key_event(copy).key, plain(1)) << "any other key with a selection";
}

// The field's whole text before and after one change, and the key presses, in order, that account
// for it.
struct TextCase {
    const char* name;
    std::string before;
    std::string after;
    std::vector<Key> expected;
};

// The expected keys undo what differs after the shared beginning and then type the new ending.
// From " teh" to " the" the shared part is " t", so two Backspaces remove "eh" and then h and e
// follow. The leading blank gives Backspace something to delete in an otherwise empty field.
// Characters that typed no key, such as an emoji, must cost no Backspace when deleted.
TEST(WebKeys, PhoneKeyboardTextBecomesKeys) {
    const Key bs = plain(key::backspace);
    const std::vector<TextCase> cases = {
        {"a letter after the field's blank", " ", " B", {plain('B')}},
        {"the blank deleted: Backspace", " ", "", {bs}},
        {"a word composing", " Br", " Bre", {plain('e')}},
        {"a word typed at once",
         " ",
         " Brenka",
         {plain('B'), plain('r'), plain('e'), plain('n'), plain('k'), plain('a')}},
        {"autocorrect rewrites the end", " teh", " the", {bs, bs, plain('h'), plain('e')}},
        {"a composed letter deleted", " Bren", " Bre", {bs}},
        {"Croatian letters", " ", " \xc4\x8d\xc5\xbd", {plain('c'), plain('Z')}},
        {"a letter replaced by one with a mark", " e", " \xc3\xa9", {bs, plain(130)}},
        {"an emoji typed nothing, so deleting it deletes nothing", " \xf0\x9f\x98\x80", " ", {}},
        {"an emoji typed", " ", " \xf0\x9f\x98\x80", {}},
        {"@", " ", " @", {plain(key::at)}},
        {"a line break is Enter", " a", " a\n", {plain(key::enter)}},
        {"nothing changed", " a", " a", {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole lists, so order and count matter: Backspaces must come before the new
        // letters, and a change that gives no keys must return an empty list.
        EXPECT_EQ(map_text_change(c.before, c.after), c.expected);
    }
}

}  // namespace
