// Atoms of the atom netlist.
//
// An atom has an id (unique across the design its netlist belongs to, never reused there), an
// atom type and a basic type (cdb/cdb_atom_type.h), an instance name (an interned hierarchical
// name, or none), a hidden mark, a modifiable mark, and input and output terminals identified by
// port kind and index. Every atom is of exactly one class: CDB_ATOM_NODE itself for atoms of no
// particular kind, CDB_ATOM_BLACKBOX for blackboxes, or the one class of its kind, which answers
// true to that kind's test (cdb/cdb_atom_kind.def). Which kind and which terminals an atom of a type
// gets is the atom catalogue (cdb/cdb_atom_catalogue.h).
//
// Atoms are made, changed and deleted only through cdb/cdb_atom_netlist_edit.h.
#pragma once

#include <cdb/cdb_atom_list.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/cdb_traverse.h>
#include <cdb/db_port_type.h>

#include <cstdint>
#include <string>
#include <vector>

class CDB_ATOM_BLACKBOX;
class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class HDB_INSTANCE_NAME;
struct CDB_ATOM_EDIT_ACCESS;

enum CDB_ATOM_KIND : uint8_t {
    CDB_ATOM_KIND_NONE,
    CDB_ATOM_KIND_BLACKBOX,
#define X(KIND, TEST) CDB_ATOM_KIND_##KIND,
#include <cdb/cdb_atom_kind.def>
#undef X
};

// The modal kind of a modal atom: which register of an I/O a modal flip-flop is.
enum CDB_ATOM_MODAL_KIND : unsigned {
    CDB_ATOM_MODAL_KIND_NONE = 0,               // not modal
    CDB_ATOM_MODAL_KIND_INPUT_REGISTER = 396,
    CDB_ATOM_MODAL_KIND_OUTPUT_REGISTER = 397,
    CDB_ATOM_MODAL_KIND_OE_REGISTER = 398,      // output-enable register
};

class CDB_ATOM_NODE {
public:
    CDB_ATOM_NODE(const CDB_ATOM_NODE&) = delete;
    CDB_ATOM_NODE& operator=(const CDB_ATOM_NODE&) = delete;

    unsigned get_id() const { return m_id; }
    CDB_ATOM_TYPE get_atom_type() const { return m_type; }
    // The basic type of the atom's type (the catalogue's); a blackbox answers the blackbox type.
    virtual CDB_ATOM_BASIC_TYPE get_basic_type() const;

    // Kind tests: false unless the atom's class says otherwise.
    virtual bool is_blackbox() const { return false; }
#define X(KIND, TEST) virtual bool TEST() const { return false; }
#include <cdb/cdb_atom_kind.def>
#undef X
    // Whether the atom is modal, and its modal kind (NONE when it is not); the catalogue gives
    // both by atom type: the I/O registers are the modal flip-flops.
    virtual bool is_modal() const { return m_modal_kind != CDB_ATOM_MODAL_KIND_NONE; }
    CDB_ATOM_MODAL_KIND get_modal_kind() const { return m_modal_kind; }

    // Whether the atom is a bidirectional pad: an I/O pad whose output (DB_OPORT_PAD_OUT) feeds an
    // input buffer and whose input (DB_IPORT_PAD_IN) an output buffer drives, both in its own
    // netlist. False for any other atom.
    bool is_bidir() const;

    // The blackbox view of a blackbox atom; null for other atoms.
    CDB_ATOM_BLACKBOX* as_blackbox();
    const CDB_ATOM_BLACKBOX* as_blackbox() const;

    // Hidden atoms are left out of every walk but the raw one.
    bool is_hidden() const { return m_hidden; }
    // The atom's own mark and its netlist's: both must allow changes.
    bool is_modifiable() const;

    CDB_ATOM_NETLIST* get_parent_netlist() const { return m_netlist; }
    // Whether the atom stands in its netlist's alternative list (cdb/cdb_atom_netlist.h).
    bool is_in_alternative_list() const { return m_in_alternative_list; }

    // The atom's instance name; null when it was made without one.
    HDB_INSTANCE_NAME* get_instance_name() const { return m_name; }
    // The "|"-separated hierarchy path of the instance name; empty without a name.
    std::string get_string_hpath() const;

    // The terminal of that port kind and index; null when the atom has none.
    CDB_ATOM_ITERM* get_input_term_by_type(DB_INPUT_PORT_TYPE port, uint16_t index) const;
    CDB_ATOM_OTERM* get_output_term_by_type(DB_OUTPUT_PORT_TYPE port, uint16_t index) const;
    // Every terminal, catalogue terminals first (in catalogue order), then those added later.
    const std::vector<CDB_ATOM_ITERM*>& iterms() const { return m_iterms; }
    const std::vector<CDB_ATOM_OTERM*>& oterms() const { return m_oterms; }
    // Whether some output terminal of the atom has fan-out in that mode (CDB_ATOM_OTERM::has_fanout).
    bool has_fanout(CDB_TRAVERSE mode) const;
    // The device location the atom stands on: its element kind (0, DEV_ELEMENT_INVALID, while it
    // has none) and its block gid (0xFFFFFFFF while it has none). The host records it; the stand-in
    // takes it from set_location (the design file's "location" of an atom, a test) or, failing
    // that, from the place block the configuration run's placement left it on
    // (sim::set_atom_placement).
    unsigned get_location_element() const { return m_location_element; }
    unsigned get_location_index() const;
    void set_location(unsigned element, unsigned index)
    {
        m_location_element = element;
        m_location_index = index;
    }

protected:
    CDB_ATOM_NODE(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, unsigned id, HDB_INSTANCE_NAME* name);
    virtual ~CDB_ATOM_NODE();

private:
    friend struct CDB_ATOM_EDIT_ACCESS;

    CDB_ATOM_LIST_ENTRY m_entry;   // first, beside the marks a walk reads
    unsigned m_id;
    CDB_ATOM_TYPE m_type;
    CDB_ATOM_BASIC_TYPE m_basic_type = CDB_ATOM_BASIC_TYPE_GENERIC;
    CDB_ATOM_MODAL_KIND m_modal_kind = CDB_ATOM_MODAL_KIND_NONE;
    bool m_hidden = false;
    bool m_modifiable = true;
    bool m_in_alternative_list = false;
    unsigned m_location_element = 0;
    unsigned m_location_index = 0xFFFFFFFFu;
    CDB_ATOM_NETLIST* m_netlist;
    HDB_INSTANCE_NAME* m_name;
    std::vector<CDB_ATOM_ITERM*> m_iterms;   // owned
    std::vector<CDB_ATOM_OTERM*> m_oterms;   // owned
};

// A blackbox: an atom that may own a child netlist. Its terminals are added as needed; each may
// be joined to a port atom of the child netlist (a boundary, cdb/cdb_atom_term.h).
class CDB_ATOM_BLACKBOX : public CDB_ATOM_NODE {
public:
    bool is_blackbox() const override { return true; }
    CDB_ATOM_BASIC_TYPE get_basic_type() const override { return CDB_ATOM_BASIC_TYPE_BLACKBOX; }

    // Null when the blackbox has no child netlist.
    CDB_ATOM_NETLIST* get_child_netlist() { return m_child; }
    const CDB_ATOM_NETLIST* get_child_netlist() const { return m_child; }

private:
    friend struct CDB_ATOM_EDIT_ACCESS;
    using CDB_ATOM_NODE::CDB_ATOM_NODE;
    ~CDB_ATOM_BLACKBOX() override;

    CDB_ATOM_NETLIST* m_child = nullptr;   // owned
};

inline CDB_ATOM_BLACKBOX* CDB_ATOM_NODE::as_blackbox()
{
    return is_blackbox() ? static_cast<CDB_ATOM_BLACKBOX*>(this) : nullptr;
}

inline const CDB_ATOM_BLACKBOX* CDB_ATOM_NODE::as_blackbox() const
{
    return is_blackbox() ? static_cast<const CDB_ATOM_BLACKBOX*>(this) : nullptr;
}
