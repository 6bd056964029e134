// Atom comparison for merging: whether atoms are the same logic and may become one.
//
// The host's comparison (are_atoms_equivalent) asks the compare object which parameters and input
// terminals count (is_valid_for_compare: every one, by default) and then its custom check
// (are_atoms_equivalent_custom: true by default). Atoms are equivalent when they are of one atom
// type, every counted input terminal of each is driven by the same output terminal (or both are
// undriven, with the same tie), every counted parameter has the same value on both (a parameter
// set on one only differs), and the custom check accepts them.
//
// CUT_BRASMOREV_PLL_MERGE_LEGALITY, the I/O PLL merge check, adds to this: every atom is an I/O PLL
// whose netlist may be changed (is_modifiable) and whose reference clock is driven (any of inputs
// 3164[0..3], 14261[0], 14272[0]); a PLL without a reference clock is never merged.
//
// The defaults are header code compiled into each library that uses the class.
#pragma once

#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <cga/cga_data_enums.h>
#include <dbs/dbs_translator.h>

#include <cstdint>
#include <vector>

class CDB_ATOM_NODE;
class CUT_MSGR;

enum CUT_COMPARE_CHECK_TYPE : int {
    CUT_COMPARE_CHECK_CONNECTIVITY = 0,
    CUT_COMPARE_CHECK_TIE_OFF = 1,
};

class CUT_COMPARE_ATOMS {
public:
    CUT_COMPARE_ATOMS() = default;
    virtual ~CUT_COMPARE_ATOMS() = default;
    CUT_COMPARE_ATOMS(const CUT_COMPARE_ATOMS&) = delete;
    CUT_COMPARE_ATOMS& operator=(const CUT_COMPARE_ATOMS&) = delete;

    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_BOOL_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_INT_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_UINT_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_ENUM_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_TIME_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_BITVEC_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, CGA_STRING_DATA_ENUM) const { return true; }
    virtual bool is_valid_for_compare(CDB_ATOM_TYPE, DB_INPUT_PORT_TYPE, unsigned short, CUT_COMPARE_CHECK_TYPE) const
    {
        return true;
    }
    // The check of the compare object's own over the atoms about to be found equivalent.
    virtual bool are_atoms_equivalent_custom(std::vector<CDB_ATOM_NODE*>& atoms, CUT_MSGR* messenger) const
    {
        (void)atoms;
        (void)messenger;
        return true;
    }

    // The host's comparison (above). Null atoms are never equivalent; an atom is equivalent to
    // itself.
    bool are_atoms_equivalent(CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) const;

private:
    DBS_TRANSLATOR m_translator;
};

class CUT_BRASMOREV_PLL_MERGE_LEGALITY : public CUT_COMPARE_ATOMS {
public:
    CUT_BRASMOREV_PLL_MERGE_LEGALITY() = default;
    bool are_atoms_equivalent_custom(std::vector<CDB_ATOM_NODE*>& atoms, CUT_MSGR* messenger) const override;
};
