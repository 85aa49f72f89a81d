// The terminal's output speed: long bursts take the time a period machine
// needed, short texts none. Checked on a virtual clock.
#include "pc/pacing.h"

#include <gtest/gtest.h>

namespace {

// Writes `total` characters `chunk` at a time on a clock that jumps to every
// moment the pacer asks the device to wait for. Returns the time it took.
struct Burst {
    OutputPacer::Micros took = 0;
    int frames = 0;
};

Burst write_burst(std::size_t total, std::size_t chunk) {
    OutputPacer pacer;
    OutputPacer::Micros clock = 5'000'000;
    const OutputPacer::Micros start = clock;
    pacer.shown(clock);
    Burst run;
    for (std::size_t written = 0; written < total; written += chunk) {
        if (const auto due = pacer.wrote(chunk)) {
            ++run.frames;
            if (*due > clock) clock = *due;
            pacer.shown(clock);
        }
    }
    run.took = clock - start;
    return run;
}

TEST(OutputPacer, FiftyThousandCharactersTakeAboutASecond) {
    const Burst run = write_burst(50'000, 1);
    EXPECT_GE(run.took, 990'000u);
    EXPECT_LE(run.took, 1'000'000u);
    EXPECT_GE(run.frames, 30) << "the flood is shown at 30 frames a second or more";
}

TEST(OutputPacer, TextsShorterThanAFrameCostNothing) {
    // The main menu's banner and items, a pager's page, a prophecy.
    for (std::size_t n : {1u, 72u, 500u, 1100u, 1600u}) {
        SCOPED_TRACE(n);
        const Burst run = write_burst(n, 1);
        EXPECT_EQ(run.frames, 0);
        EXPECT_EQ(run.took, 0u);
    }
}

TEST(OutputPacer, ShowingTheScreenStartsTheCountAfresh) {
    OutputPacer pacer;
    pacer.shown(0);
    EXPECT_FALSE(pacer.wrote(OutputPacer::frame_characters - 1));
    pacer.shown(10);  // a pause or a key wait showed the screen
    EXPECT_FALSE(pacer.wrote(OutputPacer::frame_characters - 1));
    const auto due = pacer.wrote(1);
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(*due,
              10 + OutputPacer::frame_characters * 1'000'000 / OutputPacer::characters_per_second);
}

TEST(OutputPacer, BigWritesWaitForAllTheirCharacters) {
    const Burst run = write_burst(50'000, 5'000);
    EXPECT_EQ(run.took, 1'000'000u);
}

}  // namespace
