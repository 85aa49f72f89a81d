// A click or a tap on the screen: on a menu item it chooses the item as its
// highlight and Enter would, anywhere else in a menu it changes nothing, at
// the places that wait for any key it goes on, and in a pager it turns the
// page. A pointer key that names no cell of the screen is only a key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "info/pagers.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/details.h"
#include "screens/main_menu.h"
#include "screens/speed_menu.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

using namespace keys;

struct Screens {
    ScriptedDevice dev;
    Console con{dev, dev.random};
    ProgramState state;

    Screens() { con.init_console(); }
    void run(ExpectedEnd end, const std::vector<Key>& script,
             const std::function<void(Console&, ProgramState&)>& screen) {
        for (Key k : script)
            dev.key(k);
        run_screen(end, [&] { screen(con, state); });
    }
};

const std::vector<Key> form = {ch('A'), enter, ch('3'), enter, ch('p'), enter};

std::vector<Key> after_form(std::vector<Key> ks) {
    ks.insert(ks.begin(), form.begin(), form.end());
    return ks;
}

// Each menu, where its items are on the screen and where its window ends.
struct Menu {
    const char* name;
    std::function<void(Console&, ProgramState&)> screen;
    std::vector<Key> before;  // the keys that reach the menu
    int left, right;          // the menu's window
    std::vector<int> rows;    // of its items, first to last
    int text_column;          // where the items' text starts
    std::vector<std::string> tags;
};

std::string chosen(const Menu& m, const ProgramState& state) {
    if (m.tags.front() == "2") return std::to_string(state.step_delay);
    return std::string(state.choice);
}

const std::vector<Menu>& menus() {
    static const std::vector<Menu> all = {
        {"speed menu",
         choose_speed,
         {},
         14,
         65,
         {15, 16, 17, 18, 19, 20},
         15,
         {"2", "3", "7", "10", "15", "30"}},
        {"main menu",
         main_menu,
         {},
         18,
         58,
         {12, 15, 18, 21},
         22,
         {"Start", "Povijest", "Oautoru", "Izlazak"}},
        {"reading-type menu",
         enter_details,
         form,
         35,
         65,
         {15, 17, 19},
         37,
         {"Ljubavna", "Skolska", "Prijateljska"}},
    };
    return all;
}

std::vector<Key> with(std::vector<Key> before, std::initializer_list<Key> ks) {
    before.insert(before.end(), ks);
    return before;
}

}  // namespace

TEST(Pointer, ChoosesEveryItemOfEveryMenuHighlighted) {
    for (const Menu& m : menus()) {
        for (std::size_t k = 0; k < m.rows.size(); ++k) {
            // At the window's two edges and on the item's text.
            for (int column : {m.left, m.text_column, m.right}) {
                SCOPED_TRACE(std::string(m.name) + ", item " + std::to_string(k + 1) + ", column " +
                             std::to_string(column));
                Screens r;
                r.run(ScreenEnd::returned, with(m.before, {pointer(column, m.rows[k])}), m.screen);
                EXPECT_EQ(r.dev.keys_left(), 0u);
                EXPECT_EQ(chosen(m, r.state), m.tags[k]);
                EXPECT_FALSE(r.state.cancelled);
                // The chosen item was drawn highlighted, the others not.
                for (std::size_t i = 0; i < m.rows.size(); ++i) {
                    EXPECT_EQ(r.con.screen().cell(m.text_column, m.rows[i]).attr.bg == 7, i == k)
                        << "item " << i + 1;
                }
            }
        }
    }
}

TEST(Pointer, OffTheItemsChangesNothing) {
    for (const Menu& m : menus()) {
        const int row = m.rows[1];
        const std::vector<Key> misses = {
            pointer(m.left - 1, row),                    // left of the window
            pointer(m.right + 1, row),                   // right of it
            pointer(m.text_column, m.rows.front() - 1),  // above the first item
            pointer(m.text_column, m.rows.back() + 1),   // below the last
            pointer(m.text_column, 25),                  // the screen's last row
            Key{key::extended, scan::pointer},           // no cell at all
            pointer(0, row),
            pointer(81, row),
            pointer(m.text_column, 26),
        };
        for (Key miss : misses) {
            SCOPED_TRACE(std::string(m.name) + ", at " + std::to_string(miss.column) + "," +
                         std::to_string(miss.row));
            Screens r;
            r.run(ScreenEnd::returned, with(m.before, {down, miss, enter}), m.screen);
            EXPECT_EQ(r.dev.keys_left(), 0u);
            EXPECT_EQ(chosen(m, r.state), m.tags[1]);
        }
    }
}

TEST(Pointer, TheMenusStillTakeTheirKeysAfterAClick) {
    // A click that misses leaves the menu as it was; the scan code it left
    // behind is not a key of any menu's.
    Screens r;
    r.run(ScreenEnd::returned, after_form({pointer(1, 1), ch('@'), down, enter}), enter_details);
    EXPECT_EQ(r.state.choice, "Skolska");
    EXPECT_TRUE(r.state.at_pressed);
}

TEST(Pointer, TheFormTakesNoClick) {
    Screens r;
    r.run(ScreenEnd::waiting, {ch('A'), pointer(40, 14), ch('b'), pointer(40, 16)}, enter_details);
    EXPECT_EQ(row_text(r.con.screen(), 14, 36, 49), "Ab            ");
}

TEST(Pointer, TurnsThePagesOfThePagers) {
    struct Case {
        const char* name;
        void (*pager)(Console&, const ProgramState&);
        std::vector<Key> script;
        bool closing_page;
    };
    const std::vector<Case> cases = {
        {"history", show_history, {pointer(40, 12), pointer(1, 1)}, true},
        {"about", show_about, {pointer(76, 22), pointer(4, 8), pointer(80, 25)}, true},
        {"about, then Esc", show_about, {pointer(40, 12), esc}, false},
        {"a pointer without a cell only redraws",
         show_history,
         {Key{key::extended, scan::pointer}, esc},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens r;
        r.dev.force_random({5});
        r.run(ScreenEnd::returned, c.script,
              [&](Console& con, ProgramState& state) { c.pager(con, state); });
        EXPECT_EQ(r.dev.keys_left(), 0u);
        EXPECT_EQ(r.dev.random_draws(), c.closing_page ? 1u : 0u);
    }
}

TEST(Pointer, ClicksAloneTakeTheProgramThroughItsScreens) {
    // The intro's wait, a speed, the history, its page, its closing page, and
    // "IZLAZAK IZ SUDBINKE": the scan code each any-key wait leaves behind is
    // read by the next menu as nothing.
    ScriptedDevice dev;
    dev.keys({pointer(40, 13), pointer(20, 18), pointer(30, 15), pointer(40, 12), pointer(40, 12),
              pointer(30, 21)});
    Console con(dev, dev.random);
    ProgramState state;
    run_whole_program(ScreenEnd::returned, con, state);
    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_EQ(state.step_delay, 10);
    EXPECT_EQ(state.choice, "Izlazak");
}
