// What the terminal says about itself when the device asks at start: its own
// background colour (OSC 11), the colours its palette shows (OSC 4), whether
// the user has xterm's meta-sends-escape mode on (DECRQM for mode 1036),
// whether it has the SGR mouse reports (mode 1006), and
// how wide it draws a character East Asian terminals may draw wide (two
// cursor position reports, CSI 6n, around one such character). The questions
// end with one every terminal answers, the primary device attributes
// (DA1, CSI c): once its answer is in, every other answer that is coming has
// come, so the device need not wait out its time limit. A terminal that
// answers nothing costs the time limit once, at start.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TerminalAnswers {
    // 0xRRGGBB where the terminal answered.
    std::optional<int> background;
    std::array<std::optional<int>, 16> palette{};
    // xterm's mode 1036 as the terminal has it now; nothing where the
    // terminal does not know the mode or did not answer.
    std::optional<bool> meta_sends_escape;
    // Whether the terminal knows mode 1006, the SGR mouse reports; nothing
    // where it did not answer.
    std::optional<bool> sgr_mouse;
    // The cursor's column in each cursor position report, in order.
    std::vector<int> cursor_columns;
    // The device attributes have come: nothing more is coming.
    bool done = false;

    // Columns the probe character took, where both reports came.
    std::optional<int> probe_width() const;
};

// The questions, in one string: the palette's colours only where asked, the
// width probe (`probe`, a character in UTF-8, written at the start of the
// cursor's row) only where it is not empty.
std::string terminal_questions(bool palette, std::string_view probe);
// One report from the terminal (as the key decoder keeps them) into
// `answers`; anything else is left alone.
void take_answer(std::string_view report, TerminalAnswers& answers);

// The background as COLORFGBG gives it ("15;0", "0;default;15"): a palette
// number 0-15, where the last field is one.
std::optional<int> colorfgbg_background(const char* colorfgbg);
