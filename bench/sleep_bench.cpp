// How late a fine sleep wakes up on this machine, and what the terminal
// device does about it. A paced animation is hundreds of back-to-back
// pauses of a few milliseconds; the counters give the mean lateness of one
// pause ("late_us") and, for a whole main-menu appearance of 159 pauses of
// 2 ms, how far its end drifts from 159 x 2 ms ("drift_us").
//
//   sleep_relative/default_slack   nanosleep(2 ms) with the kernel's timer
//                                  slack (50 us unless changed)
//   sleep_relative/no_slack        the same after PR_SET_TIMERSLACK(1)
//   sleep_chained/no_slack         absolute deadlines, each the last one
//                                  plus 2 ms, as the device's pauses are
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <time.h>

#include <cstdint>

namespace {

constexpr std::int64_t step_ns = 2'000'000;
constexpr int menu_steps = 159;
constexpr unsigned long default_slack_ns = 50'000;

std::int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

timespec as_timespec(std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Runs f with the calling thread's timer slack set to `slack_ns`, and puts
// back what was there.
template <class F>
void with_slack(unsigned long slack_ns, F f) {
    const int found = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, slack_ns, 0, 0, 0);
    f();
    if (found > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(found), 0, 0, 0);
}

// One main-menu appearance of relative sleeps; returns its drift.
std::int64_t relative_steps() {
    const std::int64_t start = now_ns();
    for (int i = 0; i < menu_steps; ++i) {
        const timespec length = as_timespec(step_ns);
        nanosleep(&length, nullptr);
    }
    return now_ns() - start - menu_steps * step_ns;
}

std::int64_t chained_steps() {
    const std::int64_t start = now_ns();
    std::int64_t deadline = start;
    for (int i = 0; i < menu_steps; ++i) {
        deadline += step_ns;
        const timespec until = as_timespec(deadline);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    }
    return now_ns() - start - menu_steps * step_ns;
}

template <class Steps>
void run_steps(benchmark::State& state, unsigned long slack_ns, Steps steps) {
    double drift = 0;
    with_slack(slack_ns, [&] {
        for (auto _ : state)
            drift += static_cast<double>(steps());
    });
    const double runs = static_cast<double>(state.iterations());
    state.counters["drift_us"] = drift / runs / 1e3;
    state.counters["late_us"] = drift / runs / menu_steps / 1e3;
}

void sleep_relative_default_slack(benchmark::State& state) {
    run_steps(state, default_slack_ns, relative_steps);
}
BENCHMARK(sleep_relative_default_slack)
    ->Name("sleep_relative/default_slack")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void sleep_relative_no_slack(benchmark::State& state) {
    run_steps(state, 1, relative_steps);
}
BENCHMARK(sleep_relative_no_slack)
    ->Name("sleep_relative/no_slack")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void sleep_chained_no_slack(benchmark::State& state) {
    run_steps(state, 1, chained_steps);
}
BENCHMARK(sleep_chained_no_slack)
    ->Name("sleep_chained/no_slack")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
