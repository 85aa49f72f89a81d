// The seam between the console and whatever shows it. The console keeps the
// screen model and the DOS rules; a device only shows that model, hands out
// keys and waits. The terminal device is what users run; the scripted test
// device replays keys on a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>

class Screen;

// One key press as the PC reports it: a character key has its code; a key
// without a character (arrows, function keys, Alt combinations) has code 0
// and its scan code. A mouse click or a finger's tap on the screen comes the
// same way, as code 0 and `scan::pointer`, with the cell it landed on.
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    // The pointer's cell, 1-based; 0 for every key of the keyboard.
    std::uint8_t column = 0;
    std::uint8_t row = 0;

    bool operator==(const Key&) const = default;
};

// Thrown by a device when the run must end at once: a terminating signal, a
// terminal that went away, or a test script that ran out. `run_program` turns
// it into the exit status; nothing below `main` calls exit.
struct ProgramExit {
    int status = 0;
};

class Device {
  public:
    virtual ~Device() = default;

    // The screen this device shows from now on.
    virtual void attach(const Screen& screen) = 0;
    // True when the display can show no colours.
    virtual bool monochrome() const = 0;

    // Shows the model as it is now.
    virtual void present() = 0;
    // Told after every text written, so a device with an output speed can
    // show long bursts as they happen.
    virtual void wrote(std::size_t characters) = 0;
    // Waits for the next key.
    virtual Key read_key() = 0;
    // True when a key can be read without waiting.
    virtual bool key_ready() = 0;
    // Waits ms milliseconds.
    virtual void pause(unsigned ms) = 0;
    virtual void bell() = 0;
};
