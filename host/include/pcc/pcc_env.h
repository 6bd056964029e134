// The placement environment and the flow environment of the running compilation.
//
// PCC_ENV owns the periphery placement modules of the run, in registration order: registering
// hands a module over, clear() deletes every module (in registration order, through its virtual
// destructor). It also answers two questions about the run, set by whoever drives it:
// - is_all_modules_required(): every module takes part whatever the netlist holds (a module's
//   is_required may answer true at once when this is set);
// - is_relaxed_tile_count_default(): the default of the relaxed tile count of reference-clock
//   groups is on.
// Registrations and deletions are journalled (category "pcc").
//
// PFLOW_ENV is the flow environment: the design's atom netlist, through which a cell's payload
// (an atom id) leads back to its atom (null while no design is being compiled), and the entry of
// the chip being compiled (its part; DEV_PART_INVALID while none). The placement run sets both
// (the part is the current device's) and puts them back afterwards.
#pragma once

#include <dev/dev_part.h>

#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class PCC_MODULE;

class PCC_ENV {
public:
    static PCC_ENV* get();

    PCC_ENV(const PCC_ENV&) = delete;
    PCC_ENV& operator=(const PCC_ENV&) = delete;

    // Takes the module over; a null module is ignored (and journalled). Registering a module
    // twice is the internal error "!is_registered(module)" (tag "PCC").
    void register_module(PCC_MODULE* module);
    bool is_registered(const PCC_MODULE* module) const;
    const std::vector<PCC_MODULE*>& modules() const { return m_modules; }
    // Deletes every module, in registration order, and forgets them.
    void clear();

    bool is_all_modules_required() const { return m_all_modules_required; }
    void set_all_modules_required(bool on) { m_all_modules_required = on; }
    bool is_relaxed_tile_count_default() const { return m_relaxed_tile_count_default; }
    void set_relaxed_tile_count_default(bool on) { m_relaxed_tile_count_default = on; }

private:
    PCC_ENV() = default;
    ~PCC_ENV();

    std::vector<PCC_MODULE*> m_modules;
    bool m_all_modules_required = false;
    bool m_relaxed_tile_count_default = false;
};

class PFLOW_CHIP_ENTRY {
public:
    DEV_PART_ENUM get_part_enum() const { return m_part; }
    void set_part_enum(DEV_PART_ENUM part) { m_part = part; }

private:
    DEV_PART_ENUM m_part = DEV_PART_INVALID;
};

class PFLOW_ENV {
public:
    static PFLOW_ENV* get();

    PFLOW_ENV(const PFLOW_ENV&) = delete;
    PFLOW_ENV& operator=(const PFLOW_ENV&) = delete;

    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_netlist; }
    void set_atom_netlist(CDB_ATOM_NETLIST* netlist) { m_netlist = netlist; }
    // The atom of an id in the netlist; null without a netlist and for an id of no atom.
    CDB_ATOM_NODE* get_atom_by_id(unsigned id) const;

    const PFLOW_CHIP_ENTRY* get_chip() const { return &m_chip; }
    PFLOW_CHIP_ENTRY* get_chip() { return &m_chip; }

private:
    PFLOW_ENV() = default;

    CDB_ATOM_NETLIST* m_netlist = nullptr;
    PFLOW_CHIP_ENTRY m_chip;
};
