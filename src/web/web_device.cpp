#include "web/web_device.h"

#include <emscripten.h>

#include <cstring>
#include <type_traits>

// The page's side of the device lives in Module.page (web/page.js): draw()
// paints the unpainted cells on a coming animation frame, waitKey() and
// sleep() call back when the program is to go on, and trace() records what
// the device did when a benchmark asks for it.

// clang-format off
// A present left something for the page to paint (`changed` cells), or
// none; `cause` 1 is the output speed showing a frame of a burst.
EM_JS(void, page_presented, (int changed, int cause), {
    const page = Module.page;
    if (changed > 0) page.draw();
    if (page.trace) page.trace(cause === 1 ? "output" : "present", changed);
});

// The two waits hand the thread to the browser until the page calls back:
// Asyncify unwinds the program here and winds it up again then.
// `shown_from`: the program's last pause ends then (performance.now()
// milliseconds), so the screen it waits on is painted no sooner.
EM_JS(void, page_wait_key, (double shown_from), {
    return Asyncify.handleSleep(function(done) { Module.page.waitKey(shown_from, done); });
});

EM_JS(void, page_sleep, (unsigned ms), {
    return Asyncify.handleSleep(function(done) { Module.page.sleep(ms, done); });
});

EM_JS(double, page_next_paint, (), {
    return Module.page.nextPaint();
});

EM_JS(void, page_key_arrived, (), {
    Module.page.keyArrived();
});

EM_JS(void, page_bell, (), {
    Module.page.bell();
});

EM_JS(void, page_finished, (int finished), {
    Module.page.finished(finished !== 0);
});
// clang-format on

WebDevice* WebDevice::current_ = nullptr;
PageFrame page_frame;

namespace {

std::uint32_t frame_cell(const Cell& c) {
    // The start attribute is the PC's own light grey on black.
    const std::uint32_t fg = c.attr.own_fg ? 7 : c.attr.fg;
    const std::uint32_t bg = c.attr.own_bg ? 0 : c.attr.bg;
    return c.ch | (fg & 15) << 8 | (bg & 7) << 12 | std::uint32_t{c.attr.blink} << 15;
}

}  // namespace

std::uint64_t WebDevice::Host::now() const {
    return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
}

void WebDevice::Host::sleep(unsigned ms) const {
    device.hand_over();
    page_sleep(ms);
}

std::uint64_t WebDevice::Host::next_paint() const {
    return static_cast<std::uint64_t>(page_next_paint() * 1000.0);
}

WebDevice::WebDevice() {
    current_ = this;
}

WebDevice::~WebDevice() {
    if (current_ == this) current_ = nullptr;
}

void WebDevice::attach(const Screen& screen) {
    screen_ = &screen;
    frame_valid_ = false;
}

// The page can only paint while the program waits, so a present is kept
// for the next wait: steps of an animation that go by without one (see
// web/pacing.h) cost no comparison of the screen.
void WebDevice::present() {
    present_due_ = true;
}

void WebDevice::hand_over() {
    if (present_due_) show(Cause::program);
}

void WebDevice::show(Cause cause) {
    present_due_ = false;
    if (screen_ == nullptr) return;
    int changed = 0;
    if (!frame_valid_ || screen_->revision() != presented_revision_) {
        static_assert(std::has_unique_object_representations_v<Cell>, "rows compare as bytes");
        for (int y = 1; y <= Screen::rows; ++y) {
            const Cell* row = &screen_->cell(1, y);
            Cell* seen_row = &seen_[(y - 1) * Screen::columns];
            if (frame_valid_ && std::memcmp(row, seen_row, sizeof(Cell) * Screen::columns) == 0) {
                continue;
            }
            for (int x = 0; x < Screen::columns; ++x) {
                if (frame_valid_ && seen_row[x] == row[x]) continue;
                seen_row[x] = row[x];
                const int i = (y - 1) * Screen::columns + x;
                page_frame.cells[i] = frame_cell(row[x]);
                page_frame.unpainted[i] = 1;
                ++changed;
            }
        }
        presented_revision_ = screen_->revision();
        frame_valid_ = true;
    }
    if (page_frame.cursor_x != screen_->cursor_x() || page_frame.cursor_y != screen_->cursor_y()) {
        page_frame.cursor_x = screen_->cursor_x();
        page_frame.cursor_y = screen_->cursor_y();
        ++changed;
    }
    page_presented(changed, cause == Cause::output ? 1 : 0);
    pacing_.shown();
}

void WebDevice::wait_for_key() {
    hand_over();
    page_wait_key(static_cast<double>(pacing_.shown_from()) / 1000.0);
}

void WebDevice::wrote(std::size_t characters) {
    pacing_.wrote(characters);
}

Key WebDevice::read_key() {
    present();
    while (keys_.empty())
        wait_for_key();
    pacing_.waited_for_key();
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
}

void WebDevice::pause(unsigned ms) {
    pacing_.pause(ms);
}

void WebDevice::push_key(Key k) {
    keys_.push_back(k);
    page_key_arrived();
}

void WebDevice::wait_for_start_again() {
    present();
    keys_.clear();
    page_finished(1);
    while (keys_.empty())
        wait_for_key();
    keys_.clear();
    page_finished(0);
}

void WebDevice::bell() {
    page_bell();
}
