/*
 * Carries out the generic configuration steps, from caching atoms by type through building
 * configurations, filing atoms into them and mapping their ports, to translation. Many steps
 * mainly ask the caller's filters about atoms, blocks or terminals and record the answers in
 * process-wide lists, which the sim functions read and reset. group_atoms looks up configurations
 * by name, so create_configs must have added them first. In the generic port mapping, a node
 * filter's true leaves an atom out, while a terminal filter's true takes the terminal in.
 */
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

#include <udm/udm_db.h>
#include "u2b2_internal.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

void l_note(const std::string& text) { sim::journal().note("generic", text); }

std::string l_config_name(const U2B2_CONFIG* config) { return u2b2_detail::config_name(config); }

void l_note_step(const char* step, const U2B2_CONFIG* config) { l_note(std::string(step) + " " + l_config_name(config)); }

// One list for the process, grown by translate and emptied by generic_translate_calls_reset. The
// list itself stays put, but its elements may move when it grows.
std::vector<sim::generic_translate_call>& l_translate_calls()
{
    static std::vector<sim::generic_translate_call> calls;
    return calls;
}

std::vector<sim::generic_step_call>& l_step_calls()
{
    static std::vector<sim::generic_step_call> calls;
    return calls;
}

// The configuration and every configuration below it, the configuration first, children in the
// tree's order.
std::vector<const U2B2_CONFIG*> l_configs_below(const U2B2_CONFIG* config)
{
    std::vector<const U2B2_CONFIG*> out;
    std::vector<const U2B2_CONFIG*> pending;
    if (config != nullptr)
        pending.push_back(config);
    // A stack takes the place of recursion, with children pushed in reverse so that the first
    // child is popped next. For a root with children a and b, where a has child c, the order is
    // root, a, c, b.
    while (!pending.empty()) {
        const U2B2_CONFIG* c = pending.back();
        pending.pop_back();
        out.push_back(c);
        const std::vector<U2B2_CONFIG*>& children = c->get_children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    return out;
}

// Fills the fields the recorded steps share; asked and answered_true stay empty for the caller to
// fill before l_record. Only the accessor's address is stored, so it can tell accessors apart but
// must not be followed once the accessor is gone.
sim::generic_step_call l_step_call(const char* step, const U2B2_CONFIG* config,
                                   const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR& accessor, bool udm)
{
    sim::generic_step_call call;
    call.step = step;
    call.config = l_config_name(config);
    call.accessor = &accessor;
    call.udm = udm;
    return call;
}

void l_record(sim::generic_step_call call)
{
    // The note reads the call before the move below empties it.
    l_note(call.step + " " + call.config + " asked " + std::to_string(call.asked.size()) + ", true for " +
           std::to_string(call.answered_true.size()));
    l_step_calls().push_back(std::move(call));
}

// The host's multiplexer block types, by multiplexer kind: the fabric-adaptor and PHY-adaptor
// multiplexers of an IO96B bank.
const std::vector<std::pair<std::string, std::vector<std::string>>>& l_mux_types()
{
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"mux",
         {"iofbradapt_sclk_wrapback_w", "iofbradapt_coreclk_wrapback_w", "iofbradapt_ssm_wrapback_mux_w",
          "iofbradapt_hmc_wrapback_mux_w", "iofbradapt_phy_clk_mux", "iophyadaptwr_mux2to1_2b",
          "iofbradapt_p2c_gpio_flyby", "iofbradapt_io12_c2p_wrapback_mux_w", "iofbradapt_p2c_mux21_4bit"}},
    };
    return table;
}

std::vector<sim::generic_port_map_call>& l_port_map_calls()
{
    static std::vector<sim::generic_port_map_call> calls;
    return calls;
}

// Gives the port symbol with its index, which is written even when 0, as in "X[0]".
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
    // The text made for the flagged case is a temporary that lives until the end of this
    // statement, long enough for l_note_step to copy it.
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
        // Records a mapping even when no database or device is given; only the database entry
        // depends on both. The pair number is 1-based, so the first filter in the list is reported
        // as pair 1.
        auto enter = [&](unsigned id, ZSYM port, uint16_t index, const std::string& name, unsigned pair, bool output) {
            call.mapped.push_back({id, name, pair, output});
            if (db != nullptr && device != nullptr)
                db->map(U2B2_LOGICAL_PORT{id, port, index, 0, 0},
                        device->get_port_handle(config->get_bcm_block_id(), ZSYM::use(1, name)), type);
        };
        for (unsigned id : config->get_atoms()) {
            const CDB_ATOM_NODE* atom = atoms != nullptr ? atoms->get_atom_by_id(id) : nullptr;
            // The filter is also asked about ids with no atom in the netlist and then gets null,
            // so a node filter must cope with null.
            if (node_filter && node_filter(atom)) {
                call.atoms_left_out.push_back(id);
                continue;
            }
            call.atoms_kept.push_back(id);
            // Such an id counts as kept but has no terminals to map.
            if (atom == nullptr)
                continue;
            // An empty filter takes nothing, and the first filter that accepts a terminal wins, so
            // a terminal is mapped at most once even if several would accept it.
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

// Whether a terminal filter takes the terminal: an input filter asks only inputs, an output
// filter only outputs.
unsigned l_asks(const U2B2_GENERIC::ITERM_FILTER& filter, const CDB_ATOM_ITERM* term) { return filter && filter(term) ? 1 : 0; }
// Overload resolution picks the pair of filter and terminal kinds, so a mismatched pair counts 0
// without the filter being called.
unsigned l_asks(const U2B2_GENERIC::ITERM_FILTER&, const CDB_ATOM_OTERM*) { return 0; }
unsigned l_asks(const U2B2_GENERIC::OTERM_FILTER& filter, const CDB_ATOM_OTERM* term) { return filter && filter(term) ? 1 : 0; }
unsigned l_asks(const U2B2_GENERIC::OTERM_FILTER&, const CDB_ATOM_ITERM*) { return 0; }

// The port named after the terminal's kind (lower case, without "db_iport_") on the block at the
// lower-case block-level path of its atom below the configuration; none when there is no such block.
DBCM_PORT_HANDLE l_placed_port(const U2B2_CONFIG* config, const CDB_ATOM_ITERM* term)
{
    if (config == nullptr || config->get_device() == nullptr)
        return DBCM_INVALID_PORT;
    // The path comes from the recorded placement of the atom; without one there is no block to
    // look on.
    const u2b2_detail::atom_placement* placement = u2b2_detail::find_atom_placement(term->get_atom()->get_id());
    if (placement == nullptr || placement->blc_instance_path.empty())
        return DBCM_INVALID_PORT;
    std::vector<std::string> pieces;
    std::string piece;
    // The added "/" closes the last piece, so the loop needs no step after it. "A/B1" gives "a"
    // and "b1", and doubled slashes give no empty piece.
    for (char c : placement->blc_instance_path + "/") {
        if (c == '/') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            // tolower is defined for unsigned char values and EOF only, hence the cast.
            piece += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    const U2B2_CONFIG* block = config->get_descendant(pieces);
    if (block == nullptr)
        return DBCM_INVALID_PORT;
    std::string name = term->get_port_symbol().cname();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "db_iport_" is nine characters long, so "db_iport_clk" becomes "clk"; a name without that
    // start is used whole.
    if (name.rfind("db_iport_", 0) == 0)
        name = name.substr(9);
    return config->get_device()->get_port_handle(block->get_bcm_block_id(), ZSYM::use(ZSYM_NS_CONFIG_MODEL, name));
}

} // namespace

namespace sim {

const std::vector<generic_translate_call>& generic_translate_calls() { return l_translate_calls(); }
void generic_translate_calls_reset() { l_translate_calls().clear(); }
const std::vector<generic_step_call>& generic_step_calls() { return l_step_calls(); }
void generic_step_calls_reset() { l_step_calls().clear(); }
const std::vector<generic_port_map_call>& generic_port_map_calls() { return l_port_map_calls(); }
void generic_port_map_calls_reset() { l_port_map_calls().clear(); }

} // namespace sim

namespace U2B2_GENERIC {

ATOM_DATABASE_ACCESSOR::ATOM_DATABASE_ACCESSOR(DEV_DEVICE_ENUM device) : m_initialized(true), m_device(device) {}

// Assigning a default-built accessor resets the fields together, so none has to be named here.
void ATOM_DATABASE_ACCESSOR::clear() { *this = ATOM_DATABASE_ACCESSOR(); }

// Collects the ids of the atoms whose basic type is among atom_types. The result goes to one of
// two places: into the given accessor, in which case the return is nullopt, or into the returned
// optional. A refusal also returns nullopt and leaves a given accessor untouched, so with an
// accessor the return value alone does not tell the two apart.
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
    // An absent entry or netlist is no error; the accessor then holds the sets but no atoms.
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

// Files each accepted atom into the configuration named after the intent instance at its location.
// Atoms without a valid instance, or without a configuration of that name, are passed over and do
// not enter the noted count.
void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms, U2B2_NETLIST::NETLIST* netlist,
                 const DBCM_DEVICE* device, const U2B2_CFG_DB* db, const ATOM_DATABASE_ACCESSOR& accessor)
{
    unsigned filed = 0;
    if (atoms != nullptr && netlist != nullptr && device != nullptr && db != nullptr) {
        for (unsigned id : *atoms) {
            // An atom of a cached type, or any atom placed in a location group of the accessor's.
            if (!accessor.has_atom(id) && accessor.get_locations().count(netlist->get_location_group_symbol(id)) == 0)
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

// Builds the configuration tree for one tree node when the node's type matches block, and
// otherwise does nothing. The device and the database are used directly, so both must be given.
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
    // The database becomes the owner here, and with replace false a symbol already present fails
    // its check. The configuration stays valid for the note because the database keeps it.
    db->add_config(symbol, config, false);
    l_note_step("create_configs", config);
}

// The recorded port-map steps ask their filters what a generic step would: the node filter about
// every atom of the configuration (ascending id), each terminal filter about every terminal of
// those atoms; the line names the atoms the node filter took and counts the terminals any
// terminal filter took (sim::generic_map_calls()).
template <typename... FILTERS>
void l_ask_map_filters(const char* step, const U2B2_CONFIG* config, const U2B2_GENERIC::NODE_FILTER& node_filter,
                       bool flag, const FILTERS&... filters)
{
    std::string taken;
    unsigned terms = 0;
    const U2B2_NETLIST::NETLIST* netlist = config != nullptr ? config->get_netlist() : nullptr;
    CDB_ATOM_NETLIST* atoms = netlist != nullptr ? netlist->get_cdb_netlist() : nullptr;
    if (config != nullptr && atoms != nullptr)
        for (unsigned id : config->get_atoms()) {
            const CDB_ATOM_NODE* atom = atoms->get_atom_by_id(id);
            // An id without an atom is passed over before the node filter sees it.
            if (atom == nullptr)
                continue;
            // Unlike in l_generic_port_map, an atom the node filter takes is not skipped: its
            // terminals are asked about as well.
            if (node_filter && node_filter(atom))
                taken += " " + std::to_string(id);
            // The fold asks the filters about the terminal in argument order, and a terminal adds
            // 1 for each filter that takes it: accepted by two input filters, it adds 2.
            for (const CDB_ATOM_ITERM* term : atom->iterms())
                ((terms += l_asks(filters, term)), ...);
            for (const CDB_ATOM_OTERM* term : atom->oterms())
                ((terms += l_asks(filters, term)), ...);
        }
    u2b2_detail::note_map_call(std::string(step) + " " + l_config_name(config) + (flag ? " flag" : "") +
                               " nodes:" + (taken.empty() ? std::string(" none") : taken) +
                               " terms=" + std::to_string(terms));
}

void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                        const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter,
                        const OTERM_FILTER& oterm_filter_1, const ITERM_FILTER& iterm_filter_1,
                        const OTERM_FILTER& oterm_filter_2, const ITERM_FILTER& iterm_filter_2,
                        const OTERM_FILTER& oterm_filter_3, const ITERM_FILTER& iterm_filter_3, bool flag)
{
    (void)chip;
    // The filters are asked twice, here for the mapping and below for the map-call line, so a
    // filter should answer the same for the same input and not rely on being called once.
    l_generic_port_map("port_map_top_level", db, config, accessor, node_filter,
                       {&oterm_filter_1, &oterm_filter_2, &oterm_filter_3}, {&iterm_filter_1, &iterm_filter_2, &iterm_filter_3},
                       flag, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    l_ask_map_filters("port_map_top_level", config, node_filter, flag, oterm_filter_1, iterm_filter_1, oterm_filter_2,
                      iterm_filter_2, oterm_filter_3, iterm_filter_3);
}

void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                     const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter,
                     const OTERM_FILTER& oterm_filter_1, const ITERM_FILTER& iterm_filter_1,
                     const OTERM_FILTER& oterm_filter_2, const ITERM_FILTER& iterm_filter_2, bool flag)
{
    (void)chip;
    // Timing has two filter pairs against three at the top level, so pair numbers here are 1 or 2.
    l_generic_port_map("port_map_timing", db, config, accessor, node_filter, {&oterm_filter_1, &oterm_filter_2},
                       {&iterm_filter_1, &iterm_filter_2}, flag, U2B2_PORT_MAP_TYPE_TIMING);
    l_ask_map_filters("port_map_timing", config, node_filter, flag, oterm_filter_1, iterm_filter_1, oterm_filter_2,
                      iterm_filter_2);
}

void register_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                  const ATOM_DATABASE_ACCESSOR& accessor)
{
    (void)db, (void)chip, (void)accessor;
    // Only notes the step; nothing enters the port map database.
    l_note_step("register_map", config);
    u2b2_detail::note_map_call("register_map " + l_config_name(config));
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
    (void)entry;
    std::string what = "(null)";
    // A null term is noted as "(null)", and the atom part is left out when the terminal has no
    // atom.
    if (term) {
        const CDB_ATOM_ITERM* cdb = term->get_cdb_iterm();
        what = (cdb != nullptr && cdb->get_atom() != nullptr ? "atom#" + std::to_string(cdb->get_atom()->get_id()) + " " : "") +
               std::string(term->get_port_symbol().cname()) + "[" + std::to_string(term->get_port_index()) + "]";
    }
    l_note("rpi_map_iterm " + l_config_name(config) + " " + what + " invert=" + (invert ? "1" : "0"));
    // The block port behind the terminal is the first port-map value of its key; without one, the
    // port of the terminal's kind on the block its atom was placed in.
    const CDB_ATOM_ITERM* cdb = term ? term->get_cdb_iterm() : nullptr;
    if (db != nullptr && chip != nullptr && cdb != nullptr && cdb->get_atom() != nullptr) {
        // The key must have the form l_generic_port_map enters, with the last two fields 0, or the
        // mapped port is not found.
        const U2B2_LOGICAL_PORT key{cdb->get_atom()->get_id(), cdb->get_port_symbol(), cdb->get_port_index(), 0, 0};
        auto it = db->entries().find(key);
        DBCM_PORT_HANDLE handle = DBCM_INVALID_PORT;
        if (it != db->entries().end() && !it->second.empty())
            handle = it->second.front().first;
        else
            handle = l_placed_port(config, cdb);
        // If neither way gives a port, no bit is touched and the note above is the only trace.
        if (handle != DBCM_INVALID_PORT)
            chip->get_rpi(chip->get_device()->get_block_of_port(handle)).set_rpi_bit(handle, invert);
    }
}

// Walks the configuration tree from the top, asking both filters and recording which atoms and
// blocks they leave out. It sets no bits on the chip itself and returns true in every case, also
// for a null config.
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
    // The set has no fixed order, so the names are sorted to make the record repeatable.
    std::sort(call.atom_types.begin(), call.atom_types.end());
    call.udm = udm != nullptr;
    if (config != nullptr) {
        const U2B2_NETLIST::NETLIST* netlist = config->get_netlist();
        CDB_ATOM_NETLIST* atoms = netlist != nullptr ? netlist->get_cdb_netlist() : nullptr;
        // Uses the same reversed push as l_configs_below, which keeps children in tree order.
        std::vector<const U2B2_CONFIG*> pending{config};
        while (!pending.empty()) {
            const U2B2_CONFIG* c = pending.back();
            pending.pop_back();
            for (unsigned id : c->get_atoms()) {
                // Counts atoms of the whole tree, including ids the filter leaves out and ids with
                // no atom in the netlist.
                ++call.atoms;
                const CDB_ATOM_NODE* atom = atoms != nullptr ? atoms->get_atom_by_id(id) : nullptr;
                if (node_filter && node_filter(atom))
                    call.atoms_left_out.push_back(id);
            }
            // Without a chip there is no instance to ask about, so nothing is added to instances
            // and the instance filter is not called.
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

void translate_atoms(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor,
                     std::shared_ptr<const UDM_DB> udm, const ATOM_FILTER& atom_filter,
                     const std::unordered_set<std::string>* names)
{
    (void)chip;
    sim::generic_step_call call = l_step_call("translate_atoms", config, accessor, udm != nullptr);
    // The names themselves are not read; the record only keeps whether a set was given.
    call.names = names != nullptr;
    const U2B2_NETLIST::NETLIST* netlist = config != nullptr ? config->get_netlist() : nullptr;
    CDB_ATOM_NETLIST* atoms = netlist != nullptr ? netlist->get_cdb_netlist() : nullptr;
    for (const U2B2_CONFIG* c : l_configs_below(config))
        for (unsigned id : c->get_atoms()) {
            const CDB_ATOM_NODE* atom = atoms != nullptr ? atoms->get_atom_by_id(id) : nullptr;
            // An id is recorded as asked even if the filter is empty; answered_true then stays
            // empty.
            call.asked.push_back(std::to_string(id));
            if (atom_filter && atom_filter(atom))
                call.answered_true.push_back(std::to_string(id));
        }
    l_record(std::move(call));
}

void set_powerdown_settings(U2B2_CONFIG* config, DBCM_CHIP* chip, std::shared_ptr<const UDM_DB> udm,
                            const ATOM_DATABASE_ACCESSOR& accessor, const UDM_MODULE_FILTER& module_filter)
{
    (void)chip;
    sim::generic_step_call call = l_step_call("set_powerdown_settings", config, accessor, udm != nullptr);
    for (const U2B2_CONFIG* c : l_configs_below(config)) {
        // The module exists only for this round of the loop, so a filter must not keep its
        // address. It is built from the configuration's name alone.
        const UDM_MODULE module(l_config_name(c));
        call.asked.push_back(module.get_name());
        if (module_filter && module_filter(&module))
            call.answered_true.push_back(module.get_name());
    }
    l_record(std::move(call));
}

// An unknown kind gives false, the same as a type that is not in the table. Both comparisons are
// by exact, case-sensitive text.
bool is_mux_block_type(ZSYM block_type, const std::string& mux_kind)
{
    for (const auto& [kind, types] : l_mux_types())
        if (kind == mux_kind)
            return std::find(types.begin(), types.end(), std::string(block_type.cname())) != types.end();
    return false;
}

void translate_muxes(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor,
                     std::shared_ptr<const UDM_DB> udm, const INSTANCE_FILTER& skip, bool flag,
                     const std::string& mux_kind)
{
    sim::generic_step_call call = l_step_call("translate_muxes", config, accessor, udm != nullptr);
    call.flag = flag;
    call.kind = mux_kind;
    // Without a chip no block can be asked about, yet the step is still recorded, with empty
    // lists.
    if (chip != nullptr)
        for (const U2B2_CONFIG* c : l_configs_below(config)) {
            if (c->get_bcm_block_id() == DBCM_TREE::INVALID)
                continue;
            const DBCM_INSTANCE instance = chip->get_instance(c->get_bcm_block_id());
            // Only blocks of the wanted kind count as asked; with kind "mux" a block of type
            // "iophyadaptwr_mux2to1_2b" passes.
            if (!is_mux_block_type(instance.get_tree()->name(), mux_kind))
                continue;
            call.asked.push_back(l_config_name(c));
            if (skip && skip(instance))
                call.answered_true.push_back(l_config_name(c));
        }
    l_record(std::move(call));
}

bool run_constra(U2B2_CONFIG* config, DBCM_CHIP* chip, bool flag)
{
    (void)chip;
    // The result is read from u2b2_detail rather than worked out from the configuration.
    const bool result = u2b2_detail::run_constra_result();
    l_note("run_constra " + l_config_name(config) + " flag=" + (flag ? "1" : "0") + " = " + (result ? "true" : "false"));
    return result;
}

namespace UTILS {

// An atom without a placement gives an empty string, the same as a placement whose path is empty.
std::string get_blc_instance_path(unsigned atom_id)
{
    const u2b2_detail::atom_placement* p = u2b2_detail::find_atom_placement(atom_id);
    return p ? p->blc_instance_path : std::string();
}

// Each character of separators splits on its own, and empty pieces are kept: "a//b" with "/" gives
// "a", "", "b", and "a/" ends in an empty piece. U2B2_CONFIG::get_child skips empty pieces, so
// such paths still resolve. Empty text gives an empty path, not one empty piece.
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
    // The last piece has no separator after it, so it is added here.
    path.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, piece));
    return path;
}

} // namespace UTILS

} // namespace U2B2_GENERIC

namespace u2b2_detail {

// Prefers the device's name for the block and falls back to the configuration's own symbol if that
// is empty.
std::string config_name(const U2B2_CONFIG* config)
{
    if (config == nullptr)
        return "(null)";
    const DBCM_DEVICE* device = config->get_device();
    const std::string name = device ? device->get_block_name(config->get_bcm_block_id()) : std::string();
    return name.empty() ? std::string(config->get_symbol().cname()) : name;
}

} // namespace u2b2_detail
