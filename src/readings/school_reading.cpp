// The school reading: 21 prophecies for the first one and the stream alike.
#include <array>

#include "readings/reading.h"
#include "readings/readings.h"
#include "state/program_state.h"

namespace {

using enum Field;

// The stream draws from a fixed 21 rows, exactly this table's length: with a row fewer it could
// index past the end, and a 22nd row could come up only as the first prophecy. Values go in as
// typed, so name "Ana" and number "3" make row 7 "Ana ce 3 puta pasti razred!".
constexpr std::array<ResultTemplate, 21> school_table = {{
    /*  0 */ {"ALARM! - Blizi se test!"},
    /*  1 */ {name, " ce dobit komad!"},
    /*  2 */ {name, " prepisuje od tebe!"},
    /*  3 */ {name, " ce dobiti 5!"},
    /*  4 */ {"Srest ce te ", name, " u skoli!"},
    /*  5 */ {name, " te stalno spominje u razredu!"},
    /*  6 */ {name, " ce markirati kada bude ", day},
    /*  7 */ {name, " ce ", number, " puta pasti razred!"},
    /*  8 */ {"Imas jos ", number, " dana da ispravis one komade!"},
    /*  9 */ {name, " streba 100 na sat!"},
    /* 10 */ {"Bolje da te nema sutra u skoli!"},
    /* 11 */ {"Neidi u skolu! - Bila/bio si jucer!"},
    /* 12 */ {"Profesor(ica) ", name, " nece biti dobre volje!"},
    /* 13 */ {"Ne uci! - To je stetno!"},
    /* 14 */ {"Nijedna ovisnost nije stetna ako se na proba! - Ne uci!"},
    /* 15 */ {"Ne uci! - Ako ti nije stalo do sebe misli na ostale!"},
    /* 16 */ {"Ne upadni u napast i izbavi se sa svakoga sata!"},
    /* 17 */ {"Postoji opravdana sumnja da su i profesori ljudi!"},
    /* 18 */ {"Skola smrdi!!!"},
    /* 19 */ {"Knjige su opasni medij!!"},
    /* 20 */ {name, " Cuvaj se knjige kada bude ", day},
}};

constexpr unsigned stream_pause_ms = 50;

}  // namespace

void school_reading(Console& con, const ProgramState& state) {
    // With no hidden prophecy the first one is always a random row, even when `name_matches` and
    // `at_pressed` are both set.
    run_reading(con, state, school_table, stream_pause_ms, std::nullopt);
}
