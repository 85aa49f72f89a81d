// The whole program on the scripted device: start-up, the main loop's
// dispatch and flag handling, and the way out through the credits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "screen_end.h"
#include "screen_text.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

using namespace keys;

// The intro's closing wait takes any key; Enter then picks the first speed.
const std::vector<Key> start_up = {ch(' '), enter};
const std::vector<Key> leave = {down, down, down, enter};

struct ProgramRun {
    ScriptedDevice dev;
    Console con{dev, dev.random};
    ProgramState state;

    ProgramRun(ExpectedEnd end, const std::vector<std::vector<Key>>& parts) {
        for (const auto& part : parts)
            for (Key k : part)
                dev.key(k);
        run_whole_program(end, con, state);
    }
};

std::vector<Key> details(std::string_view name, std::string_view number, std::string_view day) {
    std::vector<Key> ks;
    for (std::string_view entry : {name, number, day}) {
        for (char c : entry)
            ks.push_back(ch(c));
        ks.push_back(enter);
    }
    return ks;
}

}  // namespace

TEST(Program, StartsUpLoopsAndLeavesThroughTheCredits) {
    ProgramRun run(ScreenEnd::returned, {start_up, leave});
    EXPECT_EQ(run.dev.keys_left(), 0u);
    EXPECT_TRUE(run.con.break_disabled());
    EXPECT_TRUE(run.dev.random.seeded());
    EXPECT_EQ(run.state.choice, "Izlazak");
    EXPECT_EQ(run.state.step_delay, 2);
    EXPECT_EQ(row_text(run.con.screen(), 2, 33, 47), "S U D B I N K A");
    EXPECT_EQ(run.con.screen().cursor_y(), 6);
    // intro (bands and the 500 ms wait) plus one main menu at the chosen pace
    EXPECT_EQ(run.dev.clock_ms(), 25u * (45 + 41) + 500 + 159u * 2);
}

TEST(Program, RateChangeRunsTheSpeedMenuAndTheNextMenuUsesItsPace) {
    for (Key rate_key : {alt_r, ctrl_s}) {
        SCOPED_TRACE(rate_key.code);
        // Alt+R, then the fastest class (30 ms), then leave.
        ProgramRun run(ScreenEnd::returned,
                       {start_up, {rate_key, down, down, down, down, down, enter}, leave});
        EXPECT_EQ(run.state.step_delay, 30);
        EXPECT_EQ(run.dev.clock_ms(), 25u * (45 + 41) + 500 + 159u * 2 + 159u * 30);
    }
}

TEST(Program, EscInTheTypeMenuSkipsTheReadingAndLeavesCancelledSet) {
    ProgramRun run(ScreenEnd::returned,
                   {start_up, {enter}, details("Ana", "7", "petak"), {esc}, leave});
    EXPECT_TRUE(run.state.cancelled);
    EXPECT_EQ(run.state.name, "Ana");
    EXPECT_EQ(run.state.number, "7");
    EXPECT_EQ(run.state.day, "petak");
    // No reading ran: it would have drawn from the random source.
    EXPECT_EQ(run.dev.random_draws(), 0u);
}

TEST(Program, HiddenProphecyFlagsLastOnlyForTheirOwnPass) {
    // Both flags are set in the first pass (then cancelled); the pass that
    // leaves starts by clearing them again.
    ProgramRun run(ScreenEnd::returned,
                   {start_up, {enter}, details("Brenka", "1", "2"), {ch('@'), esc}, leave});
    EXPECT_FALSE(run.state.at_pressed);
    EXPECT_FALSE(run.state.name_matches);
    EXPECT_TRUE(run.state.cancelled);
}

TEST(Program, PagersReturnToAFreshMainMenu) {
    ProgramRun history(ScreenEnd::returned, {start_up, {down, enter, esc}, leave});
    ProgramRun about(ScreenEnd::returned, {start_up, {down, down, enter, esc}, leave});
    EXPECT_EQ(about.dev.keys_left(), 0u);
}

TEST(Program, ARunThatEndsEarlyReportsTheDevicesStatus) {
    ProgramRun run(ScreenEnd::waiting, {start_up, {down}});
    EXPECT_EQ(run.state.choice, "Povijest");
}
