// The love reading: 31 prophecies, of which the first 21 also feed the
// stream, and the hidden prophecy that replaces the first one when the name
// is the hidden-prophecy value and '@' was pressed in the reading-type menu.
#include <array>

#include "readings/reading.h"
#include "readings/readings.h"
#include "state/program_state.h"

namespace {

using enum Field;

// Row order carries meaning: `run_reading` draws the first prophecy from all 31 rows but the
// stream from rows 0 to 20 alone, so moving a row across that line changes where it can turn up.
// Pieces are joined with nothing between them, so the spaces sit in the fixed texts: with name
// "Ana" and number "7", row 17 reads "Ana te spominje 7 puta na dan!".
constexpr std::array<ResultTemplate, 31> love_table = {{
    /*  0 */ {"Sudjeno vam je!"},
    /*  1 */ {name, " misli na tebe!"},
    /*  2 */ {name, " ne moze bez tebe!"},
    /*  3 */ {name, " te sanja!"},
    /*  4 */ {"Ocekuju vas lijepi trenuci!"},
    /*  5 */ {name, " te stalno spominje u drustvu!"},
    /*  6 */ {name, " misli da te voli!"},
    /*  7 */ {name, " te zeli!"},
    /*  8 */ {name, " nemoze bez tebe kada je ", day},
    /*  9 */ {name, " te ne zeli vidjeti!"},
    /* 10 */ {name, " te ne moze smisliti!"},
    /* 11 */ {name, " misli da si simpa!"},
    /* 12 */ {name, " misli da si cool!"},
    /* 13 */ {name, " pati za tobom!"},
    /* 14 */ {name, " se pali na tebe!"},
    /* 15 */ {"U snu ti odzvanja ime ", name, "!"},
    /* 16 */ {name, " te voli !!!"},
    /* 17 */ {name, " te spominje ", number, " puta na dan!"},
    /* 18 */ {name, " ti je simpatija!"},
    /* 19 */ {name, " te obozava!"},
    /* 20 */ {name, " te ne voli!"},
    /* 21 */ {name, " ce spavati s tobom!"},
    /* 22 */ {name, " te vara!"},
    /* 23 */ {"Ti volis cuti ime ", name, "!"},
    /* 24 */ {name, " zeli biti nasamo s tobom!"},
    /* 25 */ {name, " ti zeli prici ali nezna kako!"},
    /* 26 */ {name, " je tvoj/tvoja za ", number, " dana!"},
    /* 27 */ {name, " gori od zelje da te poljubi!"},
    /* 28 */ {name, " vise voli kompjuter nego tebe!"},
    /* 29 */ {name, " i ti si bas ne pasete!"},
    /* 30 */ {name, " te niti ne pozna!"},
}};

// Kept out of the table so that no random draw, for the first prophecy or the stream, can reach
// it.
constexpr ResultTemplate hidden_prophecy = {name, " ce prohodati s tobom 01.01.2000 !!!"};

// Waited after every stream entry and before the key check, whatever speed was chosen.
constexpr unsigned stream_pause_ms = 50;

}  // namespace

void love_reading(Console& con, const ProgramState& state) {
    run_reading(con, state, love_table, stream_pause_ms, hidden_prophecy);
}
