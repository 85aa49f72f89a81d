// The web device: shows the PC screen model on the page and hands the
// program the keys the page received. The program runs on the browser's one
// thread and gives it back whenever it waits (a key, a pause, a frame of
// the calculation effect), through Asyncify; only then can the page draw or
// deliver keys.
//
// What a present does, at the program's next wait (the page can paint only
// then): it records in the page frame which cells differ from what the page
// was last given, and asks the page for a paint, where it paints only those
// cells. The page frame is the screen as the page is to show it (termbox2's
// front buffer), with a mark on each cell the page has not painted yet; the
// one other copy, `seen_`, says why where it is declared. Blinking and the
// cursor are the page's own, at the PC's rate.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "pc/device.h"
#include "pc/screen.h"
#include "web/pacing.h"

// What the page reads to draw, at the address sudbinka_frame() gives.
struct PageFrame {
    // Per cell: bits 0-7 the code page 437 character, 8-11 the foreground,
    // 12-14 the background, 15 blink.
    std::array<std::uint32_t, Screen::columns * Screen::rows> cells{};
    // Per cell: 1 while the page has not painted the cell as it is now.
    std::array<std::uint8_t, Screen::columns * Screen::rows> unpainted{};
    std::int32_t cursor_x = 1;  // 1-based screen column of the cursor
    std::int32_t cursor_y = 1;
};

class WebDevice : public Device {
  public:
    WebDevice();
    ~WebDevice() override;
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    // The device the page's keys go to, while one exists.
    static WebDevice* current() { return current_; }

    // A key from the page; wakes the program if it waits for one.
    void push_key(Key k);
    // Waits for a key or the page's start-again button, whichever comes first.
    void wait_for_start_again();

    void attach(const Screen& screen) override;
    bool monochrome() const override { return false; }
    void present() override;
    void wrote(std::size_t characters) override;
    Key read_key() override;
    bool key_ready() override { return !keys_.empty(); }
    void pause(unsigned ms) override;
    void bell() override;

    // The browser side of the pacing: the clock, the timer, the page's
    // coming paint, the present.
    struct Host {
        WebDevice& device;
        std::uint64_t now() const;
        void sleep(unsigned ms) const;
        std::uint64_t next_paint() const;
        void hand_over() const { device.hand_over(); }
        void present() const { device.show(Cause::output); }
    };

  private:
    // Why the page is given a frame: the program showed its screen, or the
    // output speed shows a frame of a long burst.
    enum class Cause { program, output };
    void show(Cause cause);
    // Before the thread goes to the browser: the present the program asked
    // for, if it is still due.
    void hand_over();
    void wait_for_key();

    static WebDevice* current_;

    const Screen* screen_ = nullptr;
    // Besides the page frame, the model's cells as the last present saw
    // them: a present then passes over an unchanged row with one comparison.
    std::array<Cell, Screen::columns * Screen::rows> seen_{};
    std::uint64_t presented_revision_ = 0;
    bool present_due_ = false;
    bool frame_valid_ = false;
    std::deque<Key> keys_;
    Host host_{*this};
    WebPacing<Host> pacing_{host_};
};

// The page frame of the device that runs now.
extern PageFrame page_frame;
