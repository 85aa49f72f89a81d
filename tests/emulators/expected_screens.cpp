// The screens the emulator tests expect, drawn by the program itself: each is
// a whole run on the scripted test device that presses the keys leading to one
// screen and then runs out, so the screen holds exactly what the program drew
// there. The emulator test types the same keys into a real terminal and
// compares what it sees with these cells.
//
//   sudbinka_expected_screens FILE
//
// FILE gets one block a screen: "screen NAME", "cursor X Y" (where the
// program's cursor stands, 1-based), then 25 lines of each map:
// "text" (code page 437 shown as UTF-8), "fg" and "bg" (one hex digit a PC
// colour, '-' for the terminal's own colour) and "blink" ('b' or '.').

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/run_program.h"
#include "screen_text.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

// The details the emulator test types for its reading (emulator_test.py).
constexpr std::string_view reading_name = "Brenka";
constexpr std::string_view reading_number = "7";
constexpr std::string_view reading_day = "pon";

void past_intro_and_speed(ScriptedDevice& dev) {
    dev.key(keys::ch(' '));  // any key ends the intro
    dev.key(keys::enter);    // the first speed
}

void to_details_form(ScriptedDevice& dev) {
    past_intro_and_speed(dev);
    dev.key(keys::enter);  // START SUDBINKE
}

void to_type_menu(ScriptedDevice& dev) {
    to_details_form(dev);
    dev.line(reading_name).line(reading_number).line(reading_day);
}

void to_love_reading(ScriptedDevice& dev) {
    to_type_menu(dev);
    dev.key(keys::enter);  // Ljubavna Sudbinka
}

void to_credits(ScriptedDevice& dev) {
    past_intro_and_speed(dev);
    dev.keys({keys::down, keys::down, keys::down, keys::enter});  // IZLAZAK IZ SUDBINKE
}

struct Scene {
    std::string_view name;
    void (*script)(ScriptedDevice&);
};

// The reading's script runs out in its stream of prophecies: the result
// frame, the first prophecy and the stream box are drawn. Which prophecies
// they show differs from run to run; the emulator test knows where.
const Scene scenes[] = {
    {"intro", [](ScriptedDevice&) {}},
    {"speed-menu", [](ScriptedDevice& d) { d.key(keys::ch(' ')); }},
    {"main-menu", past_intro_and_speed},
    {"details-form", to_details_form},
    {"type-menu", to_type_menu},
    {"love-reading", to_love_reading},
    {"credits", to_credits},
};

char colour_digit(int colour, bool own) {
    return own ? '-' : "0123456789abcdef"[colour & 15];
}

void write_screen(std::ofstream& out, std::string_view name, const Screen& s) {
    out << "screen " << name << '\n';
    out << "cursor " << s.cursor_x() << ' ' << s.cursor_y() << '\n';
    for (int y = 1; y <= Screen::rows; ++y)
        out << "text  " << row_text(s, y) << '\n';
    for (int y = 1; y <= Screen::rows; ++y) {
        out << "fg    ";
        for (int x = 1; x <= Screen::columns; ++x) {
            out << colour_digit(s.cell(x, y).attr.fg, s.cell(x, y).attr.own_fg);
        }
        out << '\n';
    }
    for (int y = 1; y <= Screen::rows; ++y) {
        out << "bg    ";
        for (int x = 1; x <= Screen::columns; ++x) {
            out << colour_digit(s.cell(x, y).attr.bg, s.cell(x, y).attr.own_bg);
        }
        out << '\n';
    }
    for (int y = 1; y <= Screen::rows; ++y)
        out << "blink " << blink_map(s, y) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    for (const Scene& scene : scenes) {
        ScriptedDevice dev;
        scene.script(dev);
        Console con(dev, dev.random);
        ProgramState state;
        run_program(con, state);
        write_screen(out, scene.name, con.screen());
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
