// The friendship reading: 21 prophecies for the first one and the stream
// alike. Its stream is paced by the step delay of the chosen speed class,
// so it runs faster or slower with the machine named in the speed menu.
#include <array>

#include "readings/reading.h"
#include "readings/readings.h"
#include "state/program_state.h"

namespace {

using enum Field;

constexpr std::array<ResultTemplate, 21> friendship_table = {{
    /*  0 */ {"Sto ce ti neprijatelji kad imas takovo drustvo??"},
    /*  1 */ {name, " ti i nije prijatelj/prijateljica!"},
    /*  2 */ {name, " te mrzi!"},
    /*  3 */ {name, " ti je najbolji NEprijatelj!"},
    /*  4 */ {"Kad dodje ", name, " ides van!"},
    /*  5 */ {name, " ti je bolje drustvo nego kompjutor (JA)?!"},
    /*  6 */ {name, " obozava kompjutore!"},
    /*  7 */ {name, " nije clan Tulove Bande !??"},
    // "\?" keeps "??!" from reading as an old trigraph.
    /*  8 */ {name, " je samo crv !?\?!?!"},
    /*  9 */ {name, " je budala!"},
    /* 10 */ {name, " ce se ubit zajedno s tobom veceras!"},
    /* 11 */ {name, " se zna nakrmit ko zvijer!"},
    /* 12 */ {name, " ima sretan broj: ", number},
    /* 13 */ {name, " je zapravo tajni clan VBK-a!"},
    /* 14 */ {"Prijateljstvo je prava stvar! - Zalijevaj ga alkoholom!"},
    /* 15 */ {name, " je bas cool!"},
    /* 16 */ {name, " nevoli skolu!"},
    /* 17 */ {"Postoji opravdana sumnja da je i ", name, " ljudsko bice!"},
    /* 18 */ {name, " smrdi!!!"},
    /* 19 */ {"Sjeti se imena ", name, " kada bude ", day, "!!"},
    /* 20 */ {name, " ne vjeruje u gatanje"},
}};

}  // namespace

void friendship_reading(Console& con, const ProgramState& state) {
    run_reading(con, state, friendship_table, state.step_delay, std::nullopt);
}
