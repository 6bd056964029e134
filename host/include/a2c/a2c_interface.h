// The atom-to-configuration (A2C) interface: which atoms carry A2C constraints, i.e. whose ports
// the configuration side has already tied to particular block ports. The placement modules ask
// it before they let the placer rotate an atom's ports.
//
// The instance exists for the life of the process; a host running without A2C answers null from
// get_instance (sim::a2c_set_available(false)). An atom carries constraints when they were set
// for it (sim::a2c_set_constrained) or when any of its terminals has a mapping (sim/a2c.h); by
// default no atom does.
#pragma once

class CDB_ATOM_NODE;

class A2C_INTERFACE {
public:
    static A2C_INTERFACE* get_instance();

    A2C_INTERFACE(const A2C_INTERFACE&) = delete;
    A2C_INTERFACE& operator=(const A2C_INTERFACE&) = delete;

    bool atom_has_a2c_constraints(const CDB_ATOM_NODE& atom) const;

private:
    friend struct A2C_INTERFACE_ACCESS;
    A2C_INTERFACE() = default;
};
