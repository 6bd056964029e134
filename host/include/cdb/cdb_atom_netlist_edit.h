// The netlist's low-level edits. Every change of a netlist goes through one of these functions;
// the netlist editor (which journals) and the builders are written on top of them. They do not
// look at modifiable marks: refusing an edit of a locked netlist is the editor's business.
//
// Running atom iterators stay valid through every edit but these: deleting the atom an iterator
// stands on or a blackbox it has descended from, and moving such an atom to the other list. Fan-out
// iterators must not run while connections change.
//
// Checks (internal errors, tag "CDB", source "host/src/cdb/cdb_atom_netlist"): a null argument,
// an atom type that is no row of the atom catalogue, a connection between atoms of two netlists,
// and a boundary that does not join a blackbox terminal to a port atom of its child netlist (the
// texts are in the source).
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>

#include <cstdint>

class HDB_INSTANCE_NAME;

// A new atom of the type, appended to the netlist's primary list, with a fresh id of the design
// and the catalogue's terminals (cdb/cdb_atom_catalogue.h). name may be null.
CDB_ATOM_NODE* cdb_create_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, HDB_INSTANCE_NAME* name);
// The blackbox's child netlist, made empty (and modifiable) when it has none.
CDB_ATOM_NETLIST* cdb_create_child_netlist(CDB_ATOM_BLACKBOX* blackbox);
// Disconnects every terminal of the atom (its inputs from their drivers, its outputs from their
// sinks, its boundaries from their other sides), destroys a blackbox's child netlist with it, and
// deletes the atom. Its id is not given again; the parameter store forgets the atom.
void cdb_delete_atom(CDB_ATOM_NODE* atom);
// Moves the atom to the end of its netlist's primary or alternative list.
void cdb_set_atom_list(CDB_ATOM_NODE* atom, bool alternative);

// The atom's terminal of that port kind and index, added after the others when it has none.
CDB_ATOM_ITERM* cdb_add_input_term(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index);
CDB_ATOM_OTERM* cdb_add_output_term(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index);
// Takes the atom's input terminal of that port kind and index away (disconnected and out of its
// boundary first); nothing when the atom has none. Pointers to the terminal are invalid after.
void cdb_remove_input_term(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index);

// sink is driven by source from now on, appended to source's fan-out; a sink driven by another
// output terminal is moved, one already driven by source stays where it is.
void cdb_connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink);
// sink has no driver any more (nothing when it had none).
void cdb_disconnect(CDB_ATOM_ITERM* sink);
// Joins iterm to the output terminal on the other side of a hierarchy boundary (cdb/cdb_atom_term.h):
// a blackbox's input terminal to the output terminal of a port atom of its child netlist, or a
// port atom's input terminal to an output terminal of the blackbox of its netlist. Either side's
// former partner is released. A null equivalent releases iterm's boundary.
void cdb_bind_boundary(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* equivalent);

enum CDB_TIE_OFF : uint8_t {
    CDB_TIE_OFF_NONE,   // no tie: both flags clear
    CDB_TIE_OFF_GND,    // tied to logic 0: constant-tie flag set, tie-value flag clear
    CDB_TIE_OFF_VCC,    // tied to logic 1: both flags set
};
void cdb_set_tie_off(CDB_ATOM_ITERM* iterm, CDB_TIE_OFF tie);

void cdb_set_hidden(CDB_ATOM_NODE* atom, bool hidden);
void cdb_set_hidden(CDB_ATOM_ITERM* iterm, bool hidden);
void cdb_set_hidden(CDB_ATOM_OTERM* oterm, bool hidden);
void cdb_set_modifiable(CDB_ATOM_NETLIST* netlist, bool modifiable);
void cdb_set_modifiable(CDB_ATOM_NODE* atom, bool modifiable);
// A terminal's own instance name (null: the atom's name again).
void cdb_set_term_name(CDB_ATOM_ITERM* iterm, HDB_INSTANCE_NAME* name);
void cdb_set_term_name(CDB_ATOM_OTERM* oterm, HDB_INSTANCE_NAME* name);
