// The netlist editor: every change a placement module makes to the atom netlist goes through it,
// and every change is journalled (category "netlist").
//
// Checks: an edit of an atom that is not modifiable (its own mark or its netlist's) is refused:
// the operation answers false (or null) and the refusal is journalled. Null arguments are refused
// the same way.
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/cdb_lutmask.h>
#include <cdb/db_port_type.h>

#include <cstdint>
#include <optional>
#include <string>

class HDB_INSTANCE_NAME;

// One connection: a source output terminal (given as the terminal, or as atom, port kind and
// index) and a destination input terminal (atom, port kind, index). Fields left alone hold their
// unset values.
struct AMM_CONNECTION {
    CDB_ATOM_NODE* src_atom = nullptr;
    DB_OUTPUT_PORT_TYPE oport_type = DB_OPORT_MAX;
    uint16_t oport_index = 0;
    CDB_ATOM_OTERM* src_oterm = nullptr;
    int id = -1;
    CDB_ATOM_NODE* dst_atom = nullptr;
    DB_INPUT_PORT_TYPE iport_type = DB_IPORT_MAX;
    uint16_t iport_index = 0;
    DB_INPUT_PORT_TYPE iport_type2 = DB_IPORT_MAX;

    // The source terminal: src_oterm, else src_atom's terminal (oport_type, oport_index), if any.
    CDB_ATOM_OTERM* source() const;
};

class AMM_ATOM_MOD_UTILITY {
public:
    AMM_ATOM_MOD_UTILITY() = default;
    virtual ~AMM_ATOM_MOD_UTILITY() = default;

    // A new atom of the type named name in parent, with the type's terminals and, when
    // output_kind is a port kind the atom lacks, that output (index 0).
    CDB_ATOM_NODE* create(CDB_ATOM_TYPE type, int output_kind, HDB_INSTANCE_NAME* name, CDB_ATOM_NETLIST* parent);
    // The same in the netlist of near, named name under that netlist's instance name.
    CDB_ATOM_NODE* create(CDB_ATOM_TYPE type, int output_kind, CDB_ATOM_NODE* near, const std::string& name);
    // A copy of atom in its netlist: same type, parameters, LUT mask and input connections
    // (inputs driven from the same sources, ties kept), no fan-out; named
    // "<leaf>~<leaf>_Duplicate" beside the original (a counter follows when taken).
    bool duplicate(CDB_ATOM_NODE* atom, CDB_ATOM_NODE** copy, int flags);
    // Deletes the atom with every connection it has.
    bool delete_atom(CDB_ATOM_NODE* atom, bool, bool);

    bool set_lutmask(CDB_ATOM_NODE* atom, CDB_LUTMASK mask, unsigned inputs);
    bool disconnect(CDB_ATOM_ITERM* iterm, bool);
    // Drives the destination input from the source, adding the destination terminal when the
    // atom lacks it. A destination driven by another source is moved.
    bool connect(const AMM_CONNECTION& connection, bool);
    bool connect(CDB_ATOM_OTERM* source, CDB_ATOM_NODE* dst, DB_INPUT_PORT_TYPE port, uint16_t index = 0);
    // The driver of (src, port, index) drives (dst, dst_port, dst_index) instead.
    bool move_input(CDB_ATOM_NODE* src, DB_INPUT_PORT_TYPE port, uint16_t index, CDB_ATOM_NODE* dst,
                    DB_INPUT_PORT_TYPE dst_port, uint16_t dst_index);
    // Every sink of from is driven by to instead, in from's fan-out order.
    bool move_all_fanout(CDB_ATOM_OTERM* from, CDB_ATOM_OTERM* to);
    // The atom's output (port, index), added when missing, named name under the atom's name.
    bool prepare_named_output(CDB_ATOM_OTERM** out, CDB_ATOM_NODE* atom, const std::string& name,
                              DB_OUTPUT_PORT_TYPE port, uint16_t index);
    // The same with an instance name of any place: the terminal gets exactly that name. *out,
    // when given, may hold the terminal beforehand (it is overwritten with the named one).
    bool prepare_named_output(CDB_ATOM_OTERM** out, CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index,
                              HDB_INSTANCE_NAME* name);
    // Every sink of the source output (src, port, index) is driven by the destination output
    // (dst, dst_port, dst_index) instead, in the source's fan-out order; the destination terminal
    // is added when the atom lacks it. False, nothing changed, when the source terminal is missing
    // or a sink lies in another netlist than the destination. The flag is accepted and unused.
    bool move_connections(CDB_ATOM_NODE* src, DB_OUTPUT_PORT_TYPE port, uint16_t index, CDB_ATOM_NODE* dst,
                          DB_OUTPUT_PORT_TYPE dst_port, uint16_t dst_index, bool flag);
};

// The LUT mask an atom was given through the editor, and its number of inputs.
struct AMM_LUTMASK_SETTING {
    CDB_LUTMASK mask;
    unsigned inputs;
};
std::optional<AMM_LUTMASK_SETTING> amm_get_lutmask(const CDB_ATOM_NODE* atom);
