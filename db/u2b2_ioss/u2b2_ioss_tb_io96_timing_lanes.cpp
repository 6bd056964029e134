// Timing maps of a TB IO96 bank's IO12 lanes and IO48 PHY clocks, entered by name for the
// dispatcher's timing pass ("l_timing_port_map_lane", "l_port_map_phyclk").
//
// Lane. The lane's block is its lower-cased block-level path in the split form; every other block
// the map writes lies below it: the data-buffer controller (DBC), the write paths of the six
// register groups (WP(k)), the twelve output multiplexers of the data buffer (MX(j)), the
// postamble registers of the two strobe groups (DQSA, DQSB) and the read samplers (RS(n, m)). The
// map places the lane's registers on their clocks or marks the clocks as driving no register,
// records the core-interface and read-sampler clock/data pairs that carry no signal, and hands its
// DQ/DQS data inputs to the DQ/DQS maps. Every entry is a timing entry.
//
// PHY clock. Its block S is the tile's x5/u4_2 (the atom's path split at "/", its last level
// replaced). Of the two copies of each lane-pair group of outputs the map keeps one (decided by
// 14797[0] for lane pair 0/1 and 14800[0] for lane pair 2/3), maps it onto S's multiplexer ports
// and removes the timing entries of the other; then it places its eleven minimum-pulse registers
// on the first timing handle of their terminals.
//
// Assumes: the atoms stand in the configuration's netlist with their block-level paths.
// Checks:  every block the maps write must exist: a missing one is the internal error naming its
//          path (the lane's or the PHY clock's block by its pieces joined with "/", a block below
//          the lane by its pieces below the lane, such as "ioereg_top_6_/ioereg_pnr_x2/write_path"
//          for a core output-enable input of index 48 or more); the atom itself ("atom").
#include "u2b2_ioss_tb_io96_config_creator_module_register_map.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_io96_timing_maps.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_valid_term_iter.h>
#include <cga/cga_data_enums.h>
#include <cut/cut_atom_util.h>
#include <dbcm/dbcm_device.h>
#include <u2b2/u2b2_config.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using NODE_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>;
using BCM_SYMBOL = U2B2_IOSS_TB_UTILS::BCM_SYMBOL;

BCM_SYMBOL l_bcm(const std::string& name) { return BCM_SYMBOL(ZSYM::use(1, name)); }
DB_INPUT_PORT_TYPE in(unsigned n) { return DB_INPUT_PORT_TYPE(n); }
DB_OUTPUT_PORT_TYPE out(unsigned n) { return DB_OUTPUT_PORT_TYPE(n); }

NODE_PTR l_node(const U2B2_CONFIG* config, unsigned atom_id) { return U2B2_IOSS_UTILS::l_get_atom_node(config, atom_id); }

int l_enum(const NODE_PTR& node, unsigned id) { return U2B2_IOSS_UTILS::l_get_enum(node, id); }

std::string l_joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces)
        text += (text.empty() ? "" : "/") + piece;
    return text;
}

// The descendant the pieces name; a missing one is the internal error that names its path.
const U2B2_CONFIG* l_descendant(const U2B2_CONFIG* config, const std::vector<std::string>& pieces)
{
    return U2B2_IOSS_UTILS::l_get_sub_config(config, pieces, l_joined(pieces).c_str());
}

bool l_connected(const CDB_ATOM_ITERM* term) { return term != nullptr && term->is_connected(false); }
bool l_connected(const CDB_ATOM_OTERM* term) { return cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY); }

// The atom that drives the input from outside the constant cells: null when the input is not
// connected, has no driving terminal (through the hierarchy) or is driven by a constant cell.
const CDB_ATOM_NODE* l_core_driver(const CDB_ATOM_ITERM* term)
{
    if (!term->is_connected(false))
        return nullptr;
    const CDB_ATOM_OTERM* source = term->get_source(CDB_TRAVERSE_HIERARCHY);
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_atom() : nullptr;
    if (driver == nullptr || CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(driver))
        return nullptr;
    return driver;
}

void l_debug(const std::string& text) { msg_vdebug_impl(2, "%s", text.c_str()); }

// ---- lane

// The lane's blocks, each looked up once per call (the checked lookup, at first use).
class LANE_BLOCKS {
public:
    LANE_BLOCKS(const U2B2_CONFIG* config, unsigned atom_id)
    {
        const std::string path = boost::algorithm::replace_all_copy(U2B2_IOSS_UTILS::l_lower_blc_path(atom_id), "__", "/");
        l_debug(KESTAVON::fmt_sprintf("lane blc path '%s'", path.c_str()));
        m_lane = l_descendant(config, U2B2_IOSS_UTILS::l_split_blc_path(path));
    }

    const U2B2_CONFIG* lane() const { return m_lane; }
    const U2B2_CONFIG* dbc() { return below(m_dbc, {"data_buffer", "iodbccmn_dbc_inst"}); }
    const U2B2_CONFIG* write_path(unsigned k)
    {
        return cached(m_write_paths, k, {"ioereg_top_" + std::to_string(k) + "_", "ioereg_pnr_x2", "write_path"});
    }
    const U2B2_CONFIG* out_mux(unsigned j)
    {
        return cached(m_out_muxes, j,
                      {"data_buffer", "data_buffer_out_if_inst", "io_data_buffer_out_mux_inst_" + std::to_string(j)});
    }
    const U2B2_CONFIG* postamble(char group)
    {
        return below(group == 'a' ? m_dqs_a : m_dqs_b,
                     {"custom_wrapper", "xdqs_x2", std::string("xdqs_x1_") + group, "xpstamble_reg"});
    }
    const U2B2_CONFIG* read_samplers(unsigned n, unsigned m)
    {
        return l_descendant(m_lane, {"custom_wrapper", "xioereg_x2_" + std::to_string(n),
                                     "xioereg_x1_" + std::to_string(m), "xread_samplers"});
    }

private:
    const U2B2_CONFIG* below(const U2B2_CONFIG*& slot, const std::vector<std::string>& pieces)
    {
        if (slot == nullptr)
            slot = l_descendant(m_lane, pieces);
        return slot;
    }
    // Blocks of a repeated kind: the known ones cached, any other number looked up (and, as the
    // block does not exist, reported).
    template <size_t N>
    const U2B2_CONFIG* cached(std::array<const U2B2_CONFIG*, N>& slots, unsigned number,
                              const std::vector<std::string>& pieces)
    {
        if (number >= N)
            return l_descendant(m_lane, pieces);
        return below(slots[number], pieces);
    }

    const U2B2_CONFIG* m_lane = nullptr;
    const U2B2_CONFIG* m_dbc = nullptr;
    const U2B2_CONFIG* m_dqs_a = nullptr;
    const U2B2_CONFIG* m_dqs_b = nullptr;
    std::array<const U2B2_CONFIG*, 6> m_write_paths{};
    std::array<const U2B2_CONFIG*, 12> m_out_muxes{};
};

struct CLOCK_DATA_PAIR {
    const U2B2_CONFIG* data_config;
    std::string data_port;
    const U2B2_CONFIG* clock_config;
    std::string clock_port;
};

// The core-interface pairs of one input; none for the types that have no pairs.
std::vector<CLOCK_DATA_PAIR> l_core_pairs(LANE_BLOCKS& blocks, unsigned type, unsigned i)
{
    const auto dbc = [&](const std::string& data) {
        return std::vector<CLOCK_DATA_PAIR>{{blocks.dbc(), data, blocks.dbc(), "core_clk"}};
    };
    switch (type) {
    case 14236: return dbc("core2dbc_rd_data_rdy");
    case 14237: return dbc("core2dbc_wr_data_vld0");
    case 14238: return dbc("core2dbc_wr_ecc_info[" + std::to_string(i) + "]");
    case 14242: return dbc("core2dbc_wr_data[" + std::to_string(i) + "]");
    case 14247: {
        const U2B2_CONFIG* write_path = blocks.write_path(i / 8);
        const U2B2_CONFIG* out_mux = blocks.out_mux(i / 4);
        return {{write_path, "core_oeb[" + std::to_string(i % 8) + "]", write_path, "phy_clk_lane_tmux_p"},
                {out_mux, "oe_from_core[" + std::to_string(i % 4) + "]", out_mux, "clk"}};
    }
    default: return {};
    }
}

bool l_core_pair_type(unsigned type)
{
    return type == 14236 || type == 14237 || type == 14238 || type == 14242 || type == 14247;
}
bool l_core_only_type(unsigned type) { return type == 14245 || type == 14246 || type == 14250; }

constexpr unsigned k_core_output_usages[] = {14822, 14823, 14829, 14830, 14831, 14832, 14833, 14840, 14842};

bool l_in(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

void l_timing_port_map_lane(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            const DBCM_DEVICE* device)
{
    using namespace U2B2_IOSS_UTILS;
    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    LANE_BLOCKS blocks(config, atom_id);
    const U2B2_CONFIG* lane = blocks.lane();
    const auto place = [&](const U2B2_CONFIG* c, const char* port, const char* name) {
        l_map_register(db, device, atom_id, c, port, name);
    };
    const auto unmap = [&](const U2B2_CONFIG* c, const char* port) {
        l_unmap_register(db, device, atom_id, c, l_bcm(port));
    };
    const auto unregister = [&](const CLOCK_DATA_PAIR& p) {
        l_map_clock_data_register(db, device, atom, p.data_config, p.data_port.c_str(), p.clock_config,
                                  p.clock_port.c_str());
    };

    const bool dqs0 = l_connected(atom->get_input_term_by_type(in(609), 0));
    const bool dqs1 = l_connected(atom->get_input_term_by_type(in(609), 1));
    bool core_used = false;

    // Core-interface inputs: a driven one makes the lane used by the core, an undriven one's
    // pairs carry no signal.
    for (CDB_ATOM_VALID_ITERM_ITER it(atom); it.valid(); ++it) {
        const CDB_ATOM_ITERM* term = *it;
        const unsigned type = term->get_port_type();
        const bool pairs = l_core_pair_type(type);
        if (!pairs && !l_core_only_type(type))
            continue;
        const std::vector<CLOCK_DATA_PAIR> core_pairs = l_core_pairs(blocks, type, term->get_port_index());
        if (const CDB_ATOM_NODE* driver = l_core_driver(term)) {
            l_debug(KESTAVON::fmt_sprintf("Lane %i is used for core input connections from atom %i\n", atom_id,
                                          driver->get_id()));
            core_used = true;
        } else {
            for (const CLOCK_DATA_PAIR& p : core_pairs)
                unregister(p);
        }
    }

    // Core outputs.
    for (CDB_ATOM_VALID_OTERM_ITER it(atom); it.valid(); ++it) {
        const CDB_ATOM_OTERM* term = *it;
        const bool usage = std::any_of(std::begin(k_core_output_usages), std::end(k_core_output_usages),
                                       [&](unsigned u) { return term->get_any_usage_as(out(u)); });
        if (!usage || !l_connected(term))
            continue;
        const CDB_ATOM_ITERM* sink = term->get_first_fanout(CDB_TRAVERSE_HIERARCHY);
        const unsigned sink_id = sink != nullptr && sink->get_atom() != nullptr ? sink->get_atom()->get_id() : 0;
        l_debug(KESTAVON::fmt_sprintf("Lane %i is used for core output connection to atom %i\n", atom_id, sink_id));
        core_used = true;
    }

    // PHY clocks of the strobe groups. The write paths' lane clocks drive no register in the
    // first group's mode 1 (read only when that clock is used).
    if (dqs0) {
        place(lane, "phy_clk_dqs[0]", "phy_reg0");
        if (l_enum(node, 1482) == 1)
            for (unsigned k = 0; k < 6; ++k) {
                unmap(blocks.write_path(k), "phy_clk_lane_tmux_p");
                unmap(blocks.write_path(k), "phy_clk_lane_tmux_n");
            }
    } else {
        unmap(lane, "phy_clk_dqs[0]");
    }
    if (dqs1)
        place(lane, "phy_clk_dqs[1]", "phy_reg1");
    else
        unmap(lane, "phy_clk_dqs[1]");
    place(lane, "clk_pll", "lane_reg");
    if (l_connected(atom->get_input_term_by_type(in(5728), 0)))
        place(lane, "phy_clk_phs_dqs[0]", "out_phy_reg");
    place(lane, "phy_clk_phs_dqs[2]", "phs_reg");

    struct CORE_REGISTER {
        const char* name;
        const char* clock;
    };
    static const CORE_REGISTER core_registers[] = {
        {"min_pulse1", "phy_clk_0[0]"},
        {"min_pulse2", "phy_clk_local_late[0]"},
        {"min_pulse3", "phy_clk_local_early[0]"},
        {"avl_reg", "avl_clk_in"},
    };
    for (const CORE_REGISTER& r : core_registers) {
        if (core_used)
            place(lane, r.clock, r.name);
        else
            unmap(lane, r.clock);
    }

    // DQ/DQS data inputs: onto the buffer of their pad, unless their driver also feeds a tile
    // controller, whose read samplers then carry nothing of the lane. The pair table keeps every
    // entry it is given, so the read samplers are written once per input, however many tile
    // controllers its driver feeds.
    bool dq_connected = false;
    bool tile_ctrl_fanout = false;
    for (CDB_ATOM_VALID_ITERM_ITER it(atom); it.valid(); ++it) {
        const CDB_ATOM_ITERM* term = *it;
        if (!term->is_used_as(in(20)))
            continue;
        CDB_ATOM_OTERM* source = term->is_connected(false) ? term->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
        if (source == nullptr) {
            l_unmap_term(db, atom_id, term, U2B2_PORT_MAP_TYPE_TIMING);
            continue;
        }
        dq_connected = true;
        bool feeds_tile_ctrl = false;
        for (CDB_ATOM_FANOUT_ITERATOR<false> f(source, CDB_TRAVERSE_HIERARCHY), end; f != end && !feeds_tile_ctrl; ++f) {
            const CDB_ATOM_NODE* sink = (*f)->get_atom();
            feeds_tile_ctrl = sink != nullptr && sink->is_tile_ctrl();
        }
        if (feeds_tile_ctrl) {
            tile_ctrl_fanout = true;
            l_unregister_map_dqs_iterms(atom, term, lane, db, device);
            l_unmap_term(db, atom_id, term, U2B2_PORT_MAP_TYPE_TIMING);
        } else {
            l_timing_port_map_dq_dqs_iterms_helper(atom, term, config, db, device);
        }
    }

    // Strobe groups: a value of either set enables a group; a first-set value in either group
    // makes the clean registers wait for a tile controller's fan-out.
    const std::initializer_list<int> s1 = {0, 1, 4, 5, 8, 9};
    const std::initializer_list<int> s2 = {2, 3, 6, 7, 10, 11, 15};
    const int mode_a = l_enum(node, 1503);
    const int mode_b = l_enum(node, 1504);
    const bool enabled_a = l_in(mode_a, s1) || l_in(mode_a, s2);
    const bool enabled_b = l_in(mode_b, s1) || l_in(mode_b, s2);
    const bool s1_present = l_in(mode_a, s1) || l_in(mode_b, s1);

    struct CLEAN_GROUP {
        char group;
        uint16_t dqs_index;
        bool enabled;
        const char* low;
        const char* high;
    };
    const CLEAN_GROUP groups[] = {{'a', 0, enabled_a, "low_dff_a", "high_dff_a"},
                                  {'b', 1, enabled_b, "low_dff_b", "high_dff_b"}};
    for (const CLEAN_GROUP& g : groups) {
        const U2B2_CONFIG* postamble = blocks.postamble(g.group);
        const bool clean = l_connected(atom->get_input_term_by_type(in(566), g.dqs_index)) && dq_connected &&
                           g.enabled && (!s1_present || tile_ctrl_fanout);
        if (clean) {
            place(postamble, "dqs_clean[0]", g.low);
            place(postamble, "dqs_clean[1]", g.high);
        } else {
            unmap(postamble, "dqs_clean[0]");
            unmap(postamble, "dqs_clean[1]");
        }
    }

    if (enabled_a && enabled_b)
        for (unsigned n = 0; n < 6; ++n)
            for (unsigned m = 0; m < 2; ++m) {
                const U2B2_CONFIG* samplers = blocks.read_samplers(n, m);
                const std::string g = n <= 2 ? "b" : "a";
                for (const char* data : {"dq_in_del[0]", "dq_in_del[1]"})
                    for (const char* index : {"[0]", "[1]"})
                        unregister({samplers, data, samplers, "dqs_out_" + g + index});
            }
}

// ---- PHY clock

struct PHYCLK_OUTPUT {
    unsigned type;
    const char* port;   // on S
};
using PHYCLK_COPY = std::array<PHYCLK_OUTPUT, 3>;

constexpr PHYCLK_COPY k_pair01_first = {{{14797, "m77__ioclknet48_phyclk_to_io12lane__phy_clk"},
                                         {14789, "m204__tbioclknet48_to_tbio12lane_0_1__phy_clk_local_early_right"},
                                         {14793, "m204__tbioclknet48_to_tbio12lane_0_1__phy_clk_local_late_right"}}};
constexpr PHYCLK_COPY k_pair01_second = {{{14798, "m77__ioclknet48_phyclk_to_io12lane__phy_clk"},
                                          {14790, "m204__tbioclknet48_to_tbio12lane_0_1__phy_clk_local_early_right"},
                                          {14794, "m204__tbioclknet48_to_tbio12lane_0_1__phy_clk_local_late_right"}}};
constexpr PHYCLK_COPY k_pair23_first = {{{14799, "m81__ioclknet48_phyclk_to_io12lane__phy_clk"},
                                         {14791, "m205__tbioclknet48_to_tbio12lane_2_3__phy_clk_local_early_left"},
                                         {14795, "m205__tbioclknet48_to_tbio12lane_2_3__phy_clk_local_late_left"}}};
constexpr PHYCLK_COPY k_pair23_second = {{{14800, "m81__ioclknet48_phyclk_to_io12lane__phy_clk"},
                                          {14792, "m205__tbioclknet48_to_tbio12lane_2_3__phy_clk_local_early_left"},
                                          {14796, "m205__tbioclknet48_to_tbio12lane_2_3__phy_clk_local_late_left"}}};

struct MIN_PULSE {
    const char* name;
    bool input;
    unsigned type;
};
constexpr MIN_PULSE k_min_pulses[] = {
    {"phy_clk_min_pulse0", true, 14200},   {"phy_clk_min_pulse1", true, 14201},
    {"phy_clk_min_pulse2", false, 14801},  {"phy_clk_min_pulse3", false, 14802},
    {"phy_clk_min_pulse4", false, 14803},  {"phy_clk_min_pulse5", false, 14797},
    {"phy_clk_min_pulse6", false, 14799},  {"phy_clk_min_pulse7", true, 14215},
    {"phy_clk_min_pulse8", true, 14214},   {"phy_clk_min_pulse9", true, 14212},
    {"phy_clk_min_pulse10", true, 14213},
};

template <typename TERM>
U2B2_LOGICAL_PORT l_key(unsigned atom_id, const TERM* t)
{
    return {atom_id, t->get_port_symbol(), t->get_port_index(), 0, 0};
}

// The register on the first timing handle of the terminal; nothing for a terminal that is
// missing, unconnected or without timing entry.
template <typename TERM>
void l_place_on_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, const TERM* term, const char* name)
{
    if (!l_connected(term))
        return;
    const U2B2_PORT_MAP_CONTAINER entries = db->get(l_key(atom_id, term), U2B2_PORT_MAP_TYPE_TIMING);
    if (entries.empty())
        return;
    db->map(U2B2_LOGICAL_PORT_FACTORY::create_register_port(atom_id, name, 0), entries.storage_to_value(0),
            U2B2_PORT_MAP_TYPE_TIMING);
}

void l_port_map_phyclk(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                       const DBCM_DEVICE* device)
{
    const NODE_PTR node = l_node(config, atom_id);
    const CDB_ATOM_NODE* atom = node->get_atom();
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, U2B2_IOSS_UTILS::l_lower_blc_path(atom_id), boost::algorithm::is_any_of("/"),
                            boost::algorithm::token_compress_on);
    if (!pieces.empty())
        pieces.pop_back();
    pieces.insert(pieces.end(), {"x5", "u4_2"});
    const U2B2_CONFIG* block = l_descendant(config, pieces);

    const bool keep01_first = l_connected(atom->get_output_term_by_type(out(14797), 0));
    const bool keep23_second = l_connected(atom->get_output_term_by_type(out(14800), 0));
    const PHYCLK_COPY* mapped[] = {keep01_first ? &k_pair01_first : &k_pair01_second,
                                   keep23_second ? &k_pair23_second : &k_pair23_first};
    const PHYCLK_COPY* dropped[] = {keep01_first ? &k_pair01_second : &k_pair01_first,
                                    keep23_second ? &k_pair23_first : &k_pair23_second};

    const CDB_WYSIWYG_TYPE wysiwyg = CUT_ATOM_UTIL::get_wysiwyg_type(atom);
    for (const PHYCLK_COPY* copy : mapped)
        for (const PHYCLK_OUTPUT& o : *copy) {
            const int width = CUT_ATOM_UTIL::get_port_size(wysiwyg, out(o.type));
            for (int i = 0; i < width; ++i) {
                CDB_ATOM_OTERM* term = atom->get_output_term_by_type(out(o.type), uint16_t(i));
                if (term == nullptr)
                    continue;
                const std::string port = width > 1 ? std::string(o.port) + "[" + std::to_string(i) + "]" : o.port;
                U2B2_IOSS_TB_UTILS::l_map_term(db, device, block, atom_id, term, l_bcm(port), type);
            }
        }
    for (const PHYCLK_COPY* copy : dropped)
        for (const PHYCLK_OUTPUT& o : *copy) {
            const int width = CUT_ATOM_UTIL::get_port_size(wysiwyg, out(o.type));
            for (int i = 0; i < width; ++i) {
                const CDB_ATOM_OTERM* term = atom->get_output_term_by_type(out(o.type), uint16_t(i));
                if (l_connected(term))
                    db->timing_unmap(l_key(atom_id, term));
            }
        }

    for (const MIN_PULSE& p : k_min_pulses) {
        if (p.input)
            l_place_on_term(db, atom_id, atom->get_input_term_by_type(in(p.type), 0), p.name);
        else
            l_place_on_term(db, atom_id, atom->get_output_term_by_type(out(p.type), 0), p.name);
    }
}

void l_map_lane(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a) { l_timing_port_map_lane(a.atom_id, a.config, a.db, a.device); }
void l_map_phyclk(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    l_port_map_phyclk(a.atom_id, a.config, a.db, a.type, a.device);
}

const U2B2_IOSS_UTILS::PORT_MAP_ENTRY k_entries[] = {
    {"l_timing_port_map_lane", &l_map_lane},
    {"l_port_map_phyclk", &l_map_phyclk},
};

} // namespace
