/*
 * Draws bounded numbers from a Mersenne Twister seeded by the clock.
 */
#include "pc/random.h"

#include <chrono>

void ClockRandom::seed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::seed_seq seed{static_cast<unsigned>(us), static_cast<unsigned>(us >> 32)};
    generator_.seed(seed);
}

unsigned ClockRandom::below(unsigned n) {
    // With n = 0, n - 1 would wrap to the largest unsigned value.
    return std::uniform_int_distribution<unsigned>(0, n - 1)(generator_);
}
