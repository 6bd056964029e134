// Legality helpers of the interface-group builder: the port tables of the sequencer-to-PHY paths,
// the basic-type lookup by name and the calibration-bus check of an atom fed by a sequencer.
//
// The tables are header constants, interned again in every file that includes this header when
// its library loads; callers convert the names to port kinds themselves.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <zsym/zsym.h>

#include <vector>

class CUT_ATOM_LEGALITY;

namespace IGB_LEGALITY_UTIL {

using IPORT_SYM = ZSYM_SCOPED_SYMBOL<DB_INPUT_PORT_TYPE_NAMESPACE>;
using OPORT_SYM = ZSYM_SCOPED_SYMBOL<DB_OUTPUT_PORT_TYPE_NAMESPACE>;

// A PLL's lock output reaches the byte controls' PLL-lock input; a byte control's train-reset
// output reaches its byte's train-reset input.
const OPORT_SYM PLL_LOCK_OPORT("DB_OPORT_LOCK");
const IPORT_SYM PHYCTRL_PLL_LOCK_IPORT("DB_IPORT_PHYCTRL_PLL_LOCK");
const OPORT_SYM PHYCTRL_TRAINRESET_OPORT("DB_OPORT_PHYCTRL_TRAINRESET");
const IPORT_SYM PHY_TRAINRESET_IPORT("DB_IPORT_PHY_TRAINRESET");

// The atom type of the atoms whose basic type has that name: the catalogue's one atom type of
// that basic type (so that callers can select atoms by type); CDB_ATOM_MAX_ENUM when no basic
// type has the name or no single atom type has it.
CDB_ATOM_TYPE get_basic_type_from_sym(const char* name);

// Every input of the atom named in ports, at indices 0 to width - 1 (the width of the same
// position), must be driven: the bus the sequencer of seq drives. Each undriven input posts
// error 90007 ("Calibration bus input "%1!s!" is not driven; the sequencer of "%2!s!" calibrates
// through it") and makes the checker illegal. Answers legality->is_legal() afterwards.
// Checks: a port name that is no port kind is "this->is_initialized()", ports and widths of
// different lengths "ports.size() == widths.size()", null arguments "legality && atom && seq"
// (tag "IGB").
bool check_seq_to_atom_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom, CDB_ATOM_NODE* seq,
                                    const std::vector<IPORT_SYM>& ports, const std::vector<int>& widths);

} // namespace IGB_LEGALITY_UTIL
