// Terminals of atoms and the connections between them.
//
// An input terminal (CDB_ATOM_ITERM) has at most one driver, an output terminal (CDB_ATOM_OTERM)
// of an atom of the same netlist. An output terminal's fan-out is the list of input terminals it
// drives, in the order they were connected (the raw fan-out list): it starts at
// get_first_fanout(CDB_TRAVERSE_RAW), goes on with get_next_fanout(CDB_TRAVERSE_RAW) and ends at
// end_raw_iterm_fanout() (null).
//
// Hierarchy boundaries. A blackbox B of netlist P with child netlist C meets C through port atoms
// of C (atom type PORT, is_port()). Each boundary joins an input terminal to an output terminal
// on the other side of it, the terminal that carries the same signal on:
//   - an input terminal of B (in P) is joined to the output terminal of a port atom of C: what
//     drives B's input in P drives, inside C, what that port atom drives;
//   - the input terminal of a port atom of C is joined to an output terminal of B (in P): what
//     drives the port atom inside C drives, in P, what B's output drives.
// cdb_hier_get_equivalent_oterm(iterm) answers the joined output terminal, null for an input
// terminal that is no boundary (every terminal of a port atom of the top netlist, for one). An
// output terminal joined to an input terminal is a boundary output terminal.
//
// Tie-offs: an input terminal may be tied to a constant (the constant-tie flag), logic 1 or 0
// (the tie-value flag, set for 1). A tie and a driver are independent of each other.
#pragma once

#include <cdb/cdb_traverse.h>
#include <cdb/db_port_type.h>
#include <zsym/zsym.h>

#include <cstdint>
#include <string>

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class HDB_INSTANCE_NAME;
struct CDB_ATOM_EDIT_ACCESS;

class CDB_ATOM_ITERM {
public:
    CDB_ATOM_ITERM(const CDB_ATOM_ITERM&) = delete;
    CDB_ATOM_ITERM& operator=(const CDB_ATOM_ITERM&) = delete;

    DB_INPUT_PORT_TYPE get_port_type() const { return m_port; }
    uint16_t get_port_index() const { return m_index; }
    // The port kind's symbol in the input-port namespace (8).
    ZSYM get_port_symbol() const;
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    bool is_hidden() const { return m_hidden; }

    // Driven by an output terminal, or (unless driven_only) tied to a constant.
    bool is_connected(bool driven_only) const;
    bool has_constant_tie() const { return m_constant_tie; }
    bool get_tie_value() const { return m_tie_value; }
    bool is_logical_vcc() const { return m_constant_tie && m_tie_value; }
    bool is_logical_gnd() const { return m_constant_tie && !m_tie_value; }

    // The routing kind of the connection into this terminal, a five-bit field (0 unless set; the
    // design file's "kind" of a connection sets it). Kinds 0, 1, 3 and 4 are local routing.
    unsigned get_connection_kind() const { return m_connection_kind; }
    void set_connection_kind(unsigned kind) { m_connection_kind = kind & 0x1Fu; }
    // Whether the connection into this terminal is routed on a global network: any kind other
    // than the local ones.
    bool has_global_connection_kind() const;
    // Whether the terminal serves as an input of that port kind. This host gives every terminal
    // one usage: its own port kind.
    bool is_used_as(DB_INPUT_PORT_TYPE port) const { return m_port == port; }

    // The driving output terminal. Modes 0 and 3: the terminal that drives this one in its own
    // netlist. Modes 1 and 2: the driver found by following boundary output terminals to the
    // signal's origin across the hierarchy; null when the signal has no driver there.
    CDB_ATOM_OTERM* get_source(CDB_TRAVERSE mode) const;
    // The next entry of the raw fan-out list this terminal stands in (every mode: hierarchy is
    // the fan-out iterator's business, cdb/cdb_atom_oterm_sys.h).
    CDB_ATOM_ITERM* get_next_fanout(CDB_TRAVERSE) const { return m_next_fanout; }

    // The terminal's host flags: 0x20 its inversion (sim::set_iterm_inverted), 0x40 a constant
    // tie. Whether any bit of mask is set.
    bool has_flag(unsigned mask) const;

    // The terminal's own name, or its atom's when it has none.
    HDB_INSTANCE_NAME* get_instance_name() const;
    // Its own name's path, or "<atom path>|<port>[<index>]" with the port kind's name, lower
    // case, without "db_iport_".
    std::string get_string_hpath() const;

private:
    friend struct CDB_ATOM_EDIT_ACCESS;
    friend CDB_ATOM_OTERM* cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM* iterm);
    CDB_ATOM_ITERM(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index)
        : m_atom(atom), m_port(port), m_index(index) {}
    ~CDB_ATOM_ITERM() = default;

    CDB_ATOM_NODE* m_atom;
    CDB_ATOM_OTERM* m_source = nullptr;
    CDB_ATOM_ITERM* m_next_fanout = nullptr;
    CDB_ATOM_ITERM* m_prev_fanout = nullptr;
    CDB_ATOM_OTERM* m_equivalent = nullptr;   // the boundary's other side
    HDB_INSTANCE_NAME* m_name = nullptr;
    DB_INPUT_PORT_TYPE m_port;
    uint16_t m_index;
    bool m_hidden = false;
    bool m_constant_tie = false;
    bool m_tie_value = false;
    uint8_t m_connection_kind = 0;
};

class CDB_ATOM_OTERM {
public:
    CDB_ATOM_OTERM(const CDB_ATOM_OTERM&) = delete;
    CDB_ATOM_OTERM& operator=(const CDB_ATOM_OTERM&) = delete;

    DB_OUTPUT_PORT_TYPE get_port_type() const { return m_port; }
    uint16_t get_port_index() const { return m_index; }
    // The port kind's symbol in the output-port namespace (9).
    ZSYM get_port_symbol() const;
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    bool is_hidden() const { return m_hidden; }

    // What the fan-out iterator yields in that mode (cdb/cdb_atom_oterm_sys.h): any terminal at
    // all, exactly count terminals, the first terminal (null for none). In mode 3 that is the raw
    // fan-out list; in mode 1 the sinks across the hierarchy, and nothing for a hidden terminal.
    bool has_fanout(CDB_TRAVERSE mode) const;
    bool has_fanout_exactly(CDB_TRAVERSE mode, unsigned count) const;
    CDB_ATOM_ITERM* get_first_fanout(CDB_TRAVERSE mode) const;
    CDB_ATOM_ITERM* end_raw_iterm_fanout() const { return nullptr; }
    // The input terminal this one is joined to at a boundary, null for none.
    CDB_ATOM_ITERM* get_boundary_iterm() const { return m_boundary_iterm; }

    // Whether the signal leaves on a global network: some input terminal of its raw fan-out is
    // connected with a global routing kind (CDB_ATOM_ITERM::has_global_connection_kind).
    bool is_global() const;
    // Whether the terminal serves as an output of that port kind. As for input terminals, a
    // terminal has one usage: its own port kind.
    bool get_any_usage_as(DB_OUTPUT_PORT_TYPE port) const { return m_port == port; }

    HDB_INSTANCE_NAME* get_instance_name() const;
    // As for input terminals, without "db_oport_".
    std::string get_string_hpath() const;

private:
    friend struct CDB_ATOM_EDIT_ACCESS;
    CDB_ATOM_OTERM(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index)
        : m_atom(atom), m_port(port), m_index(index) {}
    ~CDB_ATOM_OTERM() = default;

    CDB_ATOM_NODE* m_atom;
    CDB_ATOM_ITERM* m_first_fanout = nullptr;
    CDB_ATOM_ITERM* m_last_fanout = nullptr;
    CDB_ATOM_ITERM* m_boundary_iterm = nullptr;
    HDB_INSTANCE_NAME* m_name = nullptr;
    DB_OUTPUT_PORT_TYPE m_port;
    uint16_t m_index;
    bool m_hidden = false;
};

// The output terminal joined to iterm at a hierarchy boundary (see above); null when iterm is no
// boundary terminal or is null.
CDB_ATOM_OTERM* cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM* iterm);

// An input terminal is connected when it has a source in that mode (get_source); an output
// terminal when it has fan-out in that mode (has_fanout). A null terminal is not connected.
bool cdb_is_connected(const CDB_ATOM_ITERM* term, CDB_TRAVERSE mode);
bool cdb_is_connected(const CDB_ATOM_OTERM* term, CDB_TRAVERSE mode);
