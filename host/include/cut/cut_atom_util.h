// Navigation between atoms through their terminals. A filter, when given, must accept an atom for
// it to be answered; a null filter accepts every atom. Modes are those of the fan-out iterator and
// of CDB_ATOM_ITERM::get_source.
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_traverse.h>
#include <cdb/db_port_type.h>

#include <cstdint>
#include <vector>

// The primitive types the port widths are told by. Reference-clock atoms have the number the
// plug-ins use; any other atom's primitive type is its atom type's number (get_wysiwyg_type).
enum CDB_WYSIWYG_TYPE : int {
    CDB_WYSIWYG_REFCLK_INPUT = 382,   // reference-clock atoms
    CDB_WYSIWYG_IO_12_LANE = 4301,    // IO12 lanes (a number of our own)
};

namespace CUT_ATOM_UTIL {

// The number of indices a port of that primitive type has: for reference-clock atoms 4 for the
// two chain outputs (14953, 14942) and 1 for their other outputs; for any other type the width of
// the port's bus in the atom catalogue (cdb/cdb_atom_catalogue.h); 0 for what is not known.
int get_port_size(CDB_WYSIWYG_TYPE type, DB_OUTPUT_PORT_TYPE port);
// The number of indices an input port of that primitive type has: the width of the port's bus in
// the atom catalogue (reference-clock atoms: theirs); for IO12 lanes 4 for the core read and
// write inputs (14245, 14246) and 1 for their other inputs; 0 for what is not known.
int get_port_size(CDB_WYSIWYG_TYPE type, DB_INPUT_PORT_TYPE port);
// The primitive type of an atom: CDB_WYSIWYG_IO_12_LANE for a lane, CDB_WYSIWYG_REFCLK_INPUT for
// a reference-clock atom, else the number of its atom type (0 for no atom).
CDB_WYSIWYG_TYPE get_wysiwyg_type(const CDB_ATOM_NODE* atom);

using ATOM_FILTER = bool (*)(const CDB_ATOM_NODE*);

// The registers of an I/O: the modal flip-flops (a core flip-flop is not modal). An input FF is
// one of modal kind 396; an output FF one of modal kind 397 or 398 (it drives its buffer's data
// or output enable). All false for a null atom.
bool is_periphery_ff(const CDB_ATOM_NODE* atom);
bool is_periphery_input_ff(const CDB_ATOM_NODE* atom);
bool is_periphery_output_ff(const CDB_ATOM_NODE* atom);

// The atom's first input terminal of that port kind, in terminal order (null for none).
CDB_ATOM_ITERM* get_input_term_by_type(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port);
CDB_ATOM_OTERM* get_output_term_by_type(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port);

// The atom driving the terminal (null when undriven, filtered out or the terminal is null).
CDB_ATOM_NODE* get_atom_via_iterm(const CDB_ATOM_ITERM* term, CDB_TRAVERSE mode, ATOM_FILTER filter = nullptr);
// The atom driving the atom's input (port, index).
CDB_ATOM_NODE* get_atom_via_atom_iterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, bool,
                                       ATOM_FILTER filter, CDB_TRAVERSE mode);
// The first atom the atom's output (port, index) drives.
CDB_ATOM_NODE* get_atom_via_atom_oterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index,
                                       ATOM_FILTER filter, CDB_TRAVERSE mode);
// Appends every atom the atom's output (port, index) drives, in fan-out order.
void get_atoms_via_atom_oterm(std::vector<CDB_ATOM_NODE*>& out, const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                              uint16_t index, ATOM_FILTER filter, CDB_TRAVERSE mode);

// The atom driving the atom's input iport (index 0) from an output of kind oport.
CDB_ATOM_NODE* get_atom_via_atom_iterm_oterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE iport,
                                             DB_OUTPUT_PORT_TYPE oport);
// The first atom the atom's output oport (index 0) drives at an input of kind iport.
CDB_ATOM_NODE* get_atom_via_atom_oterm_iterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE oport,
                                             DB_INPUT_PORT_TYPE iport);
// The same from terminals.
CDB_ATOM_NODE* get_atom_via_iterm_oterm(const CDB_ATOM_ITERM* term, DB_OUTPUT_PORT_TYPE oport);
CDB_ATOM_NODE* get_atom_via_oterm_iterm(const CDB_ATOM_OTERM* term, DB_INPUT_PORT_TYPE iport);
// Appends the atoms of the type whose input iport the atom's output oport (index 0) drives.
void get_atoms_via_atom_oterm_iterm_type(std::vector<CDB_ATOM_NODE*>& out, const CDB_ATOM_NODE* atom,
                                         DB_OUTPUT_PORT_TYPE oport, DB_INPUT_PORT_TYPE iport, CDB_ATOM_TYPE type);
// The form by basic type: appends to out the atoms of that basic type whose input iport (any
// index) the atom's output oport (index 0) reaches, following the fan-out in the traversal mode.
// The two further arguments (an index and a flag) are taken as the callers give them (0, true):
// the output's index is 0 and each atom is listed once.
void get_atoms_via_atom_oterm_iterm_type(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE oport, DB_INPUT_PORT_TYPE iport,
                                         CDB_ATOM_BASIC_TYPE basic_type, std::vector<CDB_ATOM_NODE*>& out,
                                         int index, bool unique, CDB_TRAVERSE mode);

// The drivers of the atom's input terminals, in terminal order, undriven ones left out.
struct EXPLORE_ITERM {
    std::vector<CDB_ATOM_NODE*> operator()(const CDB_ATOM_NODE* atom) const
    {
        std::vector<CDB_ATOM_NODE*> found;
        for (const CDB_ATOM_ITERM* t : atom->iterms())
            if (CDB_ATOM_NODE* driver = get_atom_via_iterm(t, CDB_TRAVERSE_HIERARCHY))
                found.push_back(driver);
        return found;
    }
};

// Every atom each output terminal of the atom drives, terminal after terminal.
struct EXPLORE_OTERM {
    std::vector<CDB_ATOM_NODE*> operator()(const CDB_ATOM_NODE* atom) const
    {
        std::vector<CDB_ATOM_NODE*> found;
        for (const CDB_ATOM_OTERM* t : atom->oterms())
            get_atoms_via_atom_oterm(found, atom, t->get_port_type(), t->get_port_index(), nullptr,
                                     CDB_TRAVERSE_HIERARCHY);
        return found;
    }
};

} // namespace CUT_ATOM_UTIL

namespace CUT_LCELL_UTIL {
// Whether the terminal is the output of a combinational cell whose LUT mask is constant 0.
bool oterm_is_comb_gnd(const CDB_ATOM_OTERM* oterm);
// Whether the atom is a combinational cell whose LUT mask is constant (0 or 1): a ground or power
// cell. False for a null atom.
bool node_is_comb_gnd_or_vcc(const CDB_ATOM_NODE* atom);
} // namespace CUT_LCELL_UTIL
