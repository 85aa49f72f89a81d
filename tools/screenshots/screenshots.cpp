// Draws the pictures of the screens shown in docs/screens.md. Each picture is a
// whole run of the program on the scripted test device: the script presses
// the keys that lead to one screen and then runs out, which ends the run with
// the screen holding exactly what the program drew there. Random draws are
// forced and the details are fixed, so the pictures change only when a
// screen does.
//
//   sudbinka_screenshots DIR    writes DIR/intro.svg, DIR/speed-menu.svg, ...

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "core/run_program.h"
#include "screen_svg.h"
#include "screen_text.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

// The details every reading picture is built from.
constexpr std::string_view picture_name = "Marko";
constexpr std::string_view picture_number = "3";
constexpr std::string_view picture_day = "petak";

// The calculation effect draws this many random characters before the first
// prophecy; the pictures force the prophecies drawn after them.
constexpr unsigned calculation_draws = 50000;
// Love table rows: the first prophecy, then the stream.
constexpr unsigned first_prophecy = 17;
constexpr unsigned stream_rows[] = {1, 13, 8, 19, 3, 11, 5, 16, 14, 12, 18, 2, 15, 6, 4, 7};
// Love and school readings pause this long between prophecies of the stream.
constexpr unsigned stream_pause_ms = 50;

void past_intro_and_speed(ScriptedDevice& dev) {
    dev.key(keys::enter);  // any key ends the intro
    dev.key(keys::enter);  // the slowest machine class
}

void to_main_menu(ScriptedDevice& dev) {
    past_intro_and_speed(dev);
}

void to_type_menu(ScriptedDevice& dev) {
    past_intro_and_speed(dev);
    dev.key(keys::enter);  // START SUDBINKE
    dev.line(picture_name).line(picture_number).line(picture_day);
}

void to_love_reading(ScriptedDevice& dev) {
    to_type_menu(dev);
    dev.key(keys::enter);  // Ljubavna Sudbinka

    std::vector<unsigned> draws(calculation_draws, 0);
    draws.push_back(first_prophecy);
    draws.insert(draws.end(), std::begin(stream_rows), std::end(stream_rows));
    dev.force_random(draws);
}

void to_history(ScriptedDevice& dev) {
    past_intro_and_speed(dev);
    dev.keys({keys::down, keys::enter});  // POVIJEST SUDBINKE
}

void to_credits(ScriptedDevice& dev) {
    past_intro_and_speed(dev);
    dev.keys({keys::down, keys::down, keys::down, keys::enter});  // IZLAZAK IZ SUDBINKE
}

struct Scene {
    std::string_view file;
    std::string_view title;
    void (*script)(ScriptedDevice&);
    // A text the screen draws; without it the screen is not there yet and
    // the old picture is kept.
    std::string_view shows;
    // Prophecies to let run into the stream box before the picture is taken.
    unsigned stream_entries = 0;
};

const Scene scenes[] = {
    {"intro.svg", "Sudbinka: the intro", [](ScriptedDevice&) {},
     "Pritisnite bilo koju tipku za nastavak!"},
    {"speed-menu.svg", "Sudbinka: the speed menu", [](ScriptedDevice& d) { d.key(keys::enter); },
     "Odaberite brzinu vaseg kompjutera:"},
    {"main-menu.svg", "Sudbinka: the main menu", to_main_menu, "GLAVNI MENI"},
    {"details.svg", "Sudbinka: the details form and the reading-type menu", to_type_menu,
     "Odaberite tip sudbinke:"},
    {"reading.svg", "Sudbinka: a love reading, its result and its stream of prophecies",
     to_love_reading, "REZULTATI IZRACUNAVANJA:", 14},
    {"history.svg", "Sudbinka: the first page of the history", to_history, "POVIJEST SUDBINKE:"},
    {"credits.svg", "Sudbinka: the closing credits", to_credits, "Version: 1.1 b"},
};

struct Run {
    Screen screen;
    std::uint64_t clock_ms = 0;
};

// One run of the whole program. With `extra_key_at`, one more key that the
// stream reads and drops arrives at that moment on the virtual clock, so the
// stream goes on until then and for one prophecy more.
Run run_scene(const Scene& scene, std::uint64_t extra_key_at = 0) {
    ScriptedDevice dev;
    scene.script(dev);
    if (extra_key_at != 0) dev.key(keys::ch('x'), extra_key_at);
    Console con(dev, dev.random);
    ProgramState state;
    run_program(con, state);
    return {con.screen(), dev.clock_ms()};
}

Screen capture(const Scene& scene) {
    if (scene.stream_entries == 0) return run_scene(scene).screen;
    // The first run ends at the stream's first look for a key, after its first
    // prophecy; the second lets the stream run on until the wanted one.
    const std::uint64_t first_poll = run_scene(scene).clock_ms;
    return run_scene(scene, first_poll + (scene.stream_entries - 2) * stream_pause_ms).screen;
}

bool shows(const Screen& screen, std::string_view text) {
    for (const std::string& row : screen_rows(screen)) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    int missing = 0;
    for (const Scene& scene : scenes) {
        const Screen screen = capture(scene);
        const std::filesystem::path file = dir / scene.file;
        if (!shows(screen, scene.shows)) {
            std::fprintf(stderr, "no picture %s: the screen does not show \"%.*s\" yet\n",
                         file.c_str(), static_cast<int>(scene.shows.size()), scene.shows.data());
            ++missing;
            continue;
        }
        std::ofstream(file, std::ios::binary) << screen_svg::picture(screen, scene.title);
        std::printf("%s\n", file.c_str());
    }
    return missing == 0 ? 0 : 1;
}
