// The periphery module roster: which placement modules a placement run of a device family has,
// and the atom-legality plug-ins of every periphery library.
//
// create_modules chooses a list by the family value itself (28, 29, 52, 66: the generation-7 list,
// whose choices follow the current device's facts; 15, 54: the generation-6 list; 44: the PVT
// list) and registers every module it gets with the placement environment, in list order, at
// once; the environment owns them. Nothing is kept between calls.
//
// Assumes: a current device (the generation-7 and PVT lists read its facts).
// Checks:  an unknown family is the internal error "unknown family" (tag "PFAM"); with
//          "pfam_skip" on nothing is checked or created.
// A second call while the modules of the first are alive fails inside the single-instance
// factories of libclockseat ("s_cpll_gen8 == NULL", ...): the host deletes the modules first.
#pragma once

#include <dev/dev_family.h>

namespace PFAM {

void create_modules(DEV_FAMILY_ENUM family);

} // namespace PFAM

// Asks every periphery library, in a fixed order, to register its atom-legality plug-ins; the
// I/O PLL plug-in of libclockseat is the seventh. The NOC and UIB loaders run only while their
// load-time check keys are on.
extern "C" void pfam_load_cut_atom_legality_plugins();
