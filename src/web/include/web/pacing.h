// The web device's time keeping: the program's pauses and the output speed
// of long bursts, over a page's timers. The deadlines are the terminal's
// (PauseClock chains back-to-back pauses so that n steps of d milliseconds
// take n x d; OutputPacer shows the calculation effect at 50,000 characters
// a second in frames of a thirtieth of a second); what differs is how the
// device waits for them. A page can only hand control back to the browser
// and ask its timer to come back after a whole number of milliseconds, and
// the timer may wake it early (the browser truncates the delay) or late. So
// the wait asks for the delay rounded to the nearest millisecond, and asks
// again while the deadline is still more than half a millisecond ahead; what
// it misses either way is taken out of the next chained pause, never added
// up, and so is a hold of the browser's own that outlasts a pause. It never
// spins.
//
// The page paints at most 30 frames a second, and a paint shows the screen
// as it is when it runs. So a pause that ends before the page's coming paint
// is not waited for at all: the program goes on to the next step, the
// chained deadline keeps the animation's time, and the paint shows what is
// due by then. An animation of 2 ms steps then wakes the page 30 times a
// second instead of 500, and a screen the program waits on at its end is
// painted no sooner than its last pause ends (`shown_from`). A pause that
// ends a little after the coming paint (`wake_at_paint`) is waited for only
// until that paint: the page paints as the program wakes, so one wake of
// the page serves both, and the step the program then takes shows at the
// paint after, as a step between two paints always does.
//
// The host gives the time in microseconds (`now`), the timer (`sleep`,
// which hands control to the browser), the time of the page's coming paint
// (`next_paint`, 0 when none is due), the screen the program presented
// handed to the page (`hand_over`, which sets a paint) and the present before
// a frame of the burst is waited for (`present`), so the rules can be
// checked on a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/pacing.h"

// The delay, in whole milliseconds, to ask the timer for at `now` to wake
// at `due`; 0 when `due` is less than half a millisecond ahead.
constexpr unsigned timer_delay(std::uint64_t now, std::uint64_t due) {
    if (due <= now) return 0;
    return static_cast<unsigned>((due - now + 500) / 1000);
}

template <class Host>
class WebPacing {
  public:
    using Micros = std::uint64_t;

    explicit WebPacing(Host& host) : host_(host) {}

    // The page has just been handed a frame to show.
    void shown() { output_.shown(host_.now()); }

    // The longest hold of the browser's own that later pauses make up for.
    static constexpr Micros catch_up_limit = 50'000;

    // How long after the coming paint a pause may end and still be waited
    // for only until the paint.
    static constexpr Micros wake_at_paint = 8'000;

    // A pause of `ms` milliseconds, chained to the one before it. Unlike a
    // terminal, the browser itself holds the page's thread now and then
    // (it draws a frame, collects garbage) for longer than a short pause;
    // such a hold, up to `catch_up_limit`, keeps the chain: the pauses after
    // it end at once until the animation is back on its time. A longer one
    // (a page in the background) starts the chain afresh.
    void pause(unsigned ms) {
        const Micros length = Micros{ms} * 1000;
        Micros now = host_.now();
        if (last_due_ && now > *last_due_ + length && now - *last_due_ <= catch_up_limit) {
            now = *last_due_ + length;
        }
        last_due_ = pauses_.start(now, length);
        // The page shows nothing before its coming paint, which shows the
        // screen as it is then: a pause that ends sooner need not be waited
        // for, and the chain keeps its time.
        // With no paint coming, the screen the program presented is handed
        // to the page now, which sets one.
        Micros paint = host_.next_paint();
        if (paint == 0) {
            host_.hand_over();
            paint = host_.next_paint();
        }
        if (paint != 0 && *last_due_ <= paint) return;
        if (paint != 0 && *last_due_ - paint <= wake_at_paint) {
            wait_until(paint);
            return;
        }
        wait_until(*last_due_);
    }

    // When the last pause ends, if that is still ahead: a screen the
    // program waits on is to be shown no sooner. 0 otherwise.
    Micros shown_from() const { return last_due_ && *last_due_ > host_.now() ? *last_due_ : 0; }

    // Counts characters written; when a frame's worth is due, shows the
    // frame and waits until those characters would have taken.
    void wrote(std::size_t characters) {
        if (const auto due = output_.wrote(characters)) {
            host_.present();
            wait_until(*due);
            output_.waited(*due, host_.now());
        }
    }

    // The program waited for a key: the next pause runs from its own start.
    void waited_for_key() {
        pauses_.forget();
        last_due_.reset();
    }

  private:
    void wait_until(Micros due) {
        for (unsigned ms = timer_delay(host_.now(), due); ms > 0;
             ms = timer_delay(host_.now(), due)) {
            host_.sleep(ms);
        }
    }

    Host& host_;
    PauseClock pauses_;
    std::optional<Micros> last_due_;  // the deadline of the last pause
    OutputPacer output_;
};
