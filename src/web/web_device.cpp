#include "web/web_device.h"

#include <emscripten.h>

// The page's side of the device lives in Module.page (web/page.js): draw()
// paints the unpainted cells on the next animation frame, waitKey() and
// sleep() return promises the program awaits, and trace() records what the
// device did when a benchmark asks for it.

// clang-format off
// A present left something for the page to paint (`changed` cells), or
// none; `cause` 1 is the output speed showing a frame of a burst.
EM_JS(void, page_presented, (int changed, int cause), {
    const page = Module.page;
    if (changed > 0) page.draw();
    if (page.trace) page.trace(cause === 1 ? "output" : "present", changed);
});

EM_ASYNC_JS(void, page_wait_key, (), {
    const page = Module.page;
    if (page.trace) page.trace("wait-key", 0);
    await page.waitKey();
});

EM_ASYNC_JS(void, page_sleep, (unsigned ms), {
    await Module.page.sleep(ms);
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
    page_sleep(ms);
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

void WebDevice::present() {
    show(Cause::program);
}

void WebDevice::show(Cause cause) {
    if (screen_ == nullptr) return;
    int changed = 0;
    if (!frame_valid_ || screen_->revision() != presented_revision_) {
        for (int y = 1; y <= Screen::rows; ++y) {
            for (int x = 1; x <= Screen::columns; ++x) {
                const int i = (y - 1) * Screen::columns + (x - 1);
                const std::uint32_t v = frame_cell(screen_->cell(x, y));
                if (frame_valid_ && page_frame.cells[i] == v) continue;
                page_frame.cells[i] = v;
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

void WebDevice::wrote(std::size_t characters) {
    pacing_.wrote(characters);
}

Key WebDevice::read_key() {
    present();
    while (keys_.empty())
        page_wait_key();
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
        page_wait_key();
    keys_.clear();
    page_finished(0);
}

void WebDevice::bell() {
    page_bell();
}
