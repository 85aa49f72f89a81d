// The terminal's mouse, as far as the device decides it without a terminal:
// whether the terminal has the SGR mouse reports, the modes that switch them
// on and off, and what one report means as a key.
//
// Only the release of the first button is a click (where the button is let
// go, as a push-button acts): presses, the other buttons, the wheel and
// motion are no key. The device switches on button
// reports alone (mode 1000, with the SGR encoding of mode 1006), never motion
// reports; Shift with the mouse stays the terminal's own, for selecting text.
#pragma once

#include <optional>
#include <string_view>

#include "pc/device.h"

namespace mouse {
// Button presses and releases reported, in the SGR encoding.
inline constexpr std::string_view reports_on = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view reports_off = "\x1b[?1006l\x1b[?1000l";
}  // namespace mouse

// True when the terminal's entry says it sends SGR mouse reports: its mouse
// key (kmous) is their start, ESC [ <, or its mouse-mode string (XM) sets
// mode 1006.
bool entry_has_sgr_mouse(std::string_view kmous, std::string_view xm);

// A whole SGR mouse report as its control sequence's parameter bytes (after
// ESC [, starting with '<') and its final byte, M for a press, m for a
// release: a release of the first button gives the pointer key with the
// terminal's own cell, 1-based; everything else, and every report that is
// not well formed or lies beyond column or row 255, gives nothing.
std::optional<Key> sgr_mouse_key(std::string_view parameters, char final);

// A key as the program takes it from a terminal of `columns` by `rows` with
// the 80x25 screen centred in it: a click moves onto the screen's own cells,
// and one beside the screen is no key; every other key is as it was.
std::optional<Key> on_screen(Key k, int columns, int rows);
