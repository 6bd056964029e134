// The atom-to-configuration (A2C) interface: which atoms carry A2C constraints, i.e. whose ports
// the configuration side has already tied to particular block ports. The placement modules ask
// it before they let the placer rotate an atom's ports.
//
// The instance exists for the life of the process; a host running without A2C answers null from
// get_instance (sim::a2c_set_available(false)). An atom carries constraints when they were set
// for it (sim::a2c_set_constrained) or when any of its terminals has a mapping (sim/a2c.h); by
// default no atom does.
//
// The configuration side also asks which BCM ports (symbols of namespace 1) an output terminal is
// assigned to (get_atom_mapping): an empty list unless sim::a2c_set_bcm_ports gave one.
#pragma once

#include <zsym/zsym.h>

#include <vector>

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;

// An atom port as the A2C interface takes it; <true> an output terminal.
template <bool IS_OUTPUT>
class CDB_ATOM_PORT_BASE;

template <>
class CDB_ATOM_PORT_BASE<true> {
public:
    explicit CDB_ATOM_PORT_BASE(const CDB_ATOM_OTERM* term) : m_term(term) {}
    const CDB_ATOM_OTERM* get_term() const { return m_term; }

private:
    const CDB_ATOM_OTERM* m_term;
};

class A2C_INTERFACE {
public:
    static A2C_INTERFACE* get_instance();

    A2C_INTERFACE(const A2C_INTERFACE&) = delete;
    A2C_INTERFACE& operator=(const A2C_INTERFACE&) = delete;

    bool atom_has_a2c_constraints(const CDB_ATOM_NODE& atom) const;
    // The BCM ports the output terminal is assigned to, in the order given; empty for none (also
    // for a null terminal).
    std::vector<ZSYM> get_atom_mapping(const CDB_ATOM_PORT_BASE<true>& port) const;

private:
    friend struct A2C_INTERFACE_ACCESS;
    A2C_INTERFACE() = default;
};
