// The closing page both pagers end on: the author's e-mail and home page
// between blank rows, and one of eleven tips of the day drawn at random. It
// waits for a single key code, so a key without a character returns on its
// leading 0 and leaves its scan code for the main menu that comes next.
#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "contact.h"
#include "info/pagers.h"

namespace {

constexpr std::array<std::string_view, 11> tips = {
    " --+-+| Tip of the day: Press ALT+R on Main Menu to change speed! |+-+--",
    " ---+--+--+| Read this nonsences and you may become adicted! |+--+--+---",
    " ----+---+--+--+-+| Is anyone even reading this tips? |+-+--+--+---+----",
    " --+| Tip of the day: You may drink somethink when you are thirsty! |+--",
    " ---+-+| Tip of the day: You may go to sleep when you are tired! |+-+---",
    " Tip of the day: You can remowe this stupid message by pressing any key!",
    " ---+--+-+| What happens when you press that \"RESET\" button?? |+-+--+---",
    " ---+--+-+| Buy Microsoft Windows 95 - The Best OS avaiable!! |+-+--+---",
    " ----+---+--+--+-+| What if I say: Drumko + Lupolinda |+-+--+--+---+----",
    " ----+---+--+--+-+| Wake me up when it will be 2000.! |+-+--+--+---+----",
    " -----+---+---+--+--+-+| HAL2000: \"Will I Dream? |+-+--+--+---+---+-----",
};

constexpr bool tips_fill_the_row() {
    for (std::string_view tip : tips) {
        if (tip.size() != 72) return false;
    }
    return true;
}
static_assert(tips_fill_the_row());

void write_row(Console& con, std::string_view text) {
    con.write_text(text);
    con.write_line();
}

}  // namespace

void show_closing_page(Console& con) {
    con.clear_window();
    write_row(con, " ");
    write_row(con, "            ");
    write_row(con, " ");
    write_row(con, std::string("           ---+--+-+| @-MAIL ME ON: ") + std::string(author_email) +
                       " |+-+--+---");
    write_row(con, " ");
    write_row(con, std::string("  ---+-+| VISIT MY HOME PAGE ON URL: ") +
                       std::string(author_home_page) + " |+-+---");
    write_row(con, " ");
    write_row(con, tips[con.random_below(tips.size())]);
    con.mark_focus(con.first_letter());
    con.get_key();
}
