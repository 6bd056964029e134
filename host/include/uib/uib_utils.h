// The host's UIB library, as far as the PLL modules ask it.
//
// is_uib_pll: whether the atom is an I/O PLL that serves a UIB interface. The stand-in answers from
// the atom alone: an I/O PLL atom whose dynamic parameter "PROTOCOL_MODE" is "PROTOCOL_MODE_UIB".
// A PLL in "PROTOCOL_MODE_UIB_FABRIC" (a UIB PLL feeding the fabric) is not one; a null atom and
// any other atom answer false.
#pragma once

class CDB_ATOM_NODE;

namespace UIB_UTILS {

bool is_uib_pll(CDB_ATOM_NODE* atom);

} // namespace UIB_UTILS
