// The page's entry point: the whole program on the web device, and the few
// calls through which the page hands in keys and reads the screen. After
// the closing credits the page keeps them on the screen and offers to start
// again; any key or the page's button runs the program anew from the intro.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "core/run_program.h"
#include "pc/cp437.h"
#include "pc/random.h"
#include "web/keys.h"
#include "web/pointer.h"
#include "web/web_device.h"

// The page reads the frame at fixed offsets (web/page.js).
static_assert(offsetof(PageFrame, cells) == 0);
static_assert(offsetof(PageFrame, unpainted) == 8000);
static_assert(offsetof(PageFrame, cursor_x) == 10000);
static_assert(offsetof(PageFrame, cursor_y) == 10004);

namespace {

void deliver(Key k) {
    if (WebDevice* device = WebDevice::current()) device->push_key(k);
}

// The page writes the texts of its calls here, as UTF-8 with a final zero.
// (ccall cannot be used while the program waits: it takes any call made
// then for the start of a wait of its own and returns a promise.)
constexpr std::size_t text_room = 4096;
char page_texts[2 * text_room];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE PageFrame* sudbinka_frame() {
    return &page_frame;
}

// Room for two texts of `text_room` bytes each: the first at the address
// given, the second right after it.
EMSCRIPTEN_KEEPALIVE char* sudbinka_texts() {
    return page_texts;
}

// A keydown event, its key and code in the two texts; `modifiers` has bit 0
// Ctrl, 1 Alt, 2 Shift, 3 Meta and 4 AltGraph, and bit 5 is set while part of
// the screen is selected. Returns 1 when the page is to keep the event from
// the browser: the key is the program's.
EMSCRIPTEN_KEEPALIVE int sudbinka_key_event(int modifiers) {
    KeyEvent e;
    e.key = page_texts;
    e.code = page_texts + text_room;
    e.ctrl = (modifiers & 1) != 0;
    e.alt = (modifiers & 2) != 0;
    e.shift = (modifiers & 4) != 0;
    e.meta = (modifiers & 8) != 0;
    e.alt_graph = (modifiers & 16) != 0;
    e.selection = (modifiers & 32) != 0;
    const KeyMapping m = map_key_event(e);
    if (m.key) deliver(*m.key);
    return m.taken ? 1 : 0;
}

// The page's input field changed from the first text to the second.
EMSCRIPTEN_KEEPALIVE void sudbinka_text_change() {
    for (const Key& k : map_text_change(page_texts, page_texts + text_room))
        deliver(k);
}

// The screen the page shows, as text for screen readers and for copying:
// the 25 rows of the page frame in UTF-8, each ended by a line feed, every
// code page 437 byte as the glyph it shows.
EMSCRIPTEN_KEEPALIVE const char* sudbinka_screen_text() {
    static std::string text;
    text.clear();
    for (int y = 0; y < Screen::rows; ++y) {
        for (int x = 0; x < Screen::columns; ++x) {
            const auto code = static_cast<std::uint8_t>(page_frame.cells[y * Screen::columns + x]);
            append_utf8(text, cp437_to_unicode[code]);
        }
        text += '\n';
    }
    return text.c_str();
}

// A key of the page's own row of keys, as its PC code and scan code.
EMSCRIPTEN_KEEPALIVE void sudbinka_pc_key(int code, int scan) {
    deliver(Key{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(scan)});
}

// A click or a tap at (x, y) inside the screen's box of `width` by
// `height` CSS pixels.
EMSCRIPTEN_KEEPALIVE void sudbinka_pointer(double x, double y, double width, double height) {
    if (const auto k = map_pointer(x, y, width, height)) deliver(*k);
}

}  // extern "C"

int main() {
    for (;;) {
        WebDevice device;
        ClockRandom random;
        Console con(device, random);
        run_program(con);
        device.wait_for_start_again();
    }
}
