/*
 * Animates a panel opening by clearing an ever wider window, with a pause after each step.
 */
#include "console/panel.h"

#include "console/console.h"
#include "pc/keys.h"

void grow_panel(Console& con, int x, int y, int height, int steps, unsigned background,
                std::uint16_t step_delay) {
    const Console::Decoration decoration(con);
    // With x = 10 and steps = 3 the right edge goes 11, 12, 13; zero steps sets no window.
    for (int i = 1; i <= steps; ++i) {
        con.set_window(x, y, x + i, y + height);
        con.set_background(background);
        con.set_text_colour(colour::white);
        con.clear_window();
        con.pause_ms(step_delay);
    }
}
