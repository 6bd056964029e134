#include <u2b2/u2b2_generic.h>

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <dbcm/dbcm_chip.h>
#include <dsym/dsym.h>
#include <u2b2/u2b2_module.h>
#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include "sim/generic_records.h"
#include "sim/journal.h"
#include "u2b2_internal.h"

#include <algorithm>
#include <vector>

namespace {

void l_note(const std::string& text) { sim::journal().note("generic", text); }

std::string l_config_name(const U2B2_CONFIG* config)
{
    if (config == nullptr)
        return "(null)";
    const DBCM_DEVICE* device = config->get_device();
    const std::string name = device ? device->get_block_name(config->get_bcm_block_id()) : std::string();
    return name.empty() ? std::string(config->get_symbol().cname()) : name;
}

void l_note_step(const char* step, const U2B2_CONFIG* config) { l_note(std::string(step) + " " + l_config_name(config)); }

std::vector<sim::generic_translate_call>& l_translate_calls()
{
    static std::vector<sim::generic_translate_call> calls;
    return calls;
}

std::vector<sim::generic_port_map_call>& l_port_map_calls()
{
    static std::vector<sim::generic_port_map_call> calls;
    return calls;
}

template <typename TERM>
std::string l_term_port_name(const TERM* term)
{
    return std::string(term->get_port_symbol().cname()) + "[" + std::to_string(term->get_port_index()) + "]";
}

// The generic port mapping the stand-in does: the terminals the predicates accept, each on the
// configuration's block port named after it.
void l_generic_port_map(const char* step, U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config,
                        const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor, const U2B2_GENERIC::NODE_FILTER& node_filter,
                        const std::vector<const U2B2_GENERIC::OTERM_FILTER*>& oterm_filters,
                        const std::vector<const U2B2_GENERIC::ITERM_FILTER*>& iterm_filters, bool flag,
                        U2B2_PORT_MAP_TYPE_ENUM type)
{
    l_note_step(flag ? (std::string(step) + " (flag)").c_str() : step, config);
    sim::generic_port_map_call call;
    call.step = step;
    call.config = l_config_name(config);
    call.accessor = &accessor;
    call.flag = flag;
    if (config != nullptr) {
        const U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
        CDB_ATOM_NETLIST* atoms = netlist != nullptr ? netlist->get_cdb_netlist() : nullptr;
        const DBCM_DEVICE* device = config->get_device();
        auto enter = [&](unsigned id, ZSYM port, uint16_t index, const std::string& name, unsigned pair, bool output) {
            call.mapped.push_back({id, name, pair, output});
            if (db != nullptr && device != nullptr)
                db->map(U2B2_LOGICAL_PORT{id, port, index, 0, 0},
                        device->get_port_handle(config->get_bcm_block_id(), ZSYM::use(1, name)), type);
        };
        for (unsigned id : config->get_atoms()) {
            const CDB_ATOM_NODE* atom = atoms != nullptr ? atoms->get_atom_by_id(id) : nullptr;
            if (node_filter && node_filter(atom)) {
                call.atoms_left_out.push_back(id);
                continue;
            }
            call.atoms_kept.push_back(id);
            if (atom == nullptr)
                continue;
            for (const CDB_ATOM_OTERM* t : atom->oterms())
                for (unsigned pair = 0; pair < oterm_filters.size(); ++pair)
                    if (*oterm_filters[pair] && (*oterm_filters[pair])(t)) {
                        enter(id, t->get_port_symbol(), t->get_port_index(), l_term_port_name(t), pair + 1, true);
                        break;
                    }
            for (const CDB_ATOM_ITERM* t : atom->iterms())
                for (unsigned pair = 0; pair < iterm_filters.size(); ++pair)
                    if (*iterm_filters[pair] && (*iterm_filters[pair])(t)) {
                        enter(id, t->get_port_symbol(), t->get_port_index(), l_term_port_name(t), pair + 1, false);
                        break;
                    }
        }
    }
    l_port_map_calls().push_back(std::move(call));
}

} // namespace

namespace sim {

const std::vector<generic_translate_call>& generic_translate_calls() { return l_translate_calls(); }
void generic_translate_calls_reset() { l_translate_calls().clear(); }
const std::vector<generic_port_map_call>& generic_port_map_calls() { return l_port_map_calls(); }
void generic_port_map_calls_reset() { l_port_map_calls().clear(); }

} // namespace sim

namespace U2B2_GENERIC {

ATOM_DATABASE_ACCESSOR::ATOM_DATABASE_ACCESSOR(DEV_DEVICE_ENUM device) : m_initialized(true), m_device(device) {}

void ATOM_DATABASE_ACCESSOR::clear() { *this = ATOM_DATABASE_ACCESSOR(); }

std::optional<ATOM_DATABASE_ACCESSOR> initialize_serial_data(
    CDB_CHIP_DB_ENTRY_WRAPPER* entry, const std::unordered_set<ZSYM>& atom_types,
    const std::unordered_set<ZSYM>& block_types, const std::unordered_set<ZSYM>& locations, bool flag,
    const std::string& tag, boost::optional<ATOM_DATABASE_ACCESSOR&> accessor, const std::string& text)
{
    std::string note = "initialize_serial_data tag=" + tag + " flag=" + (flag ? "1" : "0") +
                       " atom_types=" + std::to_string(atom_types.size()) +
                       " block_types=" + std::to_string(block_types.size()) +
                       " locations=" + std::to_string(locations.size()) + " accessor=" + (accessor ? "given" : "new") +
                       " text=\"" + text + "\"";
    if (u2b2_detail::refuse_serial_data()) {
        l_note(note + " -> refused");
        return std::nullopt;
    }
    ATOM_DATABASE_ACCESSOR built;
    built.m_initialized = true;
    built.m_atom_types = atom_types;
    built.m_block_types = block_types;
    built.m_locations = locations;
    built.m_tag = tag;
    CDB_ATOM_NETLIST* netlist = entry && entry->get_netlist() ? entry->get_netlist()->get_cdb_netlist() : nullptr;
    if (netlist != nullptr) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE_HIERARCHY))
            if (atom_types.count(dsym_enum_to_symbol<CDB_ATOM_BASIC_TYPE>(atom->get_basic_type())) != 0)
                built.m_atoms.insert(atom->get_id());
    }
    l_note(note + " -> " + std::to_string(built.m_atoms.size()) + " atoms");
    if (accessor) {
        *accessor = std::move(built);
        return std::nullopt;
    }
    return std::optional<ATOM_DATABASE_ACCESSOR>(std::move(built));
}

void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms, U2B2_NETLIST::NETLIST* netlist,
                 const DBCM_DEVICE* device, const U2B2_CFG_DB* db, const ATOM_DATABASE_ACCESSOR& accessor)
{
    unsigned filed = 0;
    if (atoms != nullptr && netlist != nullptr && device != nullptr && db != nullptr) {
        for (unsigned id : *atoms) {
            if (!accessor.has_atom(id))
                continue;
            const DBCM_INTENT_INSTANCE instance = device->get_intent_instance(netlist->get_location(id));
            U2B2_CONFIG* config = instance.is_valid() ? db->get_config(instance.get_symbol()) : nullptr;
            if (config == nullptr)
                continue;
            config->add_atom(id);
            ++filed;
        }
    }
    l_note("group_atoms " + std::to_string(filed) + " atoms filed");
}

void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db, ZSYM block,
                    const ATOM_DATABASE_ACCESSOR& accessor)
{
    (void)accessor;
    const DBCM_TREE& tree = device->get_tree();
    const ZSYM type = tree.get_type(tree_id);
    // By text: the block may come from a namespace looked up by name.
    if (std::string(type.cname()) != block.cname())
        return;
    const ZSYM symbol = tree.get_symbol(tree_id);
    auto* config = new U2B2_CONFIG(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(type), type, device);
    config->create_hier_config(tree.get_branch(tree_id));
    db->add_config(symbol, config, false);
    l_note_step("create_configs", config);
}

void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                        const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter,
                        const OTERM_FILTER& oterm_filter_1, const ITERM_FILTER& iterm_filter_1,
                        const OTERM_FILTER& oterm_filter_2, const ITERM_FILTER& iterm_filter_2,
                        const OTERM_FILTER& oterm_filter_3, const ITERM_FILTER& iterm_filter_3, bool flag)
{
    (void)chip;
    l_generic_port_map("port_map_top_level", db, config, accessor, node_filter,
                       {&oterm_filter_1, &oterm_filter_2, &oterm_filter_3}, {&iterm_filter_1, &iterm_filter_2, &iterm_filter_3},
                       flag, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
}

void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                     const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter,
                     const OTERM_FILTER& oterm_filter_1, const ITERM_FILTER& iterm_filter_1,
                     const OTERM_FILTER& oterm_filter_2, const ITERM_FILTER& iterm_filter_2, bool flag)
{
    (void)chip;
    l_generic_port_map("port_map_timing", db, config, accessor, node_filter, {&oterm_filter_1, &oterm_filter_2},
                       {&iterm_filter_1, &iterm_filter_2}, flag, U2B2_PORT_MAP_TYPE_TIMING);
}

void register_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                  const ATOM_DATABASE_ACCESSOR& accessor)
{
    (void)db, (void)chip, (void)accessor;
    l_note_step("register_map", config);
}

void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry,
             const NODE_FILTER& first_filter, const NODE_FILTER& second_filter)
{
    (void)db, (void)chip, (void)entry, (void)first_filter, (void)second_filter;
    l_note_step("rpi_map", config);
}

void rpi_map_iterm(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                   CDB_CHIP_DB_ENTRY_WRAPPER* entry, const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>& term,
                   bool invert)
{
    (void)db, (void)chip, (void)entry;
    std::string what = "(null)";
    if (term)
        what = std::string(term->get_port_symbol().cname()) + "[" + std::to_string(term->get_port_index()) + "]";
    l_note("rpi_map_iterm " + l_config_name(config) + " " + what + " invert=" + (invert ? "1" : "0"));
}

bool translate(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor,
               const std::unordered_set<ZSYM>& atom_types, std::shared_ptr<const UDM_DB> udm,
               const UDM_MODULE_FILTER& module_filter, const INSTANCE_FILTER& instance_filter,
               const NODE_FILTER& node_filter)
{
    (void)module_filter;   // no modules of a unified device model to ask about
    l_note("translate " + l_config_name(config) + " atom_types=" + std::to_string(atom_types.size()));

    sim::generic_translate_call call;
    call.config = l_config_name(config);
    call.accessor = &accessor;
    for (ZSYM type : atom_types)
        call.atom_types.push_back(type.cname());
    std::sort(call.atom_types.begin(), call.atom_types.end());
    call.udm = udm != nullptr;
    if (config != nullptr) {
        const U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
        CDB_ATOM_NETLIST* atoms = netlist != nullptr ? netlist->get_cdb_netlist() : nullptr;
        std::vector<const U2B2_CONFIG*> pending{config};
        while (!pending.empty()) {
            const U2B2_CONFIG* c = pending.back();
            pending.pop_back();
            for (unsigned id : c->get_atoms()) {
                ++call.atoms;
                const CDB_ATOM_NODE* atom = atoms != nullptr ? atoms->get_atom_by_id(id) : nullptr;
                if (node_filter && node_filter(atom))
                    call.atoms_left_out.push_back(id);
            }
            if (chip != nullptr && c->get_bcm_block_id() != DBCM_TREE::INVALID) {
                ++call.instances;
                if (instance_filter && instance_filter(chip->get_instance(c->get_bcm_block_id())))
                    call.instances_left_out.push_back(l_config_name(c));
            }
            const std::vector<U2B2_CONFIG*>& children = c->get_children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(*it);
        }
    }
    if (!call.atoms_left_out.empty() || !call.instances_left_out.empty())
        l_note("translate " + call.config + " left out " + std::to_string(call.atoms_left_out.size()) + " atoms, " +
               std::to_string(call.instances_left_out.size()) + " blocks");
    l_translate_calls().push_back(std::move(call));
    return true;
}

void set_shared_mux_group(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor)
{
    (void)chip, (void)accessor;
    l_note_step("set_shared_mux_group", config);
}

bool run_constra(U2B2_CONFIG* config, DBCM_CHIP* chip, bool flag)
{
    (void)chip;
    const bool result = u2b2_detail::run_constra_result();
    l_note("run_constra " + l_config_name(config) + " flag=" + (flag ? "1" : "0") + " = " + (result ? "true" : "false"));
    return result;
}

namespace UTILS {

std::string get_blc_instance_path(unsigned atom_id)
{
    const u2b2_detail::atom_placement* p = u2b2_detail::find_atom_placement(atom_id);
    return p ? p->blc_instance_path : std::string();
}

ZSYM_PATH read_path(const std::string& text, const std::string& separators)
{
    ZSYM_PATH path;
    if (text.empty())
        return path;
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            path.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    path.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, piece));
    return path;
}

} // namespace UTILS

} // namespace U2B2_GENERIC
