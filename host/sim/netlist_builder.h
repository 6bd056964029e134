// A small builder of atom netlists for tests and for the design loader: one design (the top
// netlist it owns and the child netlists of its blackboxes), atoms by type and name, hierarchy,
// boundaries, connections, tie-offs, hidden marks, parameters and assignments, and lookups of
// atoms by name. It is a thin layer over the low-level edits (cdb/cdb_atom_netlist_edit.h): what
// it makes is exactly what those edits make, and nothing is journalled.
//
// Names: an atom's name is a leaf under the instance name of its netlist (a child netlist's is its
// blackbox's), so the atom "pll" inside blackbox "wrap" has the path "wrap|pll". An empty name
// makes an atom without instance name, which no lookup finds. A lookup takes the same time at any
// netlist size (a hash of the name's parent and leaf), and the builder keeps no text per atom.
//
// Assumes: leaves contain no "|". Atoms deleted behind the builder's back (through the netlist
// editor, say) are no longer found.
// Checks (internal errors, tag "SIM", source "host/sim/netlist_builder"): a null atom or blackbox,
// an atom type that is no row of the atom catalogue, a second atom of the same path, a boundary
// that does not join a blackbox to a port atom of its child netlist (the netlist's own check),
// and an assignment on an atom without a name.
//
// Destroying the builder destroys the design; the parameter store forgets its atoms. Assignments
// live in the process-wide store (sim/assignments.h) and stay: tests clear them with
// sim::assignments_clear().
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <sim/handle_table.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HDB_INSTANCE_NAME;

namespace sim {

class netlist_builder {
public:
    // One assignment made through the builder, in the order made.
    struct assignment {
        std::string instance;   // the instance name's path
        unsigned variable;
        int value;
    };

    // A new, empty design.
    netlist_builder();
    ~netlist_builder();
    netlist_builder(netlist_builder&&) noexcept;
    netlist_builder& operator=(netlist_builder&&) noexcept;
    netlist_builder(const netlist_builder&) = delete;
    netlist_builder& operator=(const netlist_builder&) = delete;

    CDB_ATOM_NETLIST* top() const { return m_top.get(); }

    // A new atom of the type named name, in the top netlist or, with inside, in that blackbox's
    // child netlist (made when the blackbox has none). Terminals: the catalogue's.
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr);
    CDB_ATOM_NODE* add_atom(unsigned type, const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr);
    // A blackbox; with_child gives it an empty child netlist at once.
    CDB_ATOM_BLACKBOX* add_blackbox(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr,
                                    bool with_child = true);
    // A port atom: a pin of the design in the top netlist, a boundary inside a blackbox.
    CDB_ATOM_NODE* add_port(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr);

    // Boundaries (cdb/cdb_atom_term.h). bind_input: the blackbox's input (port, index) continues
    // inside as port_atom's output, so what drives that input outside drives what port_atom
    // drives inside. bind_output: port_atom's input continues outside as the blackbox's output
    // (port, index). The blackbox's terminal is added when it lacks it, and answered.
    CDB_ATOM_ITERM* bind_input(CDB_ATOM_BLACKBOX* blackbox, DB_INPUT_PORT_TYPE port, uint16_t index,
                               CDB_ATOM_NODE* port_atom);
    CDB_ATOM_OTERM* bind_output(CDB_ATOM_NODE* port_atom, CDB_ATOM_BLACKBOX* blackbox, DB_OUTPUT_PORT_TYPE port,
                                uint16_t index);

    // sink's input (iport, iindex) is driven by source's output (oport, oindex) from now on; both
    // terminals are added when the atoms lack them. Answers the sink terminal. The atoms must be
    // of one netlist (the netlist's check).
    CDB_ATOM_ITERM* connect(CDB_ATOM_NODE* source, DB_OUTPUT_PORT_TYPE oport, uint16_t oindex, CDB_ATOM_NODE* sink,
                            DB_INPUT_PORT_TYPE iport, uint16_t iindex);
    // Ties the atom's input (added when it lacks it) to a constant, or unties it.
    CDB_ATOM_ITERM* tie_off(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, CDB_TIE_OFF tie);
    // Takes the atom's input terminal away (an atom made without one: cdb_remove_input_term).
    void remove_input(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index);
    void set_hidden(CDB_ATOM_NODE* atom, bool hidden = true);

    // Sets a parameter from text (sim::parameters_set_text): false with the reason, nothing
    // changed, for an unknown name or a text that is no value of the parameter.
    [[nodiscard]] bool set_parameter(const CDB_ATOM_NODE* atom, std::string_view name, std::string_view text,
                                     std::string* error = nullptr);

    // A user assignment (sim::assignment_set) on an instance path, or on an atom's name.
    void assign(const std::string& instance, unsigned variable, int value);
    void assign(const CDB_ATOM_NODE* atom, unsigned variable, int value);
    const std::vector<assignment>& assignments() const { return m_assignments; }

    // The atom of that name path relative to the top netlist or, with inside, to the blackbox's
    // child netlist ("wrap|pll" from the top is "pll" inside wrap); null when there is none.
    CDB_ATOM_NODE* find(const std::string& name, const CDB_ATOM_BLACKBOX* inside = nullptr) const;
    // The same, an internal error when there is none.
    CDB_ATOM_NODE* atom(const std::string& name, const CDB_ATOM_BLACKBOX* inside = nullptr) const;

private:
    CDB_ATOM_NETLIST* netlist_of(CDB_ATOM_BLACKBOX* inside);
    // The name the atoms inside the blackbox are named under (the root: the top level).
    static const HDB_INSTANCE_NAME* base_of(const CDB_ATOM_BLACKBOX* inside);
    // The live atom made here whose instance name is leaf under parent; null when none.
    CDB_ATOM_NODE* find_leaf(const HDB_INSTANCE_NAME* parent, std::string_view leaf) const;

    std::unique_ptr<CDB_ATOM_NETLIST> m_top;
    // The ids of the atoms made here, found by their instance names' parent and leaf: no text per atom.
    handle_table m_ids;
    std::vector<assignment> m_assignments;
};

} // namespace sim
