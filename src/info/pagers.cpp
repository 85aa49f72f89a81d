// The history and about pagers of the main menu. Both draw the same two-layer
// frame over the main menu's screen, which stays visible around it, turn their
// pages with Enter or a click, redraw the page on any other key, and can be
// left with Esc through a short "Closing..." note; the last Enter leads to the
// closing page with the contact lines and a tip of the day.
#include "info/pagers.h"

#include <array>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/panel.h"
#include "contact.h"
#include "info/page.h"
#include "pc/keys.h"
#include "state/program_state.h"

namespace {

using Page = std::array<std::string_view, 14>;

constexpr Page history_page = {
    " ",
    " Sve je pocelo jedne kisne subote 1996. godine. Sjedio sam za svojom",
    " starom 286-icom i pitao se hoce li me ona plavusa iz 8.b ikad pogledati.",
    " Kako mi nijedna gatara u gradu nije htjela odgovoriti, odlucio sam da",
    " ce mi sudbinu reci kompjuter. Tako je u Turbo Pascalu nastala prva",
    " Sudbinka: tri recenice, jedan random i puno nade. Ekipa iz razreda ju je",
    " odmah zavoljela i svaki dan trazila nova proricanja, pa sam nocima",
    " dopisivao ljubavne, skolske i prijateljske sudbine, sve dok mi mama nije",
    " iskljucila osigurac u sobi. Neka su se proricanja cak i ostvarila!",
    " ",
    " Verzija 1.1b donosi boje, animacije, izbor brzine kompjutera i ovu",
    " povijest. Disketa sa Sudbinkom prosla je pola skole i dobar dio kvarta.",
    " Ako ste je dobili od prijatelja, slobodno je dajte dalje: Sudbinka je",
    " besplatna i uvijek ce biti. Hvala svima koji su je ikad pokrenuli!",
};

constexpr Page about_page_1 = {
    " ",
    " Bok! Ja sam GrUmBaLo, imam petnaest godina i idem u prvi razred",
    " gimnazije. Nadimak mi je dao djed, jer sam kao mali stalno nesto mrmljao",
    " sebi u bradu, a velika i mala slova su tu jer tako izgleda opasnije.",
    " Programirati sam poceo na bratovom Commodoreu 64, prepisujuci igrice iz",
    " casopisa red po red i trazeci greske do ponoci. Kad je tata donio kuci",
    " 286-icu, presao sam na Pascal i od ekrana se vise nisam odvajao.",
    " Osim kompjutera volim kosarku, stripove o Alanu Fordu i glasnu muziku,",
    " sto susjedi bas i ne vole. Najdraze mi je kad nesto sto sam napravio",
    " nasmije cijeli razred, a Sudbinka je to uspjela bolje od svih mojih",
    " igrica. Profesorica iz informatike kaze da cu jednog dana pisati prave",
    " programe. Ja kazem da je ovo pravi program, samo malo sretniji.",
    " Ako u njemu nadjete gresku, znajte da to nije bug, nego sudbina!",
    " Na sljedecoj stranici pise kako me mozete naci. Javite se!",
};

// The last four lines are the contact block: the e-mail address on the left
// from column 2, the postal address on the right from column 47.
constexpr Page about_page_2 = {
    " Puno hvala bratu sto mi je posudio svoj prvi kompjuter i nikad ga nije",
    " trazio natrag, mami sto je trpjela zvuk tipkovnice do dva ujutro, i",
    " ekipi iz razreda koja je isprobala svaku verziju Sudbinke i uvijek",
    " trazila jos. Posebno hvala Drumku i Lupolindi, koji dobro znaju zasto.",
    " Ako vam se program svidja, posaljite mi pismo, razglednicu ili e-mail.",
    " Volio bih znati u kojim sve gradovima Sudbinka gata. Odgovaram na svako",
    " pismo, a na e-mail cim tata oslobodi telefonsku liniju za modem.",
    " Ideje za nova proricanja vise su nego dobrodosle, a najbolje cu ugraditi",
    " u sljedecu verziju, s vasim imenom u zahvalama. Do citanja!",
    " ",
    " E-Mail:                                      Snail-Mail:",
    "                                              GrUmBaLo, Izmisljena 13",
    " grumbalo@example.com                         00000 Sudbinkovec",
    "                                              Hrvatska",
};

static_assert(page_lines_fit(history_page));
static_assert(page_lines_fit(about_page_1));
static_assert(page_lines_fit(about_page_2));

constexpr bool contact_block_in_columns() {
    constexpr std::size_t right_column = 47;
    for (std::size_t row = 10; row < 14; ++row) {
        const std::string_view line = about_page_2[row];
        if (line.size() <= right_column || line[right_column - 2] != ' ' ||
            line[right_column - 1] == ' ') {
            return false;
        }
    }
    return about_page_2[10].substr(right_column - 1) == "Snail-Mail:" &&
           about_page_2[12].substr(1, author_email.size()) == author_email &&
           about_page_2[12][author_email.size() + 1] == ' ';
}
static_assert(contact_block_in_columns());

enum class PageEnd { next, leave };

// The grey panel with its title and key line, then the black text window
// (4, 8)-(76, 22) that stays active for the pages. Returns the title's first
// letter, where the new text of the first page begins.
std::optional<ScreenPoint> draw_pager_frame(Console& con, const ProgramState& state,
                                            std::string_view title) {
    grow_panel(con, 3, 7, 16, 74, colour::light_grey, state.step_delay);
    con.write_text(title);
    const std::optional<ScreenPoint> title_letter = con.first_letter();
    // No line end: one on the panel's last row would scroll the panel.
    con.move_cursor(2, 17);
    con.write_text("ESC - PREKID                                       ENTER - IDUCA STRANICA");
    grow_panel(con, 4, 8, 14, 72, colour::black, state.step_delay);
    return title_letter;
}

// Shows the page until Enter or Esc; any other key draws it again. A click
// or a tap anywhere turns the page as Enter does; it reads as a key without
// a character, whose scan code comes on the next read. The focus stands
// where the page's new text begins: on the frame's title for the first page,
// drawn with its frame (a screen reader then reads on from there, title,
// page and key line alike), and on the page's first letter for the others.
PageEnd show_page(Console& con, const Page& page, std::optional<ScreenPoint> start = {}) {
    for (;;) {
        show_page_lines(con, page);
        con.mark_focus(start ? start : con.first_letter());
        const unsigned c = con.get_key();
        if (c == key::enter) return PageEnd::next;
        if (c == scan::pointer && con.pointer()) return PageEnd::next;
        if (c == key::esc) return PageEnd::leave;
    }
}

// Leaving with Esc: a short note, seen only until the main menu clears the
// screen, and straight back without waiting for a key.
void close_pager(Console& con) {
    con.clear_window();
    con.write_text("Closing...");
    con.write_line();
}

}  // namespace

void show_history(Console& con, const ProgramState& state) {
    const auto title = draw_pager_frame(con, state, "                         POVIJEST SUDBINKE:");
    if (show_page(con, history_page, title) == PageEnd::leave) return close_pager(con);
    show_closing_page(con);
}

void show_about(Console& con, const ProgramState& state) {
    const auto title = draw_pager_frame(con, state, "                         O AUTORU SUDBINKE:");
    if (show_page(con, about_page_1, title) == PageEnd::leave) return close_pager(con);
    if (show_page(con, about_page_2) == PageEnd::leave) return close_pager(con);
    show_closing_page(con);
}
