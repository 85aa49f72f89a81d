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
// up. It never spins.
//
// The host gives the time in microseconds (`now`), the timer (`sleep`,
// which hands control to the browser) and the present before a frame of
// the burst is waited for (`present`), so the rules can be checked on a
// virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>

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

    // A pause of `ms` milliseconds, chained to the one before it.
    void pause(unsigned ms) { wait_until(pauses_.start(host_.now(), Micros{ms} * 1000)); }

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
    void waited_for_key() { pauses_.forget(); }

  private:
    void wait_until(Micros due) {
        for (unsigned ms = timer_delay(host_.now(), due); ms > 0;
             ms = timer_delay(host_.now(), due)) {
            host_.sleep(ms);
        }
    }

    Host& host_;
    PauseClock pauses_;
    OutputPacer output_;
};
