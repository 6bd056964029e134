/*
 * Builds the I/O side of the placer's two models: bank, cluster, pad and buffer locations from the
 * die's block hierarchy, and matching cells from the netlist's I/O atoms. create_device walks the
 * pad blocks and has make_cluster build a whole cluster when its first pad is met; the I/O
 * elements of reference-clock sites come last because they hang below clusters that must already
 * exist. create_design finds the pad each buffer belongs to with l_pad_of and gathers both under
 * the cell that cluster_cell_of keeps per pad. The two stages share only the interned symbols, so
 * neither reads what the other counted or mapped.
 */
#include "cio/cio_gen6.h"
#include "cio/cio_io_elements.h"

#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <dev/dev_pad_info.h>
#include <dygr/dygr_place_block_hierarchy_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_resource.h>
#include <pcc/pcc_module.h>

#include "sim/journal.h"

#include <map>
#include <string>

namespace {

class CIO_GEN6 : public PCC_MODULE {
public:
    CIO_GEN6()
        : m_io_bank_sym(FPP_SYMBOL::use("IO_BANK")), m_io_cluster_sym(FPP_SYMBOL::use("IO_CLUSTER")),
          m_io_pad_sym(FPP_SYMBOL::use("IO_PAD")), m_bonded_io_pad_sym(FPP_SYMBOL::use("BONDED_IO_PAD")),
          m_io_bank_type_hssi_sym(FPP_SYMBOL::use("IO_BANK_TYPE_HSSI"))
    {
    }

    const std::string& name() const override
    {
        static const std::string s_name("CIO_GEN6");
        return s_name;
    }

    bool create_device() override;
    bool create_design() override;

private:
    FPP_LOCATION* make_cluster(unsigned cluster_gid);
    FPP_CELL* cluster_cell_of(CDB_ATOM_NODE* anchor);

    FPP_SYMBOL m_io_bank_sym;
    FPP_SYMBOL m_io_cluster_sym;
    FPP_SYMBOL m_io_pad_sym;
    FPP_SYMBOL m_bonded_io_pad_sym;
    FPP_SYMBOL m_io_bank_type_hssi_sym;   // known to the placer; no bank of ours is of that type

    // Tallies for create_device's journal line, raised in make_cluster and set to zero at the
    // start of each run so that a repeated run does not add to the last.
    unsigned m_banks = 0, m_clusters = 0, m_pads = 0, m_buffers = 0;
    // The cells are not deleted through this map; create_design empties it first, so that no cell
    // of an earlier run is handed out again.
    std::map<unsigned, FPP_CELL*> m_cluster_cells;   // by the atom id of the cluster's pad (or buffer)
};

// The cluster's location with those of its pads and buffers, and its bank's when that is new.
FPP_LOCATION* CIO_GEN6::make_cluster(unsigned cluster_gid)
{
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = m_place_info->get_block_hierarchy();
    FPP_LOCATION* cluster = create_location_with_gid(m_io_cluster_sym, cluster_gid);
    if (cluster == nullptr)
        return nullptr;
    // Counted only once the location exists, so the journal tells what was made and not what was
    // tried.
    ++m_clusters;
    const unsigned bank_gid = hierarchy->get_parent(cluster_gid);
    if (bank_gid != DEV_ILLEGAL_GLOBAL_ID) {
        // Several clusters can share a bank, so it is looked up by gid before one is made. The
        // second half of the condition runs only when the lookup found nothing, which keeps
        // m_banks a count of new banks.
        FPP_LOCATION* bank = m_fpp_device->get_location_by_payload(bank_gid);
        if (bank == nullptr && (bank = create_location_with_gid(m_io_bank_sym, bank_gid)) != nullptr)
            ++m_banks;
        // When no bank could be made the cluster is kept all the same, just without a parent.
        if (bank != nullptr)
            bank->add_child(cluster);
    }
    for (unsigned child = hierarchy->get_first_child(cluster_gid); child != DEV_ILLEGAL_GLOBAL_ID;
         child = hierarchy->get_next_sibling(child)) {
        const DEV_ELEMENT_ENUM element = m_place_info->get_element_enum(child);
        if (element != DEV_ELEMENT_IO_PAD && element != DEV_ELEMENT_IO_IBUF && element != DEV_ELEMENT_IO_OBUF)
            continue;
        FPP_LOCATION* location = create_location(child);
        if (location == nullptr)
            continue;
        cluster->add_child(location);
        if (element != DEV_ELEMENT_IO_PAD) {
            ++m_buffers;
            continue;
        }
        ++m_pads;
        // The has_resource test keeps the count at 1 however many pads are bonded: with two bonded
        // pads the first adds the resource and the second finds it there. Without pad information
        // no cluster carries it.
        if (m_pad_info != nullptr && m_pad_info->get_pad_by_global_id(child) != nullptr &&
            !cluster->has_resource(m_bonded_io_pad_sym))
            cluster->add_resource(FPP_RESOURCE::create_constant(m_bonded_io_pad_sym, FPP_VAL(), 1), true);
    }
    return cluster;
}

bool CIO_GEN6::create_device()
{
    if (m_fpp_device == nullptr || m_place_info == nullptr)
        MSG_INTERNAL_ERROR::report("m_fpp_device && m_place_info", host_header_error_tag(), "cio_gen6", __LINE__);
    m_banks = m_clusters = m_pads = m_buffers = 0;
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = m_place_info->get_block_hierarchy();
    for (const unsigned pad : m_place_info->get_block_gids(DEV_ELEMENT_IO_PAD)) {
        const unsigned cluster_gid = hierarchy->get_parent(pad);
        // make_cluster brings all the pads of a cluster at once, so in a cluster of four pads the
        // first one builds it and the other three find its location by gid and are passed over. If
        // the location could not be made, the next pad tries again.
        if (cluster_gid == DEV_ILLEGAL_GLOBAL_ID || m_fpp_device->get_location_by_payload(cluster_gid) != nullptr)
            continue;
        make_cluster(cluster_gid);
    }
    CIO::create_site_io_element_locations(*this);
    sim::journal().note("module", "CIO_GEN6 create_device: " + std::to_string(m_banks) + " banks, " +
                                      std::to_string(m_clusters) + " clusters, " + std::to_string(m_pads) +
                                      " pads, " + std::to_string(m_buffers) + " buffers");
    return true;
}

// The pad a buffer is joined to (the driver of an input buffer, the first pad an output buffer
// drives); null when there is none.
CDB_ATOM_NODE* l_pad_of(CDB_ATOM_NODE* atom)
{
    if (atom->is_io_pad())
        return atom;
    if (atom->is_io_ibuf()) {
        // The walk goes backwards from the buffer's input to the atom that drives it; an
        // unconnected input or a driver that is no pad gives null.
        const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(DB_IPORT_BUF_IN, 0);
        const CDB_ATOM_OTERM* source = in != nullptr ? in->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
        CDB_ATOM_NODE* driver = source != nullptr ? source->get_atom() : nullptr;
        return driver != nullptr && driver->is_io_pad() ? driver : nullptr;
    }
    // What is neither pad nor input buffer is taken for an output buffer, which holds because
    // create_design passes in only these three kinds.
    CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OPORT_BUF_OUT, 0);
    if (out == nullptr)
        return nullptr;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(out, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it) {
        CDB_ATOM_NODE* sink = (*it)->get_atom();
        if (sink != nullptr && sink->is_io_pad())
            return sink;
    }
    return nullptr;
}

FPP_CELL* CIO_GEN6::cluster_cell_of(CDB_ATOM_NODE* anchor)
{
    // Indexing inserts a null entry for a new anchor, and the reference lets the assignment below
    // store the cell straight into the map. Later buffers of the same pad then get that same cell
    // back.
    FPP_CELL*& cell = m_cluster_cells[anchor->get_id()];
    if (cell == nullptr) {
        // The name keeps the cell apart from the pad's own; a message names the pin as written.
        const std::string pin = get_atom_name(anchor);
        cell = create_cell(m_io_cluster_sym, pin + "|IO_CLUSTER");
        cell->set_user_name(pin);
    }
    return cell;
}

bool CIO_GEN6::create_design()
{
    if (m_fpp_design == nullptr || m_netlist == nullptr)
        MSG_INTERNAL_ERROR::report("m_fpp_design && m_netlist", host_header_error_tag(), "cio_gen6", __LINE__);
    m_cluster_cells.clear();
    unsigned cells = 0;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE_HIERARCHY)) {
        if (!atom->is_io_pad() && !atom->is_io_ibuf() && !atom->is_io_obuf())
            continue;
        CDB_ATOM_NODE* pad = l_pad_of(atom);
        // A buffer with no pad becomes its own anchor, so it still has a cluster cell as its
        // parent.
        FPP_CELL* cluster = cluster_cell_of(pad != nullptr ? pad : atom);
        create_cell(atom)->set_parent(cluster);
        ++cells;
    }
    sim::journal().note("module", "CIO_GEN6 create_design: " + std::to_string(cells) + " I/O cells in " +
                                      std::to_string(m_cluster_cells.size()) + " clusters");
    return true;
}

} // namespace

namespace CIO {

// The caller owns the new module; ON_GEN6 takes it into a unique_ptr.
PCC_MODULE* create_gen6_module() { return new CIO_GEN6(); }

} // namespace CIO
