#include <gtest/gtest.h>

#include "console/console.h"
#include "core/program_state.h"
#include "screen_text.h"
#include "scripted_device.h"
#include "screens/main_menu.h"

TEST(MainMenu, EnterAtOnceStoresStart) {
    ScriptedDevice dev;
    dev.key(keys::enter);
    Console con(dev);
    con.init_console();
    ProgramState state;
    state.step_delay = 10;
    main_menu(con, state);
    EXPECT_EQ(state.choice, "Start");
    EXPECT_EQ(dev.clock_ms(), (77u + 42u + 40u) * 10u);
}
