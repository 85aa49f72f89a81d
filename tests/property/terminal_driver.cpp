// The terminal side of the terminal tests: runs the real terminal device on
// the terminal it is started in (the test's pseudo-terminal).
//
//   sudbinka_terminal_driver draw SEED BATCHES [steady] [nonblocking] [plain]
//     Draws the drawing script through the device. After each batch it shows
//     the screen, writes the batch marker and waits for the script's key,
//     which must arrive as the PC key the script names. At the end it gives
//     the terminal back as the program does after its credits. With
//     "steady" the device has blinking turned off. With "nonblocking" the
//     terminal is left non-blocking, as a program run before may leave it,
//     so that a full terminal refuses writes instead of waiting, and before
//     each present the driver fills the terminal nearly full with a string
//     the terminal ignores: a reader that stops then leaves the device a
//     terminal that fills in the middle of its present. With "plain" the
//     script types no key as UTF-8 text, for a locale without UTF-8.
//   sudbinka_terminal_driver keys [nomouse]
//     Writes marker 0 once it holds the terminal, reads keys until F10 and
//     then shows, with marker 1, one line, "keys N sum S", the
//     number of keys before F10 and a checksum of their codes in order. After
//     the first key and after each F9 it stays busy for a moment, as a
//     reading's calculation does, so whatever is typed meanwhile piles up in
//     the terminal. A click counts as a key, with its cell; with "nomouse"
//     the device leaves the terminal's mouse alone.
//
// Exit status: 0 done, 2 the terminal is unusable, 3 a key arrived wrong, or
// the device's own status when the run had to end early.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "console/console.h"
#include "drawing_script.h"
#include "terminal/terminal_device.h"

namespace {

// All of `bytes`, waiting while a non-blocking terminal is full; a terminal
// gone away ends the run at the next key.
void write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t r = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (r > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(r));
        } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, -1);
        } else {
            return;
        }
    }
}

void write_marker(int batch) {
    write_out(std::string(batch_marker_start) + std::to_string(batch) + batch_marker_end);
}

// An operating-system command no terminal acts on, of nearly all a Linux
// pseudo-terminal holds (20 KB).
void fill_terminal() {
    static const std::string filler = "\x1b]7771;" + std::string(20'400, 'f') + "\a";
    write_out(filler);
}

int draw(TerminalDevice& device, Console& con, std::uint32_t seed, int batches, bool fill,
         bool utf8_keys) {
    DrawingScript script(seed, utf8_keys);
    for (int batch = 0; batch < batches; ++batch) {
        script.draw_batch(con);
        if (fill) fill_terminal();
        device.present();
        write_marker(batch);
        const TypedKey& typed = script.next_key();
        const Key got = device.read_key();
        if (got != typed.key) {
            std::fprintf(stderr, "terminal driver: %s arrived as %d,%d, not %d,%d\n", typed.name,
                         got.code, got.scan, typed.key.code, typed.key.scan);
            return 3;
        }
    }
    return 0;
}

int count_keys(TerminalDevice& device, Console& con) {
    constexpr Key f9{0, 67};
    constexpr Key f10{0, 68};
    // Ready: the terminal's modes are the program's from here on.
    device.present();
    write_marker(0);
    std::uint64_t keys = 0;
    std::uint64_t sum = 0;
    for (Key k = device.read_key(); k != f10; k = device.read_key()) {
        if (keys == 0 || k == f9) device.pause(300);
        ++keys;
        sum = key_checksum(sum, k);
    }
    con.write_text("keys " + std::to_string(keys) + " sum " + std::to_string(sum));
    device.present();
    write_marker(1);
    device.read_key();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    bool steady = false;
    bool nonblocking = false;
    bool plain = false;
    bool flags_known = true;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "steady") == 0) {
            steady = true;
        } else if (std::strcmp(argv[i], "nonblocking") == 0) {
            nonblocking = true;
        } else if (std::strcmp(argv[i], "plain") == 0) {
            plain = true;
        } else {
            flags_known = false;
        }
    }
    const bool drawing = argc >= 4 && flags_known && std::strcmp(argv[1], "draw") == 0;
    const bool counting = (argc == 2 || (argc == 3 && std::strcmp(argv[2], "nomouse") == 0)) &&
                          std::strcmp(argv[1], "keys") == 0;
    if (!drawing && !counting) {
        std::fprintf(
            stderr,
            "usage: sudbinka_terminal_driver draw SEED BATCHES [steady] [nonblocking] [plain] | "
            "keys [nomouse]\n");
        return 2;
    }
    if (nonblocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    if (const auto problem = terminal_problem()) {
        std::fprintf(stderr, "terminal driver: %s\n", problem->c_str());
        return 2;
    }
    try {
        TerminalOptions options;
        options.blink = !steady;
        options.mouse = !(counting && argc == 3);
        TerminalDevice device(options);
        ClockRandom random;
        Console con(device, random);
        con.init_console();
        int status = 0;
        try {
            if (drawing) {
                status = draw(device, con,
                              static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)),
                              std::atoi(argv[3]), nonblocking, !plain);
            } else {
                status = count_keys(device, con);
            }
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        return device.finish(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terminal driver: %s\n", e.what());
    }
    return 1;
}
