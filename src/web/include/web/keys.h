// How the page's keyboard reaches the program: a browser key event, or text
// typed into the page's input field by a phone's own keyboard, becomes the
// key codes of a PC keyboard. Characters go by what the key types in the
// user's layout (KeyboardEvent.key), through the same code page 437 mapping
// as the terminal's key decoder, so a Croatian keyboard's č arrives as c.
// Keys without a character (arrows, editing keys, F1-F12, Alt+letter) arrive
// as code 0 with their PC scan code; anything a PC keyboard could not have
// sent is dropped.
//
// Each mapping also says whether the page takes the event from the browser:
// while the screen has the focus every PC key is the program's and is
// kept from the browser, F6 and Ctrl+A included, so that F6 does not move
// the focus to the browser's toolbar nor Ctrl+A select the page. A few keys
// stay the browser's and never reach the program: Tab, F5, F11, F12,
// Ctrl+W, Ctrl+T, Ctrl+N, and Ctrl+C while part of the screen is selected
// (keys.cpp lists them). What is no PC key at all (Cmd combinations,
// Alt+Left) is left to the browser too.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pc/device.h"

// The parts of a KeyboardEvent the mapping looks at.
struct KeyEvent {
    std::string_view key;   // KeyboardEvent.key, in UTF-8
    std::string_view code;  // KeyboardEvent.code: the physical key, "KeyR"
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
    // getModifierState("AltGraph"): the layout's third level, as AltGr+V
    // types @ on a Croatian keyboard. Windows reports it as Ctrl+Alt.
    bool alt_graph = false;
    // Part of the screen is selected (Ctrl+C then copies it).
    bool selection = false;
};

struct KeyMapping {
    std::optional<Key> key;  // nothing: the event is no PC key
    bool taken = false;      // the page calls preventDefault
};

KeyMapping map_key_event(const KeyEvent& event);

// The keys for a change of the input field's text from `before` to `after`
// (both UTF-8): one Backspace for each character removed after their common
// beginning (those that typed a key), then each character added. A phone keyboard that composes a
// word rewrites the field as it goes ("B", "Br", "Bre"); this turns every
// rewrite into the keys a PC user would have pressed.
std::vector<Key> map_text_change(std::string_view before, std::string_view after);
