/*
 * Stateless rules on a time the caller passes in: it is cut into half periods, and even ones show
 * the glyph.
 */
#include "terminal/blink.h"

#include "terminal/glyphs.h"

bool blink_shown(std::uint64_t ms) {
    return (ms / blink_half_period_ms) % 2 == 0;
}

// A time exactly on a turn gives the following one: 250 gives 500.
std::uint64_t next_blink_turn(std::uint64_t ms) {
    return (ms / blink_half_period_ms + 1) * blink_half_period_ms;
}

BlinkLook running_blink(const Attribute& a, BlinkRules rules, bool shown) {
    return BlinkLook{!a.blink || !rules.blinking || shown, false};
}

BlinkLook final_blink(const Attribute& a, BlinkRules rules) {
    return BlinkLook{true, a.blink && rules.blinking && rules.terminal_blinks};
}

bool turns_with_phase(const Cell& c, BlinkRules rules) {
    return c.attr.blink && rules.blinking && !blank_code(c.ch);
}
