/*
 * Tells whether an atom is an IOPLL whose PROTOCOL_MODE parameter holds the UIB value. A null
 * atom, another kind of atom or an absent parameter value gives false.
 */
#include <uib/uib_utils.h>

#include <cdb/cdb_atom_node.h>
#include <cga/cdb_atom_dynamic.h>
#include <zsym/zsym.h>

bool UIB_UTILS::is_uib_pll(CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_iopll())
        return false;
    static const ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE> protocol_mode("PROTOCOL_MODE");
    static const ZSYM_SCOPED_SYMBOL<CGA_ENUM_DATA_VALUE_NAMESPACE> uib("PROTOCOL_MODE_UIB");
    const CDB_ATOM_DYNAMIC* view = CDB_ATOM_DYNAMIC::of(atom);
    return view->has_parameter_value(protocol_mode) && view->get_enum_parameter_value(protocol_mode) == uib.sym();
}
