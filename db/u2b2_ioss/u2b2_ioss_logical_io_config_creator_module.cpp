#include "u2b2_ioss_logical_io_config_creator_module.h"

#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <dbcm/dbcm_chip.h>
#include <gen/mem_initializer.h>
#include <u2b2/u2b2_blc_walker.h>
#include <u2b2/u2b2_port_map.h>
#include <u2b2/u2b2_re_network_tracer.h>

#include <memory>
#include <string>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_logical_io_config_creator_module";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

using BCM_SYMBOL = U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::BCM_SYMBOL;
using U2B2_NETLIST::U2B2_AUTO_PTR;

namespace CC = U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__create_configs;
namespace RPI = U2B2_IOSS_SYMBOLS::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE__rpi_map;

[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

// A level-2 debug text: formatted only when that level is shown, then printed whole as "%s".
template <typename... ARGS>
void l_debug(const char* format, const ARGS&... args)
{
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

// A symbol the code reads as one of namespace name_space (any symbol of it will do); the null
// symbol passes.
void l_check_namespace(ZSYM symbol, ZSYM of_namespace, int line)
{
    const ZSYM name_space = of_namespace.get_namespace();
    if (!symbol.is_null() && symbol.get_namespace() != name_space)
        l_internal_error(KESTAVON::fmt_sprintf("Symbol %s does not belong to namespace %s", symbol.full_name().c_str(),
                                               name_space.cname()),
                         line);
}

// ---------------------------------------------------------------------------------------------
// Programmable inversions.

// The one top-level port of a terminal's key; -1 when it has none or several.
DBCM_PORT_HANDLE l_single_top_level_port(const U2B2_PORT_MAP_DB* db, unsigned atom_id,
                                         const U2B2_NETLIST::ITERM& term)
{
    const U2B2_LOGICAL_PORT key{atom_id, term.get_port_symbol(), term.get_port_index(), 0, 0};
    const U2B2_PORT_MAP_CONTAINER values = db->get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    if (!values.is_single_elem())
        return DBCM_INVALID_PORT;
    return values.storage_to_value(0);
}

void l_rpi_map_iterm(unsigned atom_id, const U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>& term, bool invert,
                     const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER*)
{
    if (!term || term->get_cdb_iterm() == nullptr)
        return;
    const DBCM_PORT_HANDLE port = l_single_top_level_port(db, atom_id, *term);
    if (port == DBCM_INVALID_PORT || !invert)
        return;
    const DBCM_DEVICE* device = chip->get_device();
    if (device->is_rpi_port(port)) {
        U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, port, chip, false);
        return;
    }
    const U2B2_RE_NETWORK_TRACER* tracer = get_re_network_tracer();
    DBCM_PORT_HANDLE mux = tracer->get_port_connect_to_rpi_mux(port);
    if (mux == port) {
        // The tracer found no other port: the block walker knows what drives it.
        const U2B2_BLC_WALKER* walker = config->get_blc_walker();
        if (walker == nullptr)
            l_internal_error("BLC_WALKER is not set!", __LINE__);
        const unsigned gid = tracer->get_port_re_gid(port);
        mux = tracer->get_re_port_id(walker->perform_backward_port_translation(gid));
    }
    if (mux == DBCM_INVALID_PORT) {
        const int block = device->get_block_of_port(port);
        l_internal_error(KESTAVON::fmt_sprintf("Trying to invert port %s:%s, which doesn't connect to RPI mux!",
                                               device->get_tree().get_path(block).to_string("/").c_str(),
                                               device->get_port_symbol(port).cname()),
                         __LINE__);
    }
    if (device->is_rpi_port(mux))
        U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port(true, mux, chip, false);
}

void l_rpi_map_default(unsigned atom_id, const U2B2_NETLIST::NODE& node, const U2B2_PORT_MAP_DB* db,
                       const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    for (U2B2_AUTO_PTR<U2B2_NETLIST::ITERATOR<U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>>> it = node.get_iterms();
         it && it->valid(); it->next()) {
        const U2B2_AUTO_PTR<U2B2_NETLIST::ITERM> term = it->get();
        const bool inverted = term && U2B2_CONFIG_CREATOR_MODULE::is_iterm_inverted(node, *term);
        l_rpi_map_iterm(atom_id, term, inverted, db, config, chip, entry);
    }
}

void l_rpi_map_obuf(unsigned atom_id, const U2B2_NETLIST::NODE& node, const U2B2_PORT_MAP_DB* db,
                    const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    if (node.get_basic_type() != RPI::obuf)
        l_internal_error("curr_atom_type == obuf", __LINE__);
    const U2B2_AUTO_PTR<U2B2_NETLIST::ITERM> term = node.get_iterm(RPI::obuf_buffer_in, 0);
    if (!term)
        return;
    const bool inverted = term->is_inverted();
    const DBCM_PORT_HANDLE port = l_single_top_level_port(db, atom_id, *term);
    if (port == DBCM_INVALID_PORT)
        return;
    // A setting an earlier pass left on the data input goes first; it comes back only when the
    // input is inverted now.
    const DBCM_RPI rpi = chip->get_rpi(chip->get_device()->get_block_of_port(port));
    if (rpi.has_rpi_setting(port))
        rpi.unset_rpi_bit(port);
    l_rpi_map_iterm(atom_id, term, inverted, db, config, chip, entry);
}

} // namespace

U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE() : m_block(CC::IO48TILELVDS) {}

U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE(BCM_SYMBOL block) : m_block(block) {}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::create_configs(const DBCM_INTENT_INSTANCE*, U2B2_CFG_DB*)
{
    l_internal_error("UNIMPLEMENTED", __LINE__);
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db)
{
    const DBCM_TREE& tree = device->get_tree();
    const ZSYM type = tree.get_type(tree_id);
    l_check_namespace(type, CC::UID, __LINE__);
    if (type != m_block.sym())
        return;
    const ZSYM symbol = tree.get_symbol(tree_id);
    l_check_namespace(symbol, CC::UID, __LINE__);
    const BCM_SYMBOL instance(symbol);

    // Held until the database takes it, so that an error on the way frees it.
    auto config = std::make_unique<U2B2_CONFIG>(m_block, type, device);
    config->properties().set_symbol(CC::UID, instance);
    config->create_hier_config(tree.get_branch(tree_id));
    db->add_config(instance, config.release(), false);
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER*,
                                                            const DBCM_DEVICE*)
{
    if (config->get_blc_walker() == nullptr)
        config->set_blc_walker(new U2B2_BLC_WALKER());
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                            const DBCM_CHIP* chip)
{
    (void)db, (void)config, (void)chip;
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                               const DBCM_CHIP* chip)
{
    (void)db, (void)config, (void)chip;
}

void U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE::rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                                                    DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    if (config->is_empty())
        return;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    for (unsigned id : config->get_atoms()) {
        const U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(id);
        if (!node)
            continue;
        const ZSYM type = node->get_basic_type();
        l_check_namespace(type, RPI::obuf, __LINE__);
        if (type == RPI::obuf)
            l_rpi_map_obuf(id, *node, db, config, chip, entry);
        else
            l_rpi_map_default(id, *node, db, config, chip, entry);
    }
}
