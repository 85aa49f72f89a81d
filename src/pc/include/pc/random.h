// Random numbers behind a seam of their own, so a device only shows cells,
// reads keys and waits. The program seeds once from the time of day and then
// draws uniform numbers below a bound; tests put in their own draws.
#pragma once

#include <random>

class Random {
  public:
    virtual ~Random() = default;
    virtual void seed() = 0;
    // Uniform in 0..n-1; n is at least 1.
    virtual unsigned below(unsigned n) = 0;
};

// The program's own generator, seeded from the time of day.
class ClockRandom final : public Random {
  public:
    void seed() override;
    unsigned below(unsigned n) override;

  private:
    std::mt19937 generator_{};
};
