// The dynamic-atom view: an atom's parameters by interned parameter name.
//
// CDB_ATOM_DYNAMIC::of(atom) gives the atom's view, the same object at every call, null for a
// null atom. A view lives until the atom's parameters are forgotten (sim::parameters_forget, done
// when the atom is deleted). It reads and writes the one parameter store of the atom that
// cga_current_interface() reads by field id (cga/cga_interface.h).
//
// Parameter names are symbols of the generic-atom parameter namespace (numbered namespace 7,
// CGA_PARAM_NAMESPACE), whose texts are the parameter names of the field tables. Enumeration
// values are symbols of the generic-atom enum-value namespace (14, CGA_ENUM_DATA_VALUE_NAMESPACE)
// whose texts are the value names of the parameter's enumeration (cga/cga_param_enums.def); a
// parameter without named values takes and gives the value's decimal text.
//
// Reading a parameter the atom holds no value for gives the null symbol, false or 0.
// Writes answer false and change nothing for an enumeration value the parameter does not have;
// every write is journalled (category "parameter").
//
// Checks (internal errors, tag "CGA"): a symbol that names no parameter, a parameter of another
// kind than the operation's, and a name or value symbol of the wrong namespace
// ("sym.get_namespace() == NAMESPACE").
#pragma once

#include <zsym/zsym.h>

class CDB_ATOM_NODE;

class CDB_ATOM_DYNAMIC {
public:
    static CDB_ATOM_DYNAMIC* of(CDB_ATOM_NODE* atom);
    static const CDB_ATOM_DYNAMIC* of(const CDB_ATOM_NODE* atom);

    // Made by of(); a second view of one atom would work on the same store.
    explicit CDB_ATOM_DYNAMIC(CDB_ATOM_NODE* atom) : m_atom(atom) {}
    CDB_ATOM_DYNAMIC(const CDB_ATOM_DYNAMIC&) = delete;
    CDB_ATOM_DYNAMIC& operator=(const CDB_ATOM_DYNAMIC&) = delete;

    CDB_ATOM_NODE* get_atom() { return m_atom; }
    const CDB_ATOM_NODE* get_atom() const { return m_atom; }

    // Whether the atom holds a value for the parameter.
    bool has_parameter_value(const ZSYM& parameter) const;

    ZSYM get_enum_parameter_value(const ZSYM& parameter) const;
    bool get_bool_parameter_value(const ZSYM& parameter) const;
    int get_int_parameter_value(const ZSYM& parameter) const;
    unsigned get_uint_parameter_value(const ZSYM& parameter) const;

    bool set_enum_parameter_value(const ZSYM& parameter, const ZSYM& value);
    bool set_bool_parameter_value(const ZSYM& parameter, bool value);
    bool set_int_parameter_value(const ZSYM& parameter, int value);
    bool set_uint_parameter_value(const ZSYM& parameter, unsigned value);

private:
    CDB_ATOM_NODE* m_atom;
};
