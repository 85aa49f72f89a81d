// The terminal device's time keeping on a virtual clock: back-to-back pauses
// keep to the sum of their lengths however late each wake-up is, a pause
// after a key wait or a long piece of work runs from its own start, and the
// calculation flood keeps the output speed through late wake-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/pacing.h"

namespace {

using Micros = std::uint64_t;

// A run of pauses on a clock where every wake-up is `late` after the
// deadline and every step does `work` before its pause (drawing and
// presenting). Returns when the run ends.
Micros run_pauses(PauseClock& clock, Micros start, const std::vector<Micros>& lengths, Micros work,
                  Micros late) {
    Micros now = start;
    for (Micros length : lengths) {
        now += work;
        const Micros deadline = clock.start(now, length);
        now = std::max(now, deadline) + late;
    }
    return now;
}

TEST(PauseClock, BackToBackPausesKeepToTheirSum) {
    struct Case {
        const char* name;
        std::vector<Micros> lengths;
        Micros work, late;
    };
    const std::vector<Case> cases = {
        {"main menu at 2 ms, wake-ups 80 us late", std::vector<Micros>(159, 2'000), 150, 80},
        {"main menu at 30 ms, wake-ups 150 us late", std::vector<Micros>(159, 30'000), 150, 150},
        {"present costing most of the pause", std::vector<Micros>(159, 2'000), 1'800, 150},
        {"intro bands and the closing wait",
         [] {
             std::vector<Micros> l;
             for (Micros d = 9; d >= 1; --d)
                 l.insert(l.end(), 25, d * 1'000);
             l.insert(l.end(), 25 * 41, 1'000);
             l.push_back(500'000);
             return l;
         }(),
         60, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseClock clock;
        const Micros start = 1'000'000;
        Micros sum = 0;
        for (Micros l : c.lengths)
            sum += l;
        const Micros took = run_pauses(clock, start, c.lengths, c.work, c.late);
        // Only the first step's work and the last wake-up are left over.
        EXPECT_EQ(took - start, sum + c.work + c.late);
    }
}

TEST(PauseClock, AKeyWaitStartsAfresh) {
    PauseClock clock;
    EXPECT_EQ(clock.start(1'000, 30'000), 31'000u);
    clock.forget();  // the program waited for a key until 31'100
    EXPECT_EQ(clock.start(31'100, 30'000), 61'100u);
}

TEST(PauseClock, WorkLongerThanThePauseStartsAfresh) {
    PauseClock clock;
    EXPECT_EQ(clock.start(0, 2'000), 2'000u);
    // 5 ms of work after the deadline: a chained pause would already be
    // over, so it runs its whole length from now instead.
    EXPECT_EQ(clock.start(7'000, 2'000), 9'000u);
    // Work that fits in the pause is taken out of it.
    EXPECT_EQ(clock.start(9'500, 2'000), 11'000u);
    // Exactly at the chained deadline still chains.
    EXPECT_EQ(clock.start(13'000, 2'000), 13'000u);
}

TEST(OutputPacer, FloodKeepsItsSpeedThroughLateWakeUps) {
    for (Micros late : {0u, 200u, 5'000u}) {
        SCOPED_TRACE(late);
        OutputPacer pacer;
        Micros now = 2'000'000;
        const Micros start = now;
        pacer.shown(now);
        for (int i = 0; i < 50'000; ++i) {
            if (const auto due = pacer.wrote(1)) {
                now = std::max(now, *due) + late;
                pacer.waited(*due, now);
            }
        }
        // 30 frames of 1,666 characters at 50,000 a second, plus the last
        // wake-up's lateness; not 30 times it.
        const Micros frames = 50'000 / OutputPacer::frame_characters;
        EXPECT_EQ(now - start, frames * OutputPacer::frame_characters * 1'000'000 /
                                       OutputPacer::characters_per_second +
                                   late);
    }
}

TEST(OutputPacer, AWaitHeldUpForLongCountsFromNow) {
    OutputPacer pacer;
    pacer.shown(0);
    const auto due = pacer.wrote(OutputPacer::frame_characters);
    ASSERT_TRUE(due.has_value());
    // Stopped for ten seconds in the wait: no rush to catch up afterwards.
    pacer.waited(*due, 10'000'000);
    const auto next = pacer.wrote(OutputPacer::frame_characters);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, 10'000'000 + *due);
}

}  // namespace
