// A library that calls what only the stand-in has: the journal of the simulation and a dump of
// the chip. The symbol check must refuse it.
#include <dbcm/dbcm_chip.h>

#include <sim/journal.h>

#include <string>

std::string standin_caller_note(const DBCM_CHIP& chip)
{
    sim::journal().note("standin_caller", "noted");
    return chip.dump();
}
