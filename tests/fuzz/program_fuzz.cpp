// Fuzz target: the whole program on the scripted device, driven by arbitrary
// keys and random draws. Whatever is typed, every screen must keep the model
// whole each time it is shown, and the run must end only through the credits
// or by running out of keys; a screen that loops without reading a key shows
// up as a timeout.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "core/run_program.h"
#include "pc/screen.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "program fuzz: %s\n", what);
    std::abort();
}

void expect(bool holds, const char* what) {
    if (!holds) fail(what);
}

class CheckingDevice : public ScriptedDevice {
  public:
    void present() override {
        ScriptedDevice::present();
        const Screen& s = screen();
        const Window& w = s.window();
        expect(w.left >= 1 && w.left <= w.right && w.right <= Screen::columns && w.top >= 1 &&
                   w.top <= w.bottom && w.bottom <= Screen::rows,
               "window outside the screen");
        expect(s.cursor_x() >= w.left && s.cursor_x() <= w.right && s.cursor_y() >= w.top &&
                   s.cursor_y() <= w.bottom,
               "cursor outside the window");
        if (s.revision() == checked_revision_) return;
        checked_revision_ = s.revision();
        for (int y = 1; y <= Screen::rows; ++y) {
            for (int x = 1; x <= Screen::columns; ++x) {
                const Attribute& a = s.cell(x, y).attr;
                expect(a.fg <= 15 && a.bg <= 7, "cell attribute out of range");
            }
        }
    }

  private:
    std::uint64_t checked_revision_ = ~std::uint64_t{0};
};

Key fuzzed_key(FuzzedDataProvider& in) {
    // Mostly the keys the screens react to, so runs get past the menus.
    switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            return keys::enter;
        case 1:
            return keys::esc;
        case 2:
            return keys::up;
        case 3:
            return keys::down;
        case 4: {
            Key k{0, in.ConsumeIntegral<std::uint8_t>()};
            // The pointer, on a cell of the screen or beyond it.
            if (k.scan == scan::pointer) {
                k.column = in.ConsumeIntegralInRange<std::uint8_t>(0, 90);
                k.row = in.ConsumeIntegralInRange<std::uint8_t>(0, 30);
            }
            return k;
        }
        case 5:
            return keys::ch(static_cast<char>(in.ConsumeIntegralInRange('0', '9')));
        default:
            return Key{in.ConsumeIntegral<std::uint8_t>(), 0};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    CheckingDevice dev;
    std::vector<unsigned> draws(in.ConsumeIntegralInRange(0, 64));
    for (unsigned& d : draws)
        d = in.ConsumeIntegral<unsigned>();
    dev.force_random(std::move(draws));
    while (in.remaining_bytes() > 0) {
        const Key k = fuzzed_key(in);
        dev.key(k, in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange(0, 5000));
    }
    Console con(dev, dev.random);
    ProgramState state;
    const int status = run_program(con, state);
    expect(status == 0 || status == ScriptedDevice::script_ended, "unexpected exit status");
    return 0;
}
