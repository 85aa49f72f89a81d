// The terminal device: shows the PC screen model in a real terminal through
// ncursesw and reads the keyboard as PC key codes. It owns the terminal for
// the whole run and gives it back as it found it on every way out.
//
// What it does for the model: the 80x25 screen is centred in the terminal,
// each present sends only the cells that changed, the terminal cursor sits at
// the model's cursor, and long bursts of text go at the output speed of a
// period machine. What it does for the terminal: raw keys with no break key
// and no flow control, follows window-size changes at any moment, shows a
// notice and holds the program while the window is smaller than 80x25, ends
// on SIGTERM, SIGHUP, SIGQUIT and SIGINT with status 128 + signal, gives the
// terminal back while stopped, and ends when the terminal goes away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pc/device.h"

// Why the program cannot run here, found before anything touches the
// terminal: standard input or output is not a terminal, TERM is missing or
// unknown, or the terminal cannot place the cursor. Nothing when all is well.
std::optional<std::string> terminal_problem();

// What the user chose for the device on the command line.
struct TerminalOptions {
    // Blinking text blinks; off, it is shown steady.
    bool blink = true;
    // Clicks reach the menus where the terminal reports them; off, the
    // terminal's mouse is left alone.
    bool mouse = true;
};

class TerminalDevice : public Device {
  public:
    // The status a run ends with when the terminal has gone away.
    static constexpr int terminal_gone_status = 129;

    // Takes over the terminal; throws std::runtime_error when it cannot.
    explicit TerminalDevice(TerminalOptions options = {});
    // Gives the terminal back, if `finish` has not.
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Ends the run that returned `status` and gives the terminal back as it
    // was. An ending signal that came after the program's last wait still
    // decides the status. After a normal end (status 0) the rows above the
    // model's cursor are printed onto the terminal's normal screen, in their
    // colours, so the final screen stays visible with the cursor below it.
    int finish(int status);

    void attach(const Screen& screen) override;
    bool monochrome() const override;
    void present() override;
    void wrote(std::size_t characters) override;
    Key read_key() override;
    bool key_ready() override;
    void pause(unsigned ms) override;
    void bell() override;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
