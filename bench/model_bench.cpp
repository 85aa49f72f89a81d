// Microbenchmarks of the screen model's hot paths, on a device that shows
// nothing: text written with wrapping and scrolling inside a panel, blanking
// a window, and the readings' calculation effect of 50,000 random characters.
// The device draws its random numbers as the terminal device does, so the
// flood costs here what it costs the program before any output.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "console/console.h"
#include "pc/device.h"

namespace {

class SilentDevice : public Device {
  public:
    void attach(const Screen&) override {}
    bool monochrome() const override { return false; }
    void present() override {}
    void wrote(std::size_t) override {}
    Key read_key() override { return {}; }
    bool key_ready() override { return false; }
    void pause(unsigned) override {}
    void bell() override {}
};

// A prophecy-sized text, 255 characters, into the reading's red work panel
// (61 by 19): every write wraps four times and, once the panel is full,
// scrolls it.
void write_text_wrap_scroll(benchmark::State& state) {
    SilentDevice device;
    ClockRandom random;
    Console con(device, random);
    con.init_console();
    con.set_window(11, 3, 71, 21);
    con.set_background(4);
    con.set_text_colour(15);
    std::string text;
    for (int i = 0; i < 255; ++i)
        text += static_cast<char>('A' + i % 26);
    for (auto _ : state) {
        con.write_text(text);
        benchmark::DoNotOptimize(con.screen().cell(11, 21));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(write_text_wrap_scroll);

// One character at a time, as the line editor echoes and the flood writes.
void write_text_single_characters(benchmark::State& state) {
    SilentDevice device;
    ClockRandom random;
    Console con(device, random);
    con.init_console();
    con.set_window(11, 3, 71, 21);
    for (auto _ : state) {
        for (char c = 'a'; c <= 'z'; ++c)
            con.write_text(std::string_view(&c, 1));
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(write_text_single_characters);

void clear_window_whole_screen(benchmark::State& state) {
    SilentDevice device;
    ClockRandom random;
    Console con(device, random);
    con.init_console();
    unsigned colour = 0;
    for (auto _ : state) {
        con.set_background(colour++);
        con.clear_window();
        benchmark::DoNotOptimize(con.screen().cell(80, 25));
    }
}
BENCHMARK(clear_window_whole_screen);

// One frame of the main menu's grey panel at its widest: 43 by 14 cells.
void clear_window_panel_frame(benchmark::State& state) {
    SilentDevice device;
    ClockRandom random;
    Console con(device, random);
    con.init_console();
    for (auto _ : state) {
        con.set_window(17, 10, 59, 23);
        con.set_background(7);
        con.set_text_colour(15);
        con.clear_window();
        benchmark::DoNotOptimize(con.screen().cell(59, 23));
    }
}
BENCHMARK(clear_window_panel_frame);

// The whole calculation effect: 10 rounds of 5,000 single characters, codes
// 32 to 255, into the red work panel.
void calculation_flood(benchmark::State& state) {
    SilentDevice device;
    ClockRandom random;
    Console con(device, random);
    con.init_console();
    con.set_window(11, 3, 71, 21);
    con.set_background(4);
    con.set_text_colour(15);
    for (auto _ : state) {
        for (int i = 0; i < 50'000; ++i) {
            const auto code = static_cast<char>(con.random_below(224) + 32);
            con.write_text(std::string_view(&code, 1));
        }
        benchmark::DoNotOptimize(con.screen().cell(11, 3));
    }
    state.SetItemsProcessed(state.iterations() * 50'000);
    state.SetLabel("50,000 characters");
}
BENCHMARK(calculation_flood)->Unit(benchmark::kMillisecond);

}  // namespace
