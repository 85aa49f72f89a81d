// The history and about pagers: the frame and every page as golden screens,
// the keys that turn, redraw and leave a page, the closing page with each of
// its tips, and the scan code that page leaves for the main menu.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "info/page.h"
#include "info/pagers.h"
#include "screen_end.h"
#include "screen_text.h"
#include "screens/main_menu.h"
#include "scripted_device.h"
#include "state/program_state.h"

namespace {

using Rows = std::vector<std::string>;
using Pager = void (*)(Console&, const ProgramState&);

// A console over a blue screen, as the main menu leaves it.
struct Fixture {
    // Built before con, which is constructed from it. Tests queue keys and forced random numbers
    // here before calling run.
    ScriptedDevice dev;
    Console con{dev, dev.random};
    ProgramState state;

    // The colours are set before clear_window so that the clearing paints the screen blue; the
    // frame test later looks for that blue around the panel.
    Fixture() {
        con.init_console();
        con.set_background(1);
        con.set_text_colour(15);
        con.clear_window();
    }

    // Runs one pager to the stated end and leaves the screen, clock and device counters for the
    // test to inspect. Console and state are kept, so another screen can be run afterwards on what
    // the pager left.
    void run(ExpectedEnd end, Pager pager) {
        run_screen(end, [&] { pager(con, state); });
    }
    const Screen& screen() const { return con.screen(); }
    // The grey panel (3, 7)-(77, 23) with the black text window inside.
    Rows frame() const { return screen_rows(screen(), 3, 7, 77, 23); }
    // The black text window (4, 8)-(76, 22).
    Rows text_window() const { return screen_rows(screen(), 4, 8, 76, 22); }
};

// Seventeen rows of 75 columns, screen rows 7 to 23. The first and last are the title and key line
// on the grey panel; the 15 between belong to the text window, with one panel column on either
// side. The page fills 14 of those, and the row above the key line stays empty.
const Rows history_frame = {
    "                         POVIJEST SUDBINKE:                                ",
    "                                                                           ",
    "  Sve je pocelo jedne kisne subote 1996. godine. Sjedio sam za svojom      ",
    "  starom 286-icom i pitao se hoce li me ona plavusa iz 8.b ikad pogledati. ",
    "  Kako mi nijedna gatara u gradu nije htjela odgovoriti, odlucio sam da    ",
    "  ce mi sudbinu reci kompjuter. Tako je u Turbo Pascalu nastala prva       ",
    "  Sudbinka: tri recenice, jedan random i puno nade. Ekipa iz razreda ju je ",
    "  odmah zavoljela i svaki dan trazila nova proricanja, pa sam nocima       ",
    "  dopisivao ljubavne, skolske i prijateljske sudbine, sve dok mi mama nije ",
    "  iskljucila osigurac u sobi. Neka su se proricanja cak i ostvarila!       ",
    "                                                                           ",
    "  Verzija 1.1b donosi boje, animacije, izbor brzine kompjutera i ovu       ",
    "  povijest. Disketa sa Sudbinkom prosla je pola skole i dobar dio kvarta.  ",
    "  Ako ste je dobili od prijatelja, slobodno je dajte dalje: Sudbinka je    ",
    "  besplatna i uvijek ce biti. Hvala svima koji su je ikad pokrenuli!       ",
    "                                                                           ",
    " ESC - PREKID                                       ENTER - IDUCA STRANICA ",
};

const Rows about_frame_1 = {
    "                         O AUTORU SUDBINKE:                                ",
    "                                                                           ",
    "  Bok! Ja sam GrUmBaLo, imam petnaest godina i idem u prvi razred          ",
    "  gimnazije. Nadimak mi je dao djed, jer sam kao mali stalno nesto mrmljao ",
    "  sebi u bradu, a velika i mala slova su tu jer tako izgleda opasnije.     ",
    "  Programirati sam poceo na bratovom Commodoreu 64, prepisujuci igrice iz  ",
    "  casopisa red po red i trazeci greske do ponoci. Kad je tata donio kuci   ",
    "  286-icu, presao sam na Pascal i od ekrana se vise nisam odvajao.         ",
    "  Osim kompjutera volim kosarku, stripove o Alanu Fordu i glasnu muziku,   ",
    "  sto susjedi bas i ne vole. Najdraze mi je kad nesto sto sam napravio     ",
    "  nasmije cijeli razred, a Sudbinka je to uspjela bolje od svih mojih      ",
    "  igrica. Profesorica iz informatike kaze da cu jednog dana pisati prave   ",
    "  programe. Ja kazem da je ovo pravi program, samo malo sretniji.          ",
    "  Ako u njemu nadjete gresku, znajte da to nije bug, nego sudbina!         ",
    "  Na sljedecoj stranici pise kako me mozete naci. Javite se!               ",
    "                                                                           ",
    " ESC - PREKID                                       ENTER - IDUCA STRANICA ",
};

// The second page starts its text directly under the title, where the first has a blank row, and
// likewise takes 14 window rows.
const Rows about_frame_2 = {
    "                         O AUTORU SUDBINKE:                                ",
    "  Puno hvala bratu sto mi je posudio svoj prvi kompjuter i nikad ga nije   ",
    "  trazio natrag, mami sto je trpjela zvuk tipkovnice do dva ujutro, i      ",
    "  ekipi iz razreda koja je isprobala svaku verziju Sudbinke i uvijek       ",
    "  trazila jos. Posebno hvala Drumku i Lupolindi, koji dobro znaju zasto.   ",
    "  Ako vam se program svidja, posaljite mi pismo, razglednicu ili e-mail.   ",
    "  Volio bih znati u kojim sve gradovima Sudbinka gata. Odgovaram na svako  ",
    "  pismo, a na e-mail cim tata oslobodi telefonsku liniju za modem.         ",
    "  Ideje za nova proricanja vise su nego dobrodosle, a najbolje cu ugraditi ",
    "  u sljedecu verziju, s vasim imenom u zahvalama. Do citanja!              ",
    "                                                                           ",
    "  E-Mail:                                      Snail-Mail:                 ",
    "                                               GrUmBaLo, Izmisljena 13     ",
    "  grumbalo@example.com                         00000 Sudbinkovec           ",
    "                                               Hrvatska                    ",
    "                                                                           ",
    " ESC - PREKID                                       ENTER - IDUCA STRANICA ",
};

// The closing page in the text window, shown with tip 0.
const Rows closing_window = {
    "                                                                         ",
    "                                                                         ",
    "                                                                         ",
    "           ---+--+-+| @-MAIL ME ON: grumbalo@example.com |+-+--+---      ",
    "                                                                         ",
    "  ---+-+| VISIT MY HOME PAGE ON URL: www.example.org/~grumbalo |+-+---   ",
    "                                                                         ",
    " --+-+| Tip of the day: Press ALT+R on Main Menu to change speed! |+-+-- ",
    "                                                                         ",
    "                                                                         ",
    "                                                                         ",
    "                                                                         ",
    "                                                                         ",
    "                                                                         ",
    "                                                                         ",
};

// The text window spans columns 4 to 76, which is 73 columns.
const std::string blank_window_row(73, ' ');

}  // namespace

TEST(Pagers, HistoryPageInItsFrame) {
    Fixture f;
    // A delay other than zero is needed for the clock to count frames.
    f.state.step_delay = 3;
    f.run(ScreenEnd::waiting, show_history);
    EXPECT_EQ(f.frame(), history_frame);
    // Both panels grow one column a frame, each frame paced.
    EXPECT_EQ(f.dev.clock_ms(), (74u + 72u) * 3u);

    const Screen& s = f.screen();
    EXPECT_EQ(bg_map(s, 7, 3, 77), std::string(75, '7'));
    EXPECT_EQ(fg_map(s, 7, 3, 77), std::string(75, 'f'));
    EXPECT_EQ(bg_map(s, 23, 3, 77), std::string(75, '7'));
    EXPECT_EQ(fg_map(s, 23, 3, 77), std::string(75, 'f'));
    for (int row = 8; row <= 22; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Columns 3 and 77 are the grey panel showing on both sides of the 73 black columns.
        EXPECT_EQ(bg_map(s, row, 3, 77), "7" + std::string(73, '0') + "7");
        EXPECT_EQ(fg_map(s, row, 4, 76), std::string(73, 'f'));
    }
    // The main menu's screen stays visible around the frame.
    EXPECT_EQ(bg_map(s, 6), std::string(80, '1'));
    EXPECT_EQ(bg_map(s, 24), std::string(80, '1'));
    // Columns 1-2 and 78-80 are all that lies beside the panel, so together with rows 6 and 24
    // these checks surround it.
    EXPECT_EQ(bg_map(s, 15, 1, 2), "11");
    EXPECT_EQ(bg_map(s, 15, 78, 80), "111");
    // Fourteen rows written, no scrolling: the cursor waits on the last row.
    EXPECT_EQ(s.cursor_x(), 4);
    // The cursor is given in screen coordinates: (4, 22) is the first column of the window's
    // fifteenth and last row. One more line end from here would scroll the page up and lose its
    // first row.
    EXPECT_EQ(s.cursor_y(), 22);
}

TEST(Pagers, AboutPagesInTheirFrame) {
    Fixture f;
    f.run(ScreenEnd::waiting, show_about);
    EXPECT_EQ(f.frame(), about_frame_1);

    // A new fixture starts the pager from its first page again, so a single Enter leads to page
    // two.
    Fixture g;
    g.dev.key(keys::enter);
    g.run(ScreenEnd::waiting, show_about);
    EXPECT_EQ(g.frame(), about_frame_2);
    EXPECT_EQ(g.screen().cursor_y(), 22);
}

TEST(Pagers, ClosingPageAfterTheLastEnter) {
    struct Case {
        const char* name;
        std::vector<Key> script;
        Pager pager;
    };
    // One Enter is needed for each text page: history has one page and about has two. The script
    // then runs out, which leaves the closing page waiting for its key.
    const std::vector<Case> cases = {
        {"history", {keys::enter}, show_history},
        {"about", {keys::enter, keys::enter}, show_about},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (Key k : c.script)
            f.dev.key(k);
        // Forces the tip that closing_window contains.
        f.dev.force_random({0});
        f.run(ScreenEnd::waiting, c.pager);
        EXPECT_EQ(f.text_window(), closing_window);
        // The tip is drawn once, when the closing page appears, and not for the text pages before
        // it.
        EXPECT_EQ(f.dev.random_draws(), 1u);
        // The frame's title and key line stay.
        EXPECT_EQ(row_text(f.screen(), 23, 4, 76),
                  "ESC - PREKID                                       ENTER - IDUCA STRANICA");
    }
}

TEST(Pagers, KeysOnTextPages) {
    using keys::enter;
    using keys::esc;
    // The script has to take the pager all the way out, as each case expects it to return. The
    // flag tells which of the two exits was used, since they leave different text in the window.
    struct Case {
        const char* name;
        Pager pager;
        std::vector<Key> script;  // the whole way out
        bool closing_page;        // false: left through "Closing..."
    };
    // Esc leaves a text page at once, but on the closing page it is just another key. In the arrow
    // case, right sends 0 and 77, both of which only redraw page one; the three Enters then turn
    // to page two, turn to the closing page and leave it. Alt+] sends 0 and 27, and 27 is also the
    // code of Esc, so its second half leaves the page.
    const std::vector<Case> cases = {
        {"history: Enter, any key", show_history, {enter, keys::ch('q')}, true},
        {"history: Esc", show_history, {esc}, false},
        {"history: other keys redraw",
         show_history,
         {keys::ch('x'), keys::ch(' '), keys::up, keys::f6, enter, esc},
         true},
        {"about: Esc on page 1", show_about, {esc}, false},
        {"about: Esc on page 2", show_about, {enter, esc}, false},
        {"about: Enter, Enter, any key", show_about, {enter, enter, esc}, true},
        {"about: other keys redraw",
         show_about,
         {keys::ch('a'), enter, keys::ch('b'), keys::down, enter, enter},
         true},
        // A key without a character is two keys: its 0 redraws, and its scan
        // code is then read like any other code.
        {"about: arrow then Enter", show_about, {keys::right, enter, enter, enter}, true},
        {"history: Alt+] reads as Esc", show_history, {Key{0, 27}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (Key k : c.script)
            f.dev.key(k);
        // Picks tip 5 on the closing page. In the Esc cases the number must stay unused, which the
        // check for zero draws confirms.
        f.dev.force_random({5});
        f.run(ScreenEnd::returned, c.pager);
        // Catches a pager that returns too early, with part of the script still unread.
        EXPECT_EQ(f.dev.keys_left(), 0u);
        const Rows window = f.text_window();
        if (c.closing_page) {
            EXPECT_EQ(f.dev.random_draws(), 1u);
            // Index 7 is the window's eighth row, screen row 15, where the tip stands. It is still
            // there after the return, so leaving the closing page does not clear the window.
            EXPECT_EQ(window[7],
                      " Tip of the day: You can remowe this stupid message by pressing any key! ");
        } else {
            EXPECT_EQ(f.dev.random_draws(), 0u);
            // Ten characters of note and 63 blanks fill the 73 columns. The rows below must be
            // blank too, which shows that the page text was cleared before the note was written.
            EXPECT_EQ(window[0], "Closing..." + std::string(63, ' '));
            for (std::size_t row = 1; row < window.size(); ++row) {
                EXPECT_EQ(window[row], blank_window_row) << "row " << row + 1;
            }
            // The note ends with a line end and nothing waits after it.
            EXPECT_EQ(f.screen().cursor_x(), 4);
            // The note is on screen row 8, the window's first, so its line end puts the cursor at
            // the start of row 9.
            EXPECT_EQ(f.screen().cursor_y(), 9);
        }
    }
}

TEST(Pagers, OtherKeysDoNotTurnThePage) {
    Fixture f;
    // The left arrow counts as two codes, 0 and 75, and H has the number of the up arrow's scan
    // code. None of them may turn the page, and zero draws confirm that the closing page was not
    // reached.
    f.dev.keys({keys::ch('x'), keys::left, keys::ch('H')});
    f.run(ScreenEnd::waiting, show_about);
    EXPECT_EQ(f.frame(), about_frame_1);
    EXPECT_EQ(f.dev.random_draws(), 0u);
}

TEST(Pagers, OtherKeysRedrawThePage) {
    // Notes how much of the screen had changed each time a key was read: a
    // redraw clears the window and writes the page again.
    class RevisionWatcher : public ScriptedDevice {
      public:
        std::vector<std::uint64_t> at_read;
        // Notes the revision before handing over to the scripted device, so each entry describes
        // the screen as it stood while the pager waited for that key.
        Key read_key() override {
            at_read.push_back(screen().revision());
            return ScriptedDevice::read_key();
        }
    };
    RevisionWatcher dev;
    // Three keys mean three reads: after the first drawing, after the redraw for x and after the
    // redraw for y. Esc then ends the pager without adding a read.
    dev.keys({keys::ch('x'), keys::ch('y'), keys::esc});
    Console con(dev, dev.random);
    con.init_console();
    ProgramState state;
    run_screen(ScreenEnd::returned, [&] { show_history(con, state); });
    // Must hold before the entries are indexed below, so it stops the test instead of only
    // recording a failure.
    ASSERT_EQ(dev.at_read.size(), 3u);
    // Taking the difference leaves out the changes made by the frame and the first drawing, so
    // only the redraw caused by x is counted.
    const std::uint64_t redraw = dev.at_read[1] - dev.at_read[0];
    EXPECT_GT(redraw, 14u);  // at least one change a row
    // The second redraw costs exactly as much as the first, so each one repeats the same work and
    // nothing piles up from key to key.
    EXPECT_EQ(dev.at_read[2] - dev.at_read[1], redraw);
}

TEST(Pagers, EveryTipCanBeDrawn) {
    struct Case {
        unsigned forced;
        std::string tip;
    };
    // Forced numbers are brought into range by their remainder after division by 11: 11 gives tip
    // 0 and 21 gives tip 10. With a draw over ten or twelve rows these two cases would show a
    // different tip.
    const std::vector<Case> cases = {
        {0, " --+-+| Tip of the day: Press ALT+R on Main Menu to change speed! |+-+--"},
        {1, " ---+--+--+| Read this nonsences and you may become adicted! |+--+--+---"},
        {2, " ----+---+--+--+-+| Is anyone even reading this tips? |+-+--+--+---+----"},
        {3, " --+| Tip of the day: You may drink somethink when you are thirsty! |+--"},
        {4, " ---+-+| Tip of the day: You may go to sleep when you are tired! |+-+---"},
        {5, " Tip of the day: You can remowe this stupid message by pressing any key!"},
        {6, " ---+--+-+| What happens when you press that \"RESET\" button?? |+-+--+---"},
        {7, " ---+--+-+| Buy Microsoft Windows 95 - The Best OS avaiable!! |+-+--+---"},
        {8, " ----+---+--+--+-+| What if I say: Drumko + Lupolinda |+-+--+--+---+----"},
        {9, " ----+---+--+--+-+| Wake me up when it will be 2000.! |+-+--+--+---+----"},
        {10, " -----+---+---+--+--+-+| HAL2000: \"Will I Dream? |+-+--+--+---+---+-----"},
        // The draw is below 11, over all eleven rows and no more.
        {11, " --+-+| Tip of the day: Press ALT+R on Main Menu to change speed! |+-+--"},
        {21, " -----+---+---+--+--+-+| HAL2000: \"Will I Dream? |+-+--+--+---+---+-----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("forced " + std::to_string(c.forced));
        Fixture f;
        // The first Enter opens the closing page and the second leaves it, with the tip still on
        // screen for the checks.
        f.dev.keys({keys::enter, keys::enter});
        f.dev.force_random({c.forced});
        f.run(ScreenEnd::returned, show_history);
        // Each tip is 72 characters long, one short of the window's width, and the added blank is
        // the untouched last column. The blank row 16 shows that no tip runs over into the next
        // row.
        EXPECT_EQ(row_text(f.screen(), 15, 4, 76), c.tip + " ");
        EXPECT_EQ(row_text(f.screen(), 16, 4, 76), blank_window_row);
    }
}

TEST(Pagers, ClosingPageLeavesAScanCodeForTheMainMenu) {
    // Alt+R on the closing page: the pager returns on its 0 and the main
    // menu, once drawn, reads 19 as its first code.
    Fixture f;
    // Enter opens the closing page; Alt+R supplies the 0 that ends it and the 19 that stays
    // behind.
    f.dev.keys({keys::enter, keys::alt_r});
    f.run(ScreenEnd::returned, show_history);
    // The device has no keys left although the 19 is still unread, so the menu's only possible
    // input is that leftover code.
    EXPECT_EQ(f.dev.keys_left(), 0u);
    // The menu has to run on the same console as the pager, or the pending scan code would be
    // lost. No Enter is queued, because 19 ends the menu by itself.
    run_screen(ScreenEnd::returned, [&] { main_menu(f.con, f.state); });
    EXPECT_EQ(f.state.choice, "RateChg");
}

// Writing into the window's last column already moves the cursor to the next row. A line end after
// a line of 73 characters would therefore leave an empty row behind it, while a line of 72 still
// needs one.
TEST(PageLines, FullWidthLineTakesNoLineEnd) {
    struct Case {
        const char* name;
        // These are views, so the strings behind them have to outlive the case table.
        std::vector<std::string_view> lines;
        Rows rows;  // the first rows of the window
        // Counted from 1 inside the window. It is 3 in each case because two lines must take
        // exactly two rows, whatever their length.
        int cursor_row;
    };
    // The label is 12 characters long, so 61 dots make 73 and, in the next string, 60 make 72. The
    // asserts guard these lengths, on which the whole test depends.
    const std::string full_text = " 73 columns " + std::string(61, '.');
    const std::string short_text = " 72 columns " + std::string(60, '.');
    ASSERT_EQ(full_text.size(), 73u);
    ASSERT_EQ(short_text.size(), 72u);
    const std::string_view full = full_text;
    const std::string_view short_line = short_text;
    const std::vector<Case> cases = {
        {"full line", {full, " next"}, {std::string(full), " next" + std::string(68, ' ')}, 3},
        {"72 columns",
         {short_line, " next"},
         {std::string(short_line) + " ", " next" + std::string(68, ' ')},
         3},
        {"blank line", {" ", " next"}, {blank_window_row, " next" + std::string(68, ' ')}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.con.set_window(4, 8, 76, 22);
        show_page_lines(f.con, c.lines);
        // The window starts at screen row 8, so a case with two expected rows compares rows 8 to
        // 9.
        EXPECT_EQ(screen_rows(f.screen(), 4, 8, 76, 7 + static_cast<int>(c.rows.size())), c.rows);
        // Turns the window row into a screen row: 7 + 3 = 10, two rows below the window's top.
        EXPECT_EQ(f.screen().cursor_y(), 7 + c.cursor_row);
    }
}

// The fullest page the window can take without scrolling. The fourteenth line wraps the cursor
// onto row 15, the last one; with a line end added to each line the page would need 28 rows and
// the first lines would be lost.
TEST(PageLines, FourteenFullLinesDoNotScroll) {
    Fixture f;
    f.con.set_window(4, 8, 76, 22);
    std::vector<std::string> texts;
    // Runs from a to n, so each of the 14 lines has its own letter and a lost or shifted row shows
    // up in the comparison.
    for (char c = 'a'; c < 'a' + 14; ++c)
        texts.push_back(" " + std::string(72, c));
    // The views are taken only after the last push_back, because growth of the vector moves its
    // strings and could leave earlier views dangling.
    const std::vector<std::string_view> lines(texts.begin(), texts.end());
    show_page_lines(f.con, lines);
    Rows expected(texts.begin(), texts.end());
    // The fifteenth row stays empty: the cursor rests there, but nothing is written.
    expected.push_back(blank_window_row);
    EXPECT_EQ(f.text_window(), expected);
}
