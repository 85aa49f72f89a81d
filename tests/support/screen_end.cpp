/*
 * Turns the way a run stops into silence or a gtest failure. A plain return counts as `returned`,
 * a stop with ScriptedDevice::script_ended counts as `waiting`, and another status fails whatever
 * the test expected. The two entry points differ in how they learn the status, from a caught
 * ProgramExit or from run_program's result, and then share the same reporting helpers.
 */
#include "screen_end.h"

#include <gtest/gtest.h>

#include "core/run_program.h"
#include "pc/device.h"
#include "scripted_device.h"

namespace {

const char* described(ScreenEnd end) {
    return end == ScreenEnd::returned ? "returned" : "been still waiting for a key";
}

// The failure is non-fatal, so the test goes on to its later checks after a wrong end.
void fail_at(const SourcePlace& at, const std::string& what) {
    ADD_FAILURE_AT(at.file, at.line) << what;
}

void expect_end(const ExpectedEnd& expected, ScreenEnd got) {
    if (got == expected.end) return;
    fail_at(expected.at, std::string(got == ScreenEnd::returned
                                         ? "the screen returned"
                                         : "the script ran out with the screen still waiting") +
                             "; it should have " + described(expected.end));
}

void unexpected_status(const ExpectedEnd& expected, int status) {
    fail_at(expected.at, "the run ended with status " + std::to_string(status) +
                             "; the screen should have " + described(expected.end));
}

}  // namespace

void run_screen(ExpectedEnd expected, const std::function<void()>& screens) {
    // Only ProgramExit is caught here; another exception passes through to the caller.
    try {
        screens();
    } catch (const ProgramExit& e) {
        if (e.status == ScriptedDevice::script_ended)
            expect_end(expected, ScreenEnd::waiting);
        else
            unexpected_status(expected, e.status);
        return;
    }
    expect_end(expected, ScreenEnd::returned);
}

void run_whole_program(ExpectedEnd expected, Console& con, ProgramState& state) {
    const int status = run_program(con, state);
    if (status == 0)
        expect_end(expected, ScreenEnd::returned);
    else if (status == ScriptedDevice::script_ended)
        expect_end(expected, ScreenEnd::waiting);
    else
        unexpected_status(expected, status);
}
