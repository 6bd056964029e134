// The two bank-wide register passes that the timing port map runs after the per-atom maps of an
// IO96 bank configuration, entered by name: "l_do_global_register_mapping" (the FIFO-pointer
// registers of the core interface and the clocks of every internal site of seven block kinds that
// no atom of its kind occupies) and "do_ddio_unused_register_mapping" (the clocks of every GPIO
// register site that no register reached from a pad occupies).
//
// Every entry is keyed on one representative atom: the lowest-numbered atom of the configuration
// that is not an I/O pad. Each pass reads the configuration's atoms once; the rest is the fixed
// site tables of a bank.
//
// Checks: a null atom netlist ("netlist_abstraction != nullptr"), a configuration of pads only
// ("Failed to find atom of type other than IO_PAD"), a missing UFI 2-bit group ("my_ufi_config"),
// a block path of the IOSSM or I/O PLL actions that names no block ("sub_bcm_id !=
// DBCM_TREE::INVALID"). Every other sub-configuration the passes reach must exist in a bank's
// block tree; a missing one is the internal error "missing sub-configuration <block path>", so that
// no entry is written through a null configuration.
#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module_register_map.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_device.h>
#include <dbcm/dbcm_tree.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym_path.h>

#include <boost/algorithm/string/replace.hpp>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace U2B2_IOSS_UTILS {
namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

// The lookup helpers return or dereference their result right after the null check, which relies
// on this never coming back.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

namespace SYM = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__atom_symbols;
using SITE_TABLE = std::unordered_map<std::string, bool>;
using UNUSED_SITE_ACTION = std::function<void(const U2B2_CONFIG*, U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, unsigned)>;
using NODE_PTR = U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE>;

// Works on its own copy, so the upper-case table names stay as they are. The cast is needed
// because std::tolower is undefined for negative char values.
std::string l_lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The hierarchical name of a block of the device: its instance names from below the root down.
std::string l_block_name(const DBCM_DEVICE* device, int block_id)
{
    return device->get_tree().get_path(block_id, false).to_string("/", false);
}

// Builds the error text from the full device path of config plus the pieces asked for: pieces
// {"u4_0", "x0"} below a block "a/b" give "missing sub-configuration a/b/u4_0/x0". Its callers use
// it on the failure path only, so the path text costs nothing in a normal run.
std::string l_missing(const U2B2_CONFIG* config, const std::vector<std::string>& pieces)
{
    std::string path = l_block_name(config->get_device(), config->get_bcm_block_id());
    for (const std::string& piece : pieces)
        path += "/" + piece;
    return "missing sub-configuration " + path;
}

// The descendant the pieces name below config; a missing one is an internal error naming it.
const U2B2_CONFIG* l_below(const U2B2_CONFIG* config, const std::vector<std::string>& pieces)
{
    const U2B2_CONFIG* sub = config->get_descendant(pieces);
    if (sub == nullptr)
        l_internal_error(l_missing(config, pieces), __LINE__);
    return sub;
}

// Goes down exactly one level and takes the name as a single piece. Use l_below when the target
// lies several levels down.
const U2B2_CONFIG* l_child(const U2B2_CONFIG* config, const std::string& name)
{
    const U2B2_CONFIG* sub = config->get_child(ZSYM::use(1, name));
    if (sub == nullptr)
        l_internal_error(l_missing(config, {name}), __LINE__);
    return sub;
}

// A site name of the tables as the configuration below the bank.
const U2B2_CONFIG* l_site(const U2B2_CONFIG* bank, const std::string& site)
{
    // Table names are upper case so that they can be compared with atom instance paths, whereas
    // the configurations are looked up in lower case; hence the conversion before the split.
    return l_below(bank, l_split_blc_path(l_lower(site)));
}

// The symbol of a port name of the tables (text constants): interned once, since the passes
// write thousands of entries per bank.
ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> l_port(const char* name)
{
    // The key is the address of the text, not its characters. Pass string literals only: a buffer
    // reused for another name would get the symbol of the first name back. Two equal literals at
    // different addresses merely take two slots holding the same symbol.
    static std::unordered_map<const char*, ZSYM> s_symbols;
    auto it = s_symbols.find(name);
    if (it == s_symbols.end())
        it = s_symbols.emplace(name, ZSYM::use(1, name)).first;
    return ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>(it->second);
}

// Applies l_unmap_register to each listed port of one configuration. The names go through l_port,
// so they have to be string literals.
void l_unregister(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id, const U2B2_CONFIG* config,
                  std::initializer_list<const char*> ports)
{
    for (const char* port : ports)
        l_unmap_register(db, device, atom_id, config, l_port(port));
}

// What one read of the configuration's atoms tells both passes.
struct BANK_ATOMS {
    bool found = false;
    // Means something only once found is set; a 0 here does not by itself say that atom 0 was
    // chosen.
    unsigned representative = 0;
    // Comes from is_ufi(), while the path list ufis is filled by basic type. The first decides on
    // the FIFO-pointer registers, the second on which UFI cells count as occupied.
    bool has_ufi = false;
    // The block instance paths of the atoms of each kind the global pass looks at, ascending ids.
    std::vector<std::string> lanes, plls, iossms, tile_ctrls, cpas, serdes, ufis;
    // The I/O pads, ascending ids.
    std::vector<const CDB_ATOM_NODE*> pads;
};

const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* l_netlist(const U2B2_CONFIG* config)
{
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        l_internal_error("netlist_abstraction != nullptr", __LINE__);
    return netlist;
}

// Gathers everything in one loop over the atoms. With kinds false only the pads and the
// representative are collected, which is all the DDIO pass needs. The loop does not sort: the
// first non-pad atom becomes the representative, so it is the lowest id only as long as get_atoms
// yields ids in ascending order.
BANK_ATOMS l_read_atoms(const U2B2_CONFIG* config, bool kinds)
{
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = l_netlist(config);
    BANK_ATOMS atoms;
    for (unsigned id : config->get_atoms()) {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(id);
        // An id without a node or atom is skipped, not treated as an error, and cannot become the
        // representative.
        if (!node || node->get_atom() == nullptr)
            continue;
        const CDB_ATOM_NODE* atom = node->get_atom();
        // Pads leave the loop before the representative is chosen, so no entry is ever keyed on a
        // pad.
        if (atom->is_io_pad()) {
            atoms.pads.push_back(atom);
            continue;
        }
        if (!atoms.found) {
            atoms.found = true;
            atoms.representative = id;
        }
        // Has to come after the choice of the representative, which both passes need.
        if (!kinds)
            continue;
        atoms.has_ufi = atoms.has_ufi || atom->is_ufi();
        const ZSYM type = node->get_basic_type();
        // An atom of any other type gives null here and adds no path, though it may already have
        // become the representative.
        std::vector<std::string>* paths = type == SYM::io_12_lane  ? &atoms.lanes
                                          : type == SYM::iopll     ? &atoms.plls
                                          : type == SYM::iossm     ? &atoms.iossms
                                          : type == SYM::tile_ctrl ? &atoms.tile_ctrls
                                          : type == SYM::cpa       ? &atoms.cpas
                                          : type == SYM::serdes    ? &atoms.serdes
                                          : type == SYM::ufi       ? &atoms.ufis
                                                                   : nullptr;
        if (paths != nullptr)
            paths->push_back(U2B2_GENERIC::UTILS::get_blc_instance_path(id));
    }
    // Tested after the loop, so a configuration without any atoms fails here too. Callers can
    // therefore use the representative without looking at found.
    if (!atoms.found)
        l_internal_error("Failed to find atom of type other than IO_PAD", __LINE__);
    return atoms;
}

// Each site starts as false, meaning unoccupied, until an atom's path marks it.
SITE_TABLE l_table(std::initializer_list<const char*> sites)
{
    SITE_TABLE table;
    for (const char* site : sites)
        table.emplace(site, false);
    return table;
}

// Marks the sites that hold an atom of the kind (a path that is not a site of the table is added,
// marked, and serves nothing) and runs the action on every site left unmarked.
void l_map_unused_block(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id,
                        const std::vector<std::string>& used, SITE_TABLE& table, const UNUSED_SITE_ACTION& action)
{
    // The marks go into the caller's own table and stay there: the tile table marked here is read
    // again by l_unused_cpas.
    for (const std::string& path : used)
        table[path] = true;
    // Sites are visited in the hash table's order, so do not count on any order among the entries
    // of different sites. Added paths carry a mark and thus never reach l_site, where a path
    // unknown to the bank would be an internal error.
    for (const auto& [site, marked] : table)
        if (!marked)
            action(l_site(config, site), db, device, atom_id);
}

// ---- unused-site actions

void l_unused_lane(const U2B2_CONFIG* lane, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id)
{
    // One list of 16 ports serves both strobe halves. Being static, it also keeps the array behind
    // the initializer list alive between calls.
    static const std::initializer_list<const char*> strobe_clocks = {
        "dqs_diff_in_0[1]",   "dqs_diff_in_1[1]",   "dqs_diff_in_2[1]",   "dqs_diff_in_3[1]",
        "dqs_loop_back_0[1]", "dqs_loop_back_1[1]", "dqs_sstl_n_0[1]",    "dqs_sstl_n_1[1]",
        "dqs_sstl_n_2[1]",    "dqs_sstl_n_3[1]",    "dqs_sstl_p_0[1]",    "dqs_sstl_p_1[1]",
        "dqs_sstl_p_2[1]",    "dqs_sstl_p_3[1]",    "interpolator_clk[0]", "interpolator_clk[1]",
    };
    const auto unreg = [&](const U2B2_CONFIG* c, std::initializer_list<const char*> ports) {
        l_unregister(db, device, atom_id, c, ports);
    };
    // These three blocks are resolved before the lane's first entry. The later ones are looked up
    // as they are reached, so a missing one ends the pass after part of the lane has been written.
    const U2B2_CONFIG* strobe_a = l_below(lane, {"custom_wrapper", "xdqs_x2", "xdqs_x1_a", "xpstamble_reg"});
    const U2B2_CONFIG* strobe_b = l_below(lane, {"custom_wrapper", "xdqs_x2", "xdqs_x1_b", "xpstamble_reg"});
    const U2B2_CONFIG* dll = l_below(lane, {"xio_dqs_lgc_top", "xio_dll_pnr"});
    unreg(dll, {"clk_pll"});
    unreg(strobe_a, strobe_clocks);
    unreg(strobe_b, strobe_clocks);
    unreg(lane, {"phy_clk_dqs[0]", "phy_clk_dqs[1]"});
    unreg(l_child(l_child(lane, "data_buffer"), "iodbccmn_dbc_inst"), {"core_clk"});
    unreg(lane, {"phy_clk_local_late[0]", "phy_clk_local_early[0]", "phy_clk_local_late[1]",
                 "phy_clk_local_early[1]", "avl_clk_in"});
    const U2B2_CONFIG* logic = l_child(lane, "xio_dqs_lgc_top");
    unreg(logic, {"interp_clk_out_a[0]"});
    // Some names, such as avl_clk_in and the phy_clk_local ones, were already used on the lane.
    // These are separate entries because they sit on the inner block dqs_lgc_pnr.
    unreg(l_child(logic, "dqs_lgc_pnr"),
          {"int_clk_b", "int_clk_a", "avl_clk_in", "clk_16phs_2_buf", "clk_8phs_1_buf", "clk_ph_1_buf", "clk_ph_3_buf",
           "csr_clk", "interpolator_clk_a", "interpolator_clk_b", "test_clk", "xprio_clk", "phy_clk[1]", "phy_clk[0]",
           "phy_clk_local_early[1]", "phy_clk_local_early[0]", "phy_clk_local_late[1]", "phy_clk_local_late[0]"});
    // The trailing underscore belongs to the block name: the groups run from ioereg_top_0_ to
    // ioereg_top_5_. Each takes five ports, one on the group and four on its write path.
    for (int i = 0; i < 6; ++i) {
        const U2B2_CONFIG* group = l_child(lane, "ioereg_top_" + std::to_string(i) + "_");
        unreg(group, {"interp_clk_out[0]"});
        unreg(l_below(group, {"ioereg_pnr_x2", "write_path"}),
              {"interpolator_clk_n[1]", "interpolator_clk_p[1]", "interpolator_clk_n[0]", "interpolator_clk_p[0]"});
    }
    const U2B2_CONFIG* wrapper = l_child(lane, "custom_wrapper");
    // Six pairs of two singles with six ports each, four on the single and two on its
    // xioereg_struct, make 72 calls per unused lane.
    for (int n = 0; n < 6; ++n) {
        const U2B2_CONFIG* pair = l_child(wrapper, "xioereg_x2_" + std::to_string(n));
        for (int m = 0; m < 2; ++m) {
            const U2B2_CONFIG* single = l_child(pair, "xioereg_x1_" + std::to_string(m));
            unreg(single, {"dqs_out_a[0]", "dqs_out_a[1]", "dqs_out_b[0]", "dqs_out_b[1]"});
            unreg(l_child(single, "xioereg_struct"), {"interpolator_clk[0]", "interpolator_clk[1]"});
        }
    }
    unreg(l_child(wrapper, "xdqs_x2"), {"in_ph_b[4]", "in_ph_a[4]"});
}

// The representative atom's node from the netlist the site configuration carries.
NODE_PTR l_node(const U2B2_CONFIG* config, unsigned atom_id) { return l_get_atom_node(config, atom_id); }

// Unlike the lane action, this passes whole "/" paths relative to the PLL block to
// do_register_map. The inner blocks are not looked up through l_below, so the
// missing-configuration error of this file does not cover them.
void l_unused_iopll(const U2B2_CONFIG* pll, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id)
{
    static const char* const ports[] = {
        "xiopll_custom/xiopll_core/xfb/clkout",
        "xiopll_custom/xiopll_core/xvco_iopll/ph[0]",
        "xdprio_dps_iopll/core_avl_clk",
        "xiopll_custom/xiopll_core/xncnt_iopll/clkout",
        "xiopll_custom/xiopll_core/xncnt_iopll/clk",
        "xfpll_ctrl/pllrefclk",
        "xiopll_custom/xccnt_iopll0/vcoph[0]",
        "xiopll_custom/xccnt_iopll1/vcoph[0]",
        "xiopll_custom/xccnt_iopll2/vcoph[0]",
        "xiopll_custom/xccnt_iopll3/vcoph[0]",
        "xiopll_custom/xiopll_core/xmcnt_iopll/vcoph[0]",
        "xfpll_ctrl/lock",
        "xiopll_custom/xclkin_sw/xpm_pll_so/clk[0]",
        "xiopll_custom/xclkin_sw/xpm_pll_so/clk[1]",
        "xiopll_custom/xiopll_core/vcoph[0]",
        "xiopll_custom/coreclkin",
    };
    // The counters the fabric PLL wrapper does not have.
    static const char* const tile_counters[] = {
        "xiopll_custom/xccnt_iopll4/vcoph[0]", "xiopll_custom/xccnt_iopll5/vcoph[0]",
        "xiopll_custom/xccnt_iopll6/vcoph[0]", "xiopll_custom/xccnt_iopll7/vcoph[0]",
        "xiopll_custom/xccnt_iopll8/vcoph[0]",
    };
    // Fetched once and shared by all the calls below, since the atom and the block are the same
    // for each port.
    const NODE_PTR node = l_node(pll, atom_id);
    const int block = pll->get_bcm_block_id();
    for (const char* port : ports)
        do_register_map("", port, node, block, db, device, false);
    // Tells the wrapper PLL from the two tile PLLs by its instance name, in lower case as the
    // device tree spells it. A tile PLL gets 16 + 5 = 21 calls, the wrapper only the first 16.
    if (l_block_name(device, block).find("tbfbrpllwrap_top_inst") == std::string::npos)
        for (const char* port : tile_counters)
            do_register_map("", port, node, block, db, device, false);
}

// The port lies directly on the block, so the path is just its name; the call has the same form as
// for the PLL sites.
void l_unused_iossm(const U2B2_CONFIG* iossm, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id)
{
    do_register_map("", "f2c_slave0_clk", l_node(iossm, atom_id), iossm->get_bcm_block_id(), db, device, false);
}

// Receives the whole X5 tile, so the paths start at u4_0 and u4_2. The PLL of the same tile lies
// under u4_3 and is handled through its own site table.
void l_unused_tile_ctrl(const U2B2_CONFIG* tile, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id)
{
    l_unregister(db, device, atom_id, l_below(tile, {"u4_0", "x0"}), {"phy_clk[0]", "phy_clk[1]"});
    l_unregister(db, device, atom_id, l_below(tile, {"u4_2", "x0"}), {"dllclk_in"});
}

// Receives the X5 tile, not the "__U1_0__X0" site that the CPA atoms are matched against. That is
// why each path here begins with u1_0 and x0.
void l_unused_cpa(const U2B2_CONFIG* tile, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id)
{
    for (const char* divider : {"xio_pa_feedback_div_c0", "xio_pa_feedback_div_c1", "xio_pa_feedback_div_p0",
                                "xio_pa_feedback_div_p1"})
        l_unregister(db, device, atom_id, l_below(tile, {"u1_0", "x0", "xio_phase_adjust", divider}), {"clk_in"});
    l_unregister(db, device, atom_id, l_below(tile, {"u1_0", "x0"}), {"phy_clk_phs[0]"});
    l_unregister(db, device, atom_id, l_below(tile, {"u1_0", "x0", "xio_phase_align_pnr"}),
                 {"periphery_clk_in[0]", "periphery_clk_in[1]", "core_clk_in[0]", "core_clk_in[1]", "dprio_clk"});
}

// All ten ports lie on the site configuration itself, so there are no inner blocks to look up.
void l_unused_serdes(const U2B2_CONFIG* serdes, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id)
{
    l_unregister(db, device, atom_id, serdes,
                 {"loaden_in[0]", "loaden_in[1]", "fclk_in[0]", "fclk_in[1]", "crnt_clk", "next_clk", "n_crnt_clk",
                  "n_next_clk", "pclk", "pclkdpa"});
}

// ---- the global pass

SITE_TABLE l_serdes_sites()
{
    // Two tiles, four lanes and six positions give 48 sites, the last being
    // "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X4__U1_0__X0__IOSERDESDPA_5". The text must equal an
    // atom's instance path character for character, or an occupied site would count as unused.
    SITE_TABLE table;
    for (const char* tile : {"BOT", "TOP"})
        for (int lane = 1; lane <= 4; ++lane)
            for (int n = 0; n < 6; ++n)
                table.emplace(std::string("X0/TBIO96_CORE_INST/TBIO48TILE_") + tile + "/X" + std::to_string(lane) +
                                  "__U1_0__X0__IOSERDESDPA_" + std::to_string(n),
                              false);
    return table;
}

SITE_TABLE populate_ufi_location_map()
{
    SITE_TABLE table;
    // 10 * 12 * 9 * 2 = 2,160 names. l_ufi_cells keeps the iteration order of this table, and that
    // order depends on the bucket count, so changing the reserve can reorder the entries of the
    // UFI pass.
    table.reserve(2160);
    for (int c = 0; c < 10; ++c)
        for (int n = 0; n < 12; ++n)
            for (int d = 0; d < 9; ++d)
                for (const char* side : {"__XUFI_WRITE_0", "__XUFI_WRITE_1"})
                    table.emplace("X0/TBIO96CORE_INTF_FS_INST/INTF_LAB4_" + std::to_string(c) + "/XUFI_18BITS_" +
                                      std::to_string(n) + "__XUFI_2BITS_" + std::to_string(d) + side,
                                  false);
    return table;
}

// Makes 22 entries: two per interface block and one for each of the two pointer blocks. For block
// 3, core_clk[1] of intf_lab4_3 is paired with the register name "fifo_ptr_reg3_1".
void l_fifo_pointer_registers(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device,
                              unsigned atom_id)
{
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        const U2B2_CONFIG* block = l_below(config, {"x0", "tbio96core_intf_fs_inst", "intf_lab4_" + n});
        l_map_register(db, device, atom_id, block, "core_clk[0]", ("fifo_ptr_reg" + n + "_0").c_str());
        l_map_register(db, device, atom_id, block, "core_clk[1]", ("fifo_ptr_reg" + n + "_1").c_str());
    }
    const U2B2_CONFIG* p0 = l_below(config, {"x0", "tbio96core_intf_fs_inst", "fifo_ptr_p0"});
    const U2B2_CONFIG* p1 = l_below(config, {"x0", "tbio96core_intf_fs_inst", "fifo_ptr_p1"});
    l_map_register(db, device, atom_id, p0, "core_clk", "fifo_ptr_p0_reg");
    l_map_register(db, device, atom_id, p1, "core_clk", "fifo_ptr_p1_reg");
}

// A tile is served only if neither its CPA site nor the tile itself is marked, so a tile
// controller atom alone is enough to leave the CPA clocks out. tiles must therefore arrive with
// the marks set by the tile controller step.
void l_unused_cpas(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id,
                   const std::vector<std::string>& cpa_atoms, const SITE_TABLE& tiles)
{
    SITE_TABLE cpas = l_table({"X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5__U1_0__X0",
                               "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U1_0__X0"});
    for (const std::string& path : cpa_atoms)
        cpas[path] = true;
    for (const auto& [tile, tile_used] : tiles) {
        // The tile name plus the suffix gives the CPA key, "…/X5" becoming "…/X5__U1_0__X0". A
        // tile path added from an atom may have no such key; the lookup then inserts false, and
        // the tile's own mark still rules it out.
        const bool cpa_used = cpas[tile + "__U1_0__X0"];
        if (!cpa_used && !tile_used)
            l_unused_cpa(l_site(config, tile), db, device, atom_id);
    }
}

// A UFI write cell of the table: its name and numbers (interface block, 18-bit group, 2-bit group,
// side).
struct UFI_CELL {
    std::string name;
    // Ranges are 0 to 9, 0 to 11, 0 to 8 and 0 to 1. UFI_GROUPS and the write and read symbol
    // lists use them as indexes without a bounds check.
    int block = 0, group18 = 0, group2 = 0, side = 0;
};

// The cells of populate_ufi_location_map in that table's own order, with their numbers: made once,
// so that a bank's pass does not build and hash its 2,160 names again.
const std::vector<UFI_CELL>& l_ufi_cells()
{
    static const std::vector<UFI_CELL> s_cells = [] {
        // Reads the decimal digits that follow the word and stops at the first other character:
        // "XUFI_18BITS_11__XUFI_2BITS_4" gives 11 for "XUFI_18BITS_". The word must occur in the
        // name, as it does in each name of the table.
        const auto number_after = [](const std::string& name, const std::string& word) {
            size_t at = name.find(word) + word.size();
            int value = 0;
            for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])); ++at)
                value = value * 10 + (name[at] - '0');
            return value;
        };
        std::vector<UFI_CELL> cells;
        for (const auto& [name, used] : populate_ufi_location_map())
            cells.push_back({name, number_after(name, "INTF_LAB4_"), number_after(name, "XUFI_18BITS_"),
                             number_after(name, "XUFI_2BITS_"), number_after(name, "XUFI_WRITE_")});
        return cells;
    }();
    return s_cells;
}

// The 2-bit group configurations of the core interface, each looked up once below the bank (the
// path x0 / tbio96core_intf_fs_inst / intf_lab4_<c> / xufi_18bits_<n> / xufi_2bits_<d>); null for
// a group the bank lacks.
class UFI_GROUPS {
public:
    // The sizes are the products of the ranges: 10 blocks, 10 * 12 = 120 groups of 18 bits and 120
    // * 9 = 1,080 groups of 2 bits. A bank without the interface block leaves m_interface null,
    // and each group then comes out null for the caller to report.
    explicit UFI_GROUPS(const U2B2_CONFIG* bank)
        : m_interface(bank->get_descendant({"x0", "tbio96core_intf_fs_inst"})), m_blocks(10), m_groups18(120),
          m_groups2(1080)
    {
    }
    const U2B2_CONFIG* group(const UFI_CELL& cell)
    {
        // Symbols do not depend on the bank and are shared by all objects of the class, while the
        // configurations found are kept per object.
        static const std::vector<ZSYM> blocks = l_numbered("intf_lab4_", 10);
        static const std::vector<ZSYM> groups18 = l_numbered("xufi_18bits_", 12);
        static const std::vector<ZSYM> groups2 = l_numbered("xufi_2bits_", 9);
        const size_t c = size_t(cell.block), n = size_t(cell.group18), d = size_t(cell.group2);
        const U2B2_CONFIG* block = l_memo(m_blocks[c], m_interface, blocks[c]);
        // The slot index is the position counted over all blocks. Block 2, 18-bit group 5 and
        // 2-bit group 7 use slot 2 * 12 + 5 = 29 here and 29 * 9 + 7 = 268 below; the highest
        // slots are 119 and 1,079.
        const U2B2_CONFIG* group18 = l_memo(m_groups18[c * 12 + n], block, groups18[n]);
        return l_memo(m_groups2[(c * 12 + n) * 9 + d], group18, groups2[d]);
    }
    // Public because l_unused_ufi_cells builds its write and read names with it. The numbers run
    // from 0 to count - 1.
    static std::vector<ZSYM> l_numbered(const std::string& stem, int count)
    {
        std::vector<ZSYM> symbols;
        for (int i = 0; i < count; ++i)
            symbols.push_back(ZSYM::use(1, stem + std::to_string(i)));
        return symbols;
    }

private:
    struct LOOKUP {
        // Separates a child not yet looked up from one looked up and found missing; both have a
        // null config.
        bool done = false;
        const U2B2_CONFIG* config = nullptr;
    };
    // Once a slot is filled, parent and child are ignored, so a slot must be used for the same
    // pair each time. A null parent is remembered as a null result, which carries a missing level
    // down to the 2-bit group.
    static const U2B2_CONFIG* l_memo(LOOKUP& at, const U2B2_CONFIG* parent, ZSYM child)
    {
        if (!at.done) {
            at.config = parent != nullptr ? parent->get_child(child) : nullptr;
            at.done = true;
        }
        return at.config;
    }
    // Points into the bank's configuration tree and is not owned; null if the bank has no such
    // block.
    const U2B2_CONFIG* m_interface;
    std::vector<LOOKUP> m_blocks, m_groups18, m_groups2;
};

// Each free cell gets four calls, clk0 and clk1 on its write block and on its read block, so a
// bank without UFI atoms makes 4 * 2,160 = 8,640 of them. For that reason the symbols and paths
// are prepared ahead of the loop or remembered.
void l_unused_ufi_cells(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, unsigned atom_id,
                        const std::vector<std::string>& ufi_atoms)
{
    // The cells the UFI atoms occupy (a path that names no cell marks nothing).
    const std::unordered_set<std::string> used(ufi_atoms.begin(), ufi_atoms.end());
    static const std::vector<ZSYM> writes = UFI_GROUPS::l_numbered("xufi_write_", 2);
    static const std::vector<ZSYM> reads = UFI_GROUPS::l_numbered("xufi_read_", 2);
    // Made anew for each call, because the configurations it remembers belong to this one bank.
    UFI_GROUPS groups(config);
    const ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> clk0 = l_port("clk0");
    const ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> clk1 = l_port("clk1");
    for (const UFI_CELL& cell : l_ufi_cells()) {
        // The names are compared in the upper-case table form. Testing for an empty set first
        // spares hashing each name when the bank has no UFI atoms.
        if (!used.empty() && used.count(cell.name) != 0)
            continue;
        const U2B2_CONFIG* group = groups.group(cell);
        // Must precede the child lookups, which go through this pointer. Any missing level above
        // the 2-bit group also shows up here.
        if (group == nullptr)
            l_internal_error("my_ufi_config", __LINE__);
        // The same side number selects the write and the read block. The table names only write
        // cells, so an atom on a write cell keeps the read block of that side out as well.
        const size_t side = size_t(cell.side);
        const U2B2_CONFIG* write = group->get_child(writes[side]);
        if (write == nullptr)
            l_internal_error(l_missing(group, {writes[side].cname()}), __LINE__);
        const U2B2_CONFIG* read = group->get_child(reads[side]);
        if (read == nullptr)
            l_internal_error(l_missing(group, {reads[side].cname()}), __LINE__);
        for (const U2B2_CONFIG* c : {write, read}) {
            l_unmap_register(db, device, atom_id, c, clk0);
            l_unmap_register(db, device, atom_id, c, clk1);
        }
    }
}

void l_do_global_register_mapping(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device)
{
    const BANK_ATOMS atoms = l_read_atoms(config, true);
    const unsigned atom = atoms.representative;
    // Runs only if a UFI atom is present, whereas the unused-cell step at the end runs in any case
    // and treats all cells as free when there is none.
    if (atoms.has_ufi)
        l_fifo_pointer_registers(config, db, device, atom);

    SITE_TABLE lanes = l_table({
        "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X1__U1_0__X0", "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X2__U1_0__X0",
        "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X3__U1_0__X0", "X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X4__U1_0__X0",
        "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X1__U1_0__X0", "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X2__U1_0__X0",
        "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X3__U1_0__X0", "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X4__U1_0__X0",
    });
    l_map_unused_block(config, db, device, atom, atoms.lanes, lanes, l_unused_lane);

    // The third site is the wrapper that l_unused_iopll recognises by name and gives fewer ports.
    SITE_TABLE plls = l_table({"X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5__U4_3__X0",
                               "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5__U4_3__X0",
                               "X0/TBIO96_CORE_INST/TBFBRPLLWRAP_TOP_INST"});
    l_map_unused_block(config, db, device, atom, atoms.plls, plls, l_unused_iopll);

    SITE_TABLE iossm = l_table({"X0/TBIO96_CORE_INST/IOSSM_INST"});
    l_map_unused_block(config, db, device, atom, atoms.iossms, iossm, l_unused_iossm);

    SITE_TABLE tiles = l_table({"X0/TBIO96_CORE_INST/TBIO48TILE_BOT/X5", "X0/TBIO96_CORE_INST/TBIO48TILE_TOP/X5"});
    l_map_unused_block(config, db, device, atom, atoms.tile_ctrls, tiles, l_unused_tile_ctrl);

    // Must follow the tile controller step: before it the marks in tiles are all false, and CPA
    // clocks would be entered for tiles in use.
    l_unused_cpas(config, db, device, atom, atoms.cpas, tiles);

    SITE_TABLE serdes = l_serdes_sites();
    l_map_unused_block(config, db, device, atom, atoms.serdes, serdes, l_unused_serdes);

    l_unused_ufi_cells(config, db, device, atom, atoms.ufis);
}

// ---- the unused-DDIO pass

constexpr const char* k_input_site = "__GPIO_REG/IPATH/DDIO_IN_FR";
// Each of the three suffixes ends in two "/" pieces that name the register. l_gpio_site_list cuts
// two pieces off again to get at the register block.
constexpr const char* k_oe_site = "__GPIO_REG/OEPATH/FF";
constexpr const char* k_output_site = "__GPIO_REG/OPATH/DDIO_OUT_FR";

// The 96 names of one register site of every GPIO wrapper.
SITE_TABLE l_gpio_sites(const char* suffix)
{
    SITE_TABLE table;
    // 4 lanes * 6 groups * 2 wrappers * 2 tiles = 96 names. As with the UFI table, the count
    // reserved influences the order that the site lists take over.
    table.reserve(96);
    for (int i = 1; i <= 4; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 2; ++k)
                for (const char* tile : {"BOT", "TOP"})
                    table.emplace(std::string("X0/TBIO96_CORE_INST/TBIO48TILE_") + tile + "/X" + std::to_string(i) +
                                      "__U1_0__X0__IOEREG_TOP_" + std::to_string(j) + "___GPIO_WRAPPER_" +
                                      std::to_string(k) + suffix,
                                  false);
    return table;
}

// A register site of a table: its name and the path of its GPIO register configuration below the
// bank (the site's GPIO form without its last two pieces).
struct GPIO_SITE {
    // Kept in upper case for comparison with the pads' register paths, while register_block holds
    // the lower-case symbols for the lookup.
    std::string name;
    ZSYM_PATH register_block;
};

// The sites of a table in that table's own order: made once, so that a bank's pass does not build,
// hash and split the 288 names again.
std::vector<GPIO_SITE> l_gpio_site_list(const char* suffix)
{
    std::vector<GPIO_SITE> sites;
    for (const auto& [name, used] : l_gpio_sites(suffix)) {
        // GPIO names have a splitter of their own, not the l_split_blc_path that l_site uses.
        std::vector<std::string> pieces = l_split_gpio_blc_path(l_lower(name));
        // Needs at least two pieces, since the subtraction is unsigned and would wrap for fewer.
        pieces.resize(pieces.size() - 2);
        ZSYM_PATH path;
        for (const std::string& piece : pieces)
            path.push_back(ZSYM::use(1, piece));
        sites.push_back({name, path});
    }
    return sites;
}

// Variant for paths interned beforehand, used in the per-site loops. The symbols are turned back
// into text only on failure, for the error message.
const U2B2_CONFIG* l_below(const U2B2_CONFIG* config, const ZSYM_PATH& path)
{
    const U2B2_CONFIG* sub = config->get_child(path);
    if (sub == nullptr) {
        std::vector<std::string> pieces;
        for (ZSYM piece : path)
            pieces.push_back(piece.cname());
        l_internal_error(l_missing(config, pieces), __LINE__);
    }
    return sub;
}

ZSYM_PATH l_symbol_path(std::initializer_list<const char*> pieces)
{
    ZSYM_PATH path;
    for (const char* piece : pieces)
        path.push_back(ZSYM::use(1, piece));
    return path;
}

void do_ddio_unused_register_mapping(const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device)
{
    // The lists and paths hold names only, no configurations, so one copy made at the first call
    // serves all later banks.
    static const std::vector<GPIO_SITE> input_sites = l_gpio_site_list(k_input_site);
    static const std::vector<GPIO_SITE> output_enable_sites = l_gpio_site_list(k_oe_site);
    static const std::vector<GPIO_SITE> output_sites = l_gpio_site_list(k_output_site);
    static const ZSYM_PATH ddio_in = l_symbol_path({"xio_gpio_ireg", "xio_gpio_ddio_in"});
    static const ZSYM_PATH hrate_in0 = l_symbol_path({"xio_gpio_ireg", "xio_gpio_hrate_in0"});
    static const ZSYM_PATH hrate_in1 = l_symbol_path({"xio_gpio_ireg", "xio_gpio_hrate_in1"});
    static const ZSYM_PATH ddio_out = l_symbol_path({"xio_gpio_oreg", "xio_gpio_ddio_out"});
    static const ZSYM_PATH hrate_out0 = l_symbol_path({"xio_gpio_oreg", "xio_gpio_halfrate_oreg_ereg_0"});
    static const ZSYM_PATH hrate_out1 = l_symbol_path({"xio_gpio_oreg", "xio_gpio_halfrate_oreg_ereg_1"});
    static const ZSYM_PATH ereg = l_symbol_path({"xio_gpio_ereg"});

    // Without the kinds the reader returns just the pads and the representative. A configuration
    // of pads only still fails here, since the entries need an atom to be keyed on.
    const BANK_ATOMS atoms = l_read_atoms(config, false);
    const unsigned atom = atoms.representative;
    // The sites the pads' registers occupy (a path that names no site marks nothing).
    std::unordered_set<std::string> inputs, output_enables, outputs;
    for (const CDB_ATOM_NODE* pad : atoms.pads) {
        // On the input path a flip-flop or an input DDIO counts as occupying the site. Another
        // kind of atom marks nothing, so its site is handled as unused.
        if (const CDB_ATOM_NODE* r = get_atom_on_input_path_of_pad(pad); r != nullptr && (r->is_ff() || r->is_ddio_in()))
            inputs.insert(U2B2_GENERIC::UTILS::get_blc_instance_path(r->get_id()));
        if (const CDB_ATOM_NODE* r = get_atom_on_output_path_of_pad(pad); r != nullptr && (r->is_ff() || r->is_ddio_out()))
            outputs.insert(U2B2_GENERIC::UTILS::get_blc_instance_path(r->get_id()));
        // Narrower than the other two: a flip-flop counts only if it is modal and of the
        // output-enable register kind.
        if (const CDB_ATOM_NODE* r = get_atom_on_output_enable_path_of_pad(pad);
            r != nullptr && r->is_ff() && r->is_modal() && r->get_modal_kind() == CDB_ATOM_MODAL_KIND_OE_REGISTER)
            output_enables.insert(U2B2_GENERIC::UTILS::get_blc_instance_path(r->get_id()));
    }
    const auto unreg = [&](const U2B2_CONFIG* c, std::initializer_list<const char*> ports) {
        l_unregister(db, device, atom, c, ports);
    };
    // An empty set means that all sites are unused and skips the hash lookup.
    const auto unused = [](const std::unordered_set<std::string>& used, const GPIO_SITE& site) {
        return used.empty() || used.count(site.name) == 0;
    };
    // Each free site takes three calls, one on each of three blocks. With no pad registers at all,
    // a bank gets 96 * 3 for inputs, 96 * 3 for outputs and 96 * 2 for output enables, 768 in
    // total.
    for (const GPIO_SITE& site : input_sites) {
        if (!unused(inputs, site))
            continue;
        const U2B2_CONFIG* g = l_below(config, site.register_block);
        unreg(l_below(g, ddio_in), {"capt_pej_clk"});
        unreg(l_below(g, hrate_in0), {"hrate_clk"});
        unreg(l_below(g, hrate_in1), {"hrate_clk"});
    }
    for (const GPIO_SITE& site : output_sites) {
        if (!unused(outputs, site))
            continue;
        // The same wrapper can be served in more than one of the three loops, because input,
        // output and output-enable occupancy are judged separately.
        const U2B2_CONFIG* g = l_below(config, site.register_block);
        unreg(l_below(g, ddio_out), {"clk"});
        unreg(l_below(g, hrate_out0), {"hrate_clk"});
        unreg(l_below(g, hrate_out1), {"hrate_clk"});
    }
    for (const GPIO_SITE& site : output_enable_sites) {
        if (!unused(output_enables, site))
            continue;
        // Both output-enable clocks lie on the single block xio_gpio_ereg, so one lookup below the
        // register block is enough.
        unreg(l_below(l_below(config, site.register_block), ereg), {"fr_out_clk", "hr_out_clk"});
    }
}

// The constructors enter both passes while static objects are initialised, and the texts must
// match the names the dispatcher looks up. The wrappers pass on only the configuration, database
// and device: each pass covers the whole bank, so it should be run once per bank and not per atom.
const PORT_MAP_ENTRY k_entries[] = {
    {"l_do_global_register_mapping",
     [](const PORT_MAP_ARGS& a) { l_do_global_register_mapping(a.config, a.db, a.device); }},
    {"do_ddio_unused_register_mapping",
     [](const PORT_MAP_ARGS& a) { do_ddio_unused_register_mapping(a.config, a.db, a.device); }},
};

} // namespace
} // namespace U2B2_IOSS_UTILS
