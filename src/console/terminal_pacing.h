// The terminal's output speed for long bursts, modelled on the period
// machines at about 50,000 characters a second. Written characters are
// counted from the moment the terminal last showed the model; once a frame's
// worth has piled up (at 30 frames a second) the device must show a frame and
// wait until that many characters would have taken. Anything shorter than a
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

    // The terminal has just shown the model.
    void shown(Micros now) {
        written_ = 0;
        frame_start_ = now;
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
