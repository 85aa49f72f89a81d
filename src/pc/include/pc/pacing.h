// The terminal device's time keeping: the deadlines of the program's pauses,
// and the output speed for long bursts.
//
// Pauses pace every animation, hundreds of them back to back with a present
// between each, and a sleep always wakes a little late. So a pause that
// follows the last one closely ends at the last one's deadline plus its own
// length, not at now plus its length: the late wake-up and the present are
// taken out of this pause instead of adding up, and an animation of n steps
// of d milliseconds takes n x d. "Closely" means the chained deadline is
// still ahead: if the work between took longer than the pause, or the
// program waited for a key, the pause runs from now.
//
// The output speed is modelled on the period machines at about 50,000
// characters a second. Written characters are counted from the moment the
// terminal last showed the model; once a frame's worth has piled up (at 30
// frames a second) the device must show a frame and wait until that many
// characters would have taken. Anything shorter than a
// frame (menus, pages, prophecies) appears at once and costs no time, while
// the readings' 50,000-glyph flood takes about a second to fill the panel.
// Time is passed in, in microseconds, so the model can be checked without a
// clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class OutputPacer {
  public:
    using Micros = std::uint64_t;

    static constexpr std::uint64_t characters_per_second = 50'000;
    static constexpr std::uint64_t frames_per_second = 30;
    static constexpr std::size_t frame_characters = characters_per_second / frames_per_second;
    static constexpr Micros frame_micros = 1'000'000 / frames_per_second;

    // The terminal has just shown the model.
    void shown(Micros now) {
        written_ = 0;
        frame_start_ = now;
    }

    // The device has waited until `due`, the moment `wrote` gave it, and is
    // back at `now`. The next frame counts from `due` so that the flood keeps
    // its speed however late the wake-ups; after a wait that ran on for
    // longer than a frame (the process was stopped) it counts from now.
    void waited(Micros due, Micros now) {
        written_ = 0;
        frame_start_ = now < due + frame_micros ? due : now;
    }

    // Counts n characters written. When a frame's worth is due, returns the
    // moment until which the device, having shown the frame, must wait.
    std::optional<Micros> wrote(std::size_t n) {
        written_ += n;
        if (written_ < frame_characters) return std::nullopt;
        return frame_start_ + written_ * 1'000'000 / characters_per_second;
    }

  private:
    std::size_t written_ = 0;
    Micros frame_start_ = 0;
};

class PauseClock {
  public:
    using Micros = std::uint64_t;

    // The deadline of a pause of `length` that starts at `now`.
    Micros start(Micros now, Micros length) {
        Micros deadline = now + length;
        if (last_ && *last_ + length >= now) deadline = *last_ + length;
        last_ = deadline;
        return deadline;
    }

    // The program waited for something other than time (a key, a window big
    // enough): the next pause runs from its own start.
    void forget() { last_.reset(); }

  private:
    std::optional<Micros> last_;
};
