/*
 * Turns symbolic names into atom types and checks that the bus through which a sequencer
 * calibrates is driven on an atom. The check visits the listed port bits, posts a message for each
 * undriven one, marks the legality object illegal and notes the verdict in the journal.
 */
#include <igb/igb_legality_util.h>

#include "sim/journal.h"

#include <cdb/cdb_atom_catalogue.h>
#include <cdb/cdb_atom_term.h>
#include <cut/cut_atom_legality.h>
#include <dsym/dsym.h>
#include <msg/msg.h>
#include <msg/msg_internal_error.h>

#include <optional>

// CDB_ATOM_MAX_ENUM is the answer for failure: an unknown name, a basic type that no atom type
// has, or one that several share.
CDB_ATOM_TYPE IGB_LEGALITY_UTIL::get_basic_type_from_sym(const char* name)
{
    // Callers name the byte controller by its atom type's name ("ORDANE_BYTE_CONTROL"), whose basic
    // type is "BYTE_CONTROL": an atom type's own name answers that type.
    if (const std::optional<CDB_ATOM_TYPE> type = dsym_string_to_enum<CDB_ATOM_TYPE>(name))
        if (cdb_get_atom_type_info(*type) != nullptr)
            return *type;
    const std::optional<CDB_ATOM_BASIC_TYPE> basic = dsym_string_to_enum<CDB_ATOM_BASIC_TYPE>(name);
    if (!basic)
        return CDB_ATOM_MAX_ENUM;
    std::optional<CDB_ATOM_TYPE> found;
    for (const CDB_ATOM_TYPE_INFO& info : cdb_get_atom_catalogue()) {
        if (info.basic_type != *basic)
            continue;
        // A second match makes the basic type ambiguous, so the scan cannot stop at the first hit.
        if (found)
            return CDB_ATOM_MAX_ENUM;
        found = info.type;
    }
    return found ? *found : CDB_ATOM_MAX_ENUM;
}

// ports and widths are parallel lists: port A with width 3 means that A[0], A[1] and A[2] are
// checked.
bool IGB_LEGALITY_UTIL::check_seq_to_atom_connectivity(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom,
                                                       CDB_ATOM_NODE* seq, const std::vector<IPORT_SYM>& ports,
                                                       const std::vector<int>& widths)
{
    if (legality == nullptr || atom == nullptr || seq == nullptr)
        MSG_INTERNAL_ERROR::report("legality && atom && seq", "IGB", "igb_legality_util", __LINE__);
    if (ports.size() != widths.size())
        MSG_INTERNAL_ERROR::report("ports.size() == widths.size()", "IGB", "igb_legality_util", __LINE__);
    for (size_t i = 0; i < ports.size(); ++i) {
        const std::optional<DB_INPUT_PORT_TYPE> port = dsym_symbol_to_enum<DB_INPUT_PORT_TYPE>(ports[i]);
        if (!port)
            MSG_INTERNAL_ERROR::report("this->is_initialized()", "IGB", "boost/optional/optional", 1271);
        // A width of zero or less checks nothing for its port.
        for (int index = 0; index < widths[i]; ++index) {
            const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(*port, static_cast<uint16_t>(index));
            // A bit passes only if its terminal exists and has a source when traced through the
            // hierarchy. A missing terminal counts as undriven.
            if (t != nullptr && t->get_source(CDB_TRAVERSE_HIERARCHY) != nullptr)
                continue;
            // A missing terminal has no path of its own, so one is composed from the atom's path,
            // the port and the index, such as top|atom|PORT[2].
            const std::string name = t != nullptr ? t->get_string_hpath()
                                                  : atom->get_string_hpath() + "|" + dsym_enum_to_string(*port) +
                                                        "[" + std::to_string(index) + "]";
            MSG_E msg;
            msg.set_id(CUT_LEGALITY_MSG_SEQ_BUS_NOT_DRIVEN);
            msg.fill_args("Calibration bus input \"%1!s!\" is not driven; the sequencer of \"%2!s!\" calibrates through it",
                          name.c_str(), seq->get_string_hpath().c_str());
            msg.post();
            // The loop goes on after a failure, so one call reports all undriven bits.
            legality->set_illegal();
        }
    }
    sim::journal().note("legality_rule", "IGB_LEGALITY_UTIL::check_seq_to_atom_connectivity " +
                                             atom->get_string_hpath() + " = " + (legality->is_legal() ? "pass" : "fail"));
    // The verdict comes from the shared legality object, so an illegal mark made before this call
    // also yields false.
    return legality->is_legal();
}
