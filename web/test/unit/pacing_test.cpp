// The web device's waits on a virtual clock: a browser timer that takes
// whole milliseconds and wakes late, a present that costs time, a page that
// paints 30 frames a second. Paced animations keep to the sum of their
// pauses, the calculation effect keeps its output speed at 30 frames a
// second, a key wait starts the chain anew, and nothing waits in a loop of
// tiny sleeps.
#include "web/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Micros = std::uint64_t;

// The browser as the device sees it: `sleep` hands control back and the
// timer comes back `late` after the whole milliseconds asked for; every
// present and every step of the program's own work costs time too.
struct VirtualPage {
    Micros clock = 7'000'000;
    Micros late = 0;
    Micros present_cost = 0;
    int sleeps = 0;
    int presents = 0;
    std::vector<unsigned> asked;

    // A page painting every `paint_every` while the program animates; 0:
    // no paint is waiting.
    Micros paint_every = 0;

    Micros now() const { return clock; }
    void hand_over() const {}
    Micros next_paint() const {
        return paint_every == 0 ? 0 : (clock / paint_every + 1) * paint_every;
    }
    void sleep(unsigned ms) {
        ++sleeps;
        asked.push_back(ms);
        clock += Micros{ms} * 1000 + late;
    }
    void present() {
        ++presents;
        clock += present_cost;
    }
};

// Runs `lengths` as back-to-back pauses with `work` before each (drawing the
// step and presenting it). Returns how long the run took.
Micros run_pauses(VirtualPage& page, const std::vector<unsigned>& lengths, Micros work) {
    WebPacing<VirtualPage> pacing(page);
    const Micros start = page.clock;
    for (unsigned ms : lengths) {
        page.clock += work;
        pacing.shown();
        pacing.pause(ms);
    }
    return page.clock - start;
}

// A page that paints only when handed a screen: idle (no paint waiting)
// until the first pause hands the program's screen over, which sets a paint
// a frame ahead; once that paint has run it is idle again.
struct IdlePage : VirtualPage {
    Micros paint_at = 0;
    int handed = 0;
    void hand_over() {
        ++handed;
        paint_at = clock + 33'000;
    }
    Micros next_paint() const { return paint_at > clock ? paint_at : 0; }
};

// The paint a hand-over sets is read back at once: the short pauses before
// it are not waited for, as they are not before any coming paint.
TEST(WebPacing, APauseAtAnIdlePageCountsThePaintItHandsOver) {
    IdlePage page;
    WebPacing<IdlePage> pacing(page);
    for (int i = 0; i < 10; ++i) {
        page.clock += 300;
        pacing.shown();
        pacing.pause(2);
    }
    EXPECT_EQ(page.handed, 1);
    EXPECT_EQ(page.sleeps, 0) << "the pauses before the handed-over paint were waited for";
}

TEST(WebPacing, TimerDelayIsRoundedToTheNearestMillisecond) {
    struct Case {
        Micros now, due;
        unsigned expected;
    };
    const std::vector<Case> cases = {
        {1000, 1000, 0}, {1000, 900, 0},  {1000, 1499, 0}, {1000, 1500, 1},
        {1000, 2400, 1}, {1000, 2600, 2}, {0, 30'000, 30}, {0, 29'700, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << " to " << c.due);
        EXPECT_EQ(timer_delay(c.now, c.due), c.expected);
    }
}

TEST(WebPacing, BackToBackPausesKeepToTheirSum) {
    struct Case {
        const char* name;
        std::vector<unsigned> lengths;
        Micros work, late;
        double tolerance;  // of the sum of the pauses
    };
    std::vector<unsigned> intro(159, 2);
    intro.insert(intro.end(), {500, 500, 1000});
    const std::vector<Case> cases = {
        {"main menu at 2 ms, timer 0.35 ms late", std::vector<unsigned>(159, 2), 300, 350, 0.01},
        {"main menu at 2 ms, timer 0.9 ms late", std::vector<unsigned>(159, 2), 300, 900, 0.01},
        {"main menu at 2 ms, present costing half a step", std::vector<unsigned>(159, 2), 1'000,
         200, 0.01},
        {"main menu at 30 ms, timer 1 ms late", std::vector<unsigned>(159, 30), 300, 1'000, 0.001},
        {"paced text and long waits", intro, 300, 400, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPage page;
        page.late = c.late;
        Micros sum = 0;
        for (unsigned ms : c.lengths)
            sum += Micros{ms} * 1000;
        const Micros took = run_pauses(page, c.lengths, c.work);
        EXPECT_GE(took, sum - 500);
        EXPECT_LE(took, sum + static_cast<Micros>(sum * c.tolerance));
        // At most one timer a pause and now and then a second to make up an
        // early wake-up: never a loop of tiny sleeps.
        EXPECT_LE(page.sleeps, static_cast<int>(c.lengths.size() * 2));
    }
}

TEST(WebPacing, EachPauseAsksTheTimerForWhatIsLeftOfIt) {
    VirtualPage page;
    page.late = 400;
    run_pauses(page, std::vector<unsigned>(10, 30), 600);
    ASSERT_GE(page.asked.size(), 10u);
    // The first pause runs from its start; each one after it from the
    // deadline before it, less the late wake-up and the work: 29 ms.
    EXPECT_EQ(page.asked[0], 30u);
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_EQ(page.asked[i], 29u) << "pause " << i;
}

TEST(WebPacing, APauseAfterAKeyWaitRunsFromNow) {
    VirtualPage page;
    page.late = 300;
    WebPacing<VirtualPage> pacing(page);
    pacing.shown();
    pacing.pause(30);
    page.clock += 5'000'000;  // the user thinks
    pacing.waited_for_key();
    const Micros start = page.clock;
    pacing.pause(30);
    EXPECT_GE(page.clock - start, 30'000u);
    EXPECT_LE(page.clock - start, 30'000u + 300);
}

// The browser draws a frame now and then that holds the page's thread for
// longer than a short pause; the pauses after it catch up.
TEST(WebPacing, AHoldOfTheBrowserIsMadeUpByThePausesAfterIt) {
    struct Case {
        const char* name;
        Micros hold;
        bool made_up;
    };
    const std::vector<Case> cases = {
        {"a frame of 3 ms every 8 steps", 3'000, true},
        {"a frame of 12 ms every 8 steps", 12'000, true},
        {"a page held in the background for a second", 1'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPage page;
        page.late = 100;
        WebPacing<VirtualPage> pacing(page);
        const Micros start = page.clock;
        int holds = 0;
        for (int step = 0; step < 159; ++step) {
            page.clock += 50;
            if (step % 8 == 7) {
                page.clock += c.hold;
                ++holds;
            }
            pacing.pause(2);
        }
        const Micros took = page.clock - start;
        if (c.made_up) {
            EXPECT_LE(took, 318'000u + 318'000u / 100) << "within 1% of 159 x 2 ms";
        } else {
            EXPECT_GE(took, 318'000u + holds * c.hold) << "each long hold starts afresh";
        }
    }
}

// The page paints 30 frames a second; the steps between two paints are
// not waited for one by one, but the animation keeps its time.
TEST(WebPacing, PausesThatEndBeforeTheComingPaintAreNotWaitedFor) {
    struct Case {
        const char* name;
        unsigned step;
        int max_sleeps;
    };
    const std::vector<Case> cases = {
        {"main menu at 2 ms", 2, 318 / 33 + 2},
        {"intro bands at 1 ms", 1, 159 / 33 + 2},
        {"main menu at 30 ms: about every pause waited for", 30, 159},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPage page;
        page.late = 300;
        page.paint_every = 33'333;
        WebPacing<VirtualPage> pacing(page);
        const Micros start = page.clock;
        for (int i = 0; i < 159; ++i) {
            page.clock += 20;
            pacing.pause(c.step);
        }
        const Micros sum = Micros{159} * c.step * 1000;
        EXPECT_LE(page.sleeps, c.max_sleeps);
        // The program may be ahead of its time by less than a paint, never
        // behind; the screen it ends on is to be shown when the last pause
        // ends.
        EXPECT_LE(page.clock - start, sum + sum / 100);
        EXPECT_GE(page.clock - start + page.paint_every, sum);
        const Micros shown = pacing.shown_from();
        if (shown != 0) {
            EXPECT_GE(shown - start, sum - 1'000);
            EXPECT_LE(shown - start, sum + sum / 100);
        }
    }
}

// A pause that ends a few milliseconds after the coming paint wakes the
// program at the paint, where the page paints as it wakes: one wake for
// both, and the chain still keeps the animation's time.
TEST(WebPacing, APauseEndingJustAfterThePaintWakesAtThePaint) {
    VirtualPage page;
    page.paint_every = 33'333;
    WebPacing<VirtualPage> pacing(page);
    const Micros paint = page.next_paint();
    const Micros due = page.clock + 36'000;
    ASSERT_GT(due, paint);
    ASSERT_LE(due - paint, 8'000u);
    pacing.pause(36);
    EXPECT_EQ(page.sleeps, 1);
    EXPECT_LT(page.clock, due) << "woken at the paint, before the pause's end";
    EXPECT_LE(page.clock, paint + 500);
    EXPECT_GE(page.clock + 500, paint);
    EXPECT_EQ(pacing.shown_from(), due) << "a screen waited on still shows at the pause's end";

    // A pause ending well after the paint is waited for to its end.
    VirtualPage later;
    later.paint_every = 33'333;
    WebPacing<VirtualPage> late_pacing(later);
    const Micros end = later.clock + 50'000;
    late_pacing.pause(50);
    EXPECT_GE(later.clock + 500, end);

    // Steps of 36 ms a paint: every wake is a paint's, and 100 steps take
    // their sum.
    VirtualPage steps;
    steps.paint_every = 33'333;
    steps.late = 300;
    const Micros took = run_pauses(steps, std::vector<unsigned>(100, 36), 200);
    EXPECT_GE(took + 33'333, 3'600'000u);
    EXPECT_LE(took, 3'600'000u + 36'000);
}

TEST(WebPacing, APauseWhoseDeadlineHasPassedDoesNotWait) {
    VirtualPage page;
    WebPacing<VirtualPage> pacing(page);
    pacing.pause(2);
    page.clock += 1'800;  // the step's work took most of the next pause
    const int sleeps = page.sleeps;
    pacing.pause(2);
    page.clock += 300;
    pacing.pause(2);
    EXPECT_LE(page.sleeps - sleeps, 2);
}

TEST(WebPacing, CalculationEffectKeepsTheOutputSpeed) {
    struct Case {
        const char* name;
        Micros late, present_cost;
    };
    const std::vector<Case> cases = {
        {"prompt timer", 100, 50},
        {"timer 2 ms late and a slow present", 2'000, 1'500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPage page;
        page.late = c.late;
        page.present_cost = c.present_cost;
        WebPacing<VirtualPage> pacing(page);
        pacing.shown();
        const Micros start = page.clock;
        for (int i = 0; i < 50'000; ++i)
            pacing.wrote(1);
        const Micros took = page.clock - start;
        EXPECT_GE(took, 990'000u);
        EXPECT_LE(took, 1'010'000u);
        EXPECT_GE(page.presents, 29) << "about 30 frames a second";
        EXPECT_LE(page.presents, 31);
    }
}

TEST(WebPacing, ShortTextsCostNoTime) {
    VirtualPage page;
    WebPacing<VirtualPage> pacing(page);
    pacing.shown();
    for (int i = 0; i < 20; ++i)
        pacing.wrote(60);
    EXPECT_EQ(page.sleeps, 0);
    EXPECT_EQ(page.presents, 0);
}

}  // namespace
