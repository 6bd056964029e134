// The bank-wide register passes of the timing port map: the FIFO-pointer registers of the core
// interface, the clocks of the bank's unused internal sites, and the clocks of the GPIO register
// sites that no register reached from a pad occupies.
#include "test_support.h"
#include <u2b2_ioss_tb_io96_config_creator_module.h>
#include <u2b2_ioss_tb_io96_port_map.h>

#include <cdb/cdb_atom_node.h>
#include <dbcm/dbcm_device.h>
#include <msg/msg_internal_error.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>

#include <gtest/gtest.h>

#include "tb_translator_bench.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
using LINES = std::vector<std::string>;
namespace BLC = sim::tb_io96_blc;

// These paths spell block names the way the device prints them, so the expected strings below can
// be compared with the targets directly. The core interface hangs off the bank's x0 beside the
// core, not inside it, so counting under k_core leaves out the UFI entries. The two tiles do lie
// inside the core.
const std::string k_bank = "pio_0_0";
const std::string k_core = k_bank + "/x0/tbio96_core_inst";
const std::string k_bot = k_core + "/tbio48tile_bot";
const std::string k_top = k_core + "/tbio48tile_top";
const std::string k_intf = k_bank + "/x0/tbio96core_intf_fs_inst";

std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

// The kinds of site an unregister entry's block belongs to.
std::string l_kind(const std::string& block)
{
    // The order of these tests matters, because the sites nest. SERDES and GPIO register blocks
    // lie below a lane's ".../u1_0/x0", and a CPA's path ".../x5/u1_0/x0" contains the lane
    // pattern too. The lane test therefore comes last; moved up, it would claim the entries of
    // those three kinds.
    if (block.find("/ioserdesdpa_") != std::string::npos)
        return "serdes";
    if (block.find("/tbio96core_intf_fs_inst/") != std::string::npos)
        return "ufi";
    if (block.find("/u4_3/x0") != std::string::npos || block.find("/tbfbrpllwrap_top_inst") != std::string::npos)
        return "pll";
    if (block.find("/iossm_inst") != std::string::npos)
        return "iossm";
    // Two blocks make up this one kind: two of a tile's three clocks sit on u4_0 and the third on
    // u4_2. This is where the 2 * 3 in the table of an unused bank comes from.
    if (block.find("/x5/u4_0/") != std::string::npos || block.find("/x5/u4_2/") != std::string::npos)
        return "tile_ctrl";
    if (block.find("/x5/u1_0/") != std::string::npos)
        return "cpa";
    if (block.find("/gpio_reg/") != std::string::npos)
        return "gpio";
    if (block.find("/u1_0/x0") != std::string::npos)
        return "lane";
    // No expected table has this kind, so an entry on an unforeseen block makes a comparison of
    // kinds() fail instead of dropping out of the counts.
    return "other";
}

// Runs a single register pass by name on a one-bank device and reads the port map database back as
// text targets. A test adds atoms, calls global() or ddio(), then compares kinds(), under() or
// registers() with what it expects. Entries pile up in ports from one pass to the next, so a test
// can look at the result of both; fresh() is what empties it.
struct PASS_BENCH : TB_TRANSLATOR_BENCH {
    PASS_BENCH() : TB_TRANSLATOR_BENCH(sim::tb_io96_params{.rows = 1, .banks_per_row = 1}) {}
    U2B2_PORT_MAP_DB ports;
    const DBCM_DEVICE* dev() const { return &device.config_model(); }

    // Looks the pass up by its name and calls it directly, past the module that would normally
    // choose it. The cached targets are dropped first because the pass is about to add to ports.
    // Leaving d null means the bench's own device; a trimmed bank must hand over the device its
    // configuration was built on.
    void run(const char* pass, const U2B2_CONFIG* c, const DBCM_DEVICE* d = nullptr)
    {
        PORT_MAP_FN fn = l_find_port_map(pass);
        ASSERT_NE(fn, nullptr) << pass;
        m_unregistered.reset();
        fn(PORT_MAP_ARGS{&ports, c, &chip, d != nullptr ? d : dev(), 0, nullptr, U2B2_PORT_MAP_TYPE_TIMING});
    }
    // A configuration of its own on the bank's block tree, and an empty database: a case of a table
    // that needs no bench of its own (its atoms are new ones, so no placement of an earlier case
    // reaches it).
    U2B2_CONFIG* fresh()
    {
        // The configurations stay in m_configs for the life of the bench, so the returned pointer
        // remains valid after later calls; the caller must not delete it. Clearing ports and the
        // cache together keeps an earlier case's entries out of the next case's counts.
        const ZSYM type = ZSYM::use(1, "tbio96fs_wr");
        m_configs.push_back(std::make_unique<U2B2_CONFIG>(TRANSLATOR::BCM_SYMBOL(type), type, &device.config_model()));
        U2B2_CONFIG* c = m_configs.back().get();
        c->create_hier_config(device.config_model().get_tree().get_branch(device.instance(k_bank).node));
        c->set_netlist(&netlist);
        ports = U2B2_PORT_MAP_DB();
        m_unregistered.reset();
        return c;
    }
    CDB_ATOM_NODE* atom_in(U2B2_CONFIG* c, CDB_ATOM_TYPE type, const std::string& blc_path)
    {
        // The running number gives each atom a distinct name across the cases, since they share
        // one design. An empty blc_path leaves the atom in the configuration but without a place,
        // which several cases use to show that such an atom marks no site.
        CDB_ATOM_NODE* a = design.add_atom(type, "c" + std::to_string(m_fresh_atoms++));
        if (!blc_path.empty())
            device.place_atom(a->get_id(), k_bank, blc_path);
        c->add_atom(a->get_id());
        return a;
    }
    // Without an argument the pass runs on the bench's own configuration, the one that atom()
    // fills. A case that built its atoms with atom_in() on a fresh() configuration has to pass
    // that one, or its atoms would not be looked at.
    void global(const U2B2_CONFIG* c = nullptr) { run("l_do_global_register_mapping", c ? c : config()); }
    void ddio(const U2B2_CONFIG* c = nullptr) { run("do_ddio_unused_register_mapping", c ? c : config()); }

    LINES lines(const DBCM_DEVICE* d = nullptr) const
    {
        // Goes through the database's own text output, one element per line. It therefore also
        // shows entries that carry neither the unregister nor the register flag, which the other
        // readers here skip.
        std::ostringstream os;
        ports.write(os, d != nullptr ? d : dev());
        LINES all;
        std::istringstream is(os.str());
        for (std::string line; std::getline(is, line);)
            all.push_back(line);
        return all;
    }
    // The targets ("block:port") of the unregister entries, each with the atom it carries.
    const std::multimap<std::string, unsigned>& unregistered() const
    {
        // Built on the first read and kept until run() or fresh() resets it, because a test asks
        // for counts hundreds of times over more than ten thousand entries. It is a multimap so
        // that a target unregistered twice counts twice and breaks the expected totals.
        if (m_unregistered)
            return *m_unregistered;
        std::multimap<std::string, unsigned>& out = m_unregistered.emplace();
        for (const auto& [key, values] : ports.entries())
            if (key.unregister_flag == 1)
                for (const auto& [handle, type] : values) {
                    // This check runs while the cache is being filled, so once per pass result and
                    // not on each read. Handles are resolved against the bench's own device, so
                    // entries made on a trimmed device cannot be read back this way.
                    EXPECT_EQ(type, U2B2_PORT_MAP_TYPE_TIMING);
                    out.emplace(block_name(dev()->get_block_of_port(handle)) + ":" +
                                    dev()->get_port_symbol(handle).cname(),
                                key.atom_id);
                }
        return out;
    }
    // How many unregister entries fall on each kind of site.
    std::map<std::string, int> kinds() const
    {
        std::map<std::string, int> out;
        // A target is "block:port", and the part before the first colon is the block. A kind
        // without entries gets no key at all, not a zero, and l_with() erases its zeros to match.
        for (const auto& [target, atom] : unregistered())
            ++out[l_kind(target.substr(0, target.find(':')))];
        return out;
    }
    // Unregister entries per block.
    std::map<std::string, int> per_block() const
    {
        std::map<std::string, int> out;
        for (const auto& [target, atom] : unregistered())
            ++out[target.substr(0, target.find(':'))];
        return out;
    }
    // The unregister entries whose block is the given one or lies below it, sorted.
    std::multiset<std::string> under(const std::string& block) const
    {
        std::multiset<std::string> out;
        // Searching from position 0 for a match at 0 is a test for a prefix. The added ":" or "/"
        // stops siblings from matching: "xufi_18bits_1" must not collect the entries of
        // "xufi_18bits_11". The ":" form takes ports of the block itself, the "/" form those of
        // blocks below it.
        for (const auto& [target, atom] : unregistered())
            if (target.rfind(block + ":", 0) == 0 || target.rfind(block + "/", 0) == 0)
                out.insert(target);
        return out;
    }
    size_t count_under(const std::string& block) const { return under(block).size(); }
    // The register entries, as "<register> -> block:port".
    std::multiset<std::string> registers() const
    {
        std::multiset<std::string> out;
        for (const auto& [key, values] : ports.entries())
            if (key.register_flag == 1)
                for (const auto& [handle, type] : values)
                    out.insert(key.to_string() + " type=" + std::to_string(int(type)) + " -> " +
                               dev()->get_block_name(dev()->get_block_of_port(handle)) + ":" +
                               dev()->get_port_symbol(handle).cname());
        return out;
    }

    // The block's path, remembered: the cases of a table ask for the same blocks again and again.
    const std::string& block_name(int block) const
    {
        // Returning a reference is sound because an unordered_map keeps its elements in place when
        // it grows. The names belong to the bench's own device; a block number of a trimmed device
        // would find a wrong name here.
        auto it = m_block_names.find(block);
        if (it == m_block_names.end())
            it = m_block_names.emplace(block, dev()->get_block_name(block)).first;
        return it->second;
    }

private:
    mutable std::unordered_map<int, std::string> m_block_names;
    // Holds what unregistered() last read from ports. Whoever changes ports must reset it, as
    // run() and fresh() do; a test that writes to ports directly has to do so before its first
    // read.
    mutable std::optional<std::multimap<std::string, unsigned>> m_unregistered;
    std::vector<std::unique_ptr<U2B2_CONFIG>> m_configs;
    unsigned m_fresh_atoms = 0;
};

// Lanes are numbered 1 to 4 and map to x1 to x4 of a tile. The tile's x5 is not a lane: it holds
// the PLL, the tile controller and the CPA.
std::string l_lane(bool top, int lane) { return (top ? k_top : k_bot) + "/x" + std::to_string(lane) + "/u1_0/x0"; }

std::multiset<std::string> l_targets(const std::string& block, const std::vector<std::string>& ports)
{
    // A multiset, so a port listed twice by mistake shows up as a difference in the comparison
    // instead of vanishing.
    std::multiset<std::string> out;
    for (const std::string& p : ports)
        out.insert(block + ":" + p);
    return out;
}

std::multiset<std::string> l_join(std::initializer_list<std::multiset<std::string>> parts)
{
    // Adds the parts up and keeps repeated elements, so the size of the result is the sum of the
    // sizes of the parts.
    std::multiset<std::string> out;
    for (const auto& p : parts)
        out.insert(p.begin(), p.end());
    return out;
}

// The counts of a bank none of whose sites is used.
const std::map<std::string, int> k_all_unused = {
    {"lane", 8 * 164}, {"pll", 21 + 21 + 16}, {"iossm", 1}, {"tile_ctrl", 2 * 3},
    {"cpa", 2 * 10},   {"serdes", 48 * 10},   {"ufi", 2160 * 4},
};

std::map<std::string, int> l_with(std::map<std::string, int> counts, const std::map<std::string, int>& changes)
{
    // A change replaces the count of its kind; it is not subtracted from it. With {"lane", 7 *
    // 164} the 1312 entries of eight unused lanes become 1148, and a kind absent from the table,
    // such as "gpio", is added.
    for (const auto& [kind, n] : changes)
        counts[kind] = n;
    // Zeros have to go because kinds() has no key for a kind without entries. {"iossm", 0} thus
    // means that the key must be missing. Taking the iterator that erase() returns keeps the loop
    // valid after a removal.
    for (auto it = counts.begin(); it != counts.end();)
        it = it->second == 0 ? counts.erase(it) : std::next(it);
    return counts;
}

// A copy of the bank's block tree on a device of its own, without the nodes (and what lies below
// them) whose path below the bank drop accepts; its configuration holds one input buffer.
struct TRIMMED_BANK {
    // Must stay declared before config: the configuration holds a plain pointer to this device,
    // and members are destroyed in reverse order, so the configuration goes first. Moving the
    // struct leaves both objects at their addresses.
    std::unique_ptr<DBCM_DEVICE> device;
    std::unique_ptr<U2B2_CONFIG> config;
};
TRIMMED_BANK l_trimmed(PASS_BENCH& b, const std::function<bool(const std::string&)>& drop)
{
    TRIMMED_BANK t;
    t.device = std::make_unique<DBCM_DEVICE>(ZSYM::use(1, "trimmed_die"));
    const DBCM_TREE& from = b.dev()->get_tree();
    DBCM_TREE& to = t.device->get_tree();
    const int bank = b.device.instance(k_bank).node;
    // The bank keeps its own symbol as the top node of the copy, which is why the expected errors
    // still begin with "pio_0_0".
    const int top = to.add_node(to.get_root(), from.get_type(bank), from.get_symbol(bank));
    std::function<void(int, int, const std::string&)> copy = [&](int src, int dst, const std::string& path) {
        for (int child : from.get_children(src)) {
            // The path starts below the bank, so drop sees "x0/tbio96_core_inst/..." without
            // "pio_0_0/". A node that drop accepts is neither added nor descended into, so its
            // whole subtree disappears with it. Nodes are added to the new tree while the old one
            // is walked, so the walk is not disturbed.
            const std::string p = path.empty() ? from.get_symbol(child).cname() : path + "/" + from.get_symbol(child).cname();
            if (!drop(p))
                copy(child, to.add_node(dst, from.get_type(child), from.get_symbol(child)), p);
        }
    };
    copy(bank, top, "");
    const ZSYM type = ZSYM::use(1, "tbio96fs_wr");
    t.config = std::make_unique<U2B2_CONFIG>(TB_TRANSLATOR_BENCH::TRANSLATOR::BCM_SYMBOL(type), type, t.device.get());
    t.config->create_hier_config(t.device->get_tree().get_branch(top));
    t.config->set_netlist(&b.netlist);
    static unsigned s_made = 0;
    // The input buffer gives the passes an atom that is no pad; without one they would stop with a
    // different error before they reach the missing block. The counter keeps the names apart,
    // since the trimmed banks of one test share the bench's design.
    t.config->add_atom(b.design.add_atom(CDB_ATOM_IO_IBUF_ENUM, "trimmed_buffer" + std::to_string(s_made++))->get_id());
    return t;
}

bool l_ends_with(const std::string& text, const std::string& tail)
{
    // The size test comes first: without it a text shorter than the tail would make the
    // subtraction wrap around and compare() throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

using TbIo96RegisterPasses = TB_TRANSLATOR_TEST;

// ---- the global pass

TEST_F(TbIo96RegisterPasses, EveryUnusedSiteHasItsClocksUnregisteredOnTheRepresentativeAtom)
{
    // Pins the complete result for a bank without used sites: first the totals per kind, then the
    // count at each site, then the exact ports of one site of each kind. The later tests state
    // only their differences from these totals.
    PASS_BENCH b;
    // An atom of a kind the pass never looks at: it marks no site, and it is the representative.
    CDB_ATOM_NODE* buffer = b.atom(CDB_ATOM_IO_IBUF_ENUM, BLC::io_buffer(false, 1, 0, 0));
    b.global();

    EXPECT_EQ(b.kinds(), k_all_unused);
    EXPECT_TRUE(b.registers().empty());   // no UFI atom: no FIFO-pointer register
    for (const auto& [target, atom] : b.unregistered())
        ASSERT_EQ(atom, buffer->get_id()) << target;
    // The sum of the table: 1312 for the lanes, 58 for the PLLs, 1 for the IOSSM, 6 for the tile
    // controllers, 20 for the CPAs, 480 for the SERDES and 8640 for the UFI cells.
    EXPECT_EQ(b.unregistered().size(), 10517u);

    // Per site.
    for (bool top : {false, true}) {
        SCOPED_TRACE(top);
        const std::string tile = top ? k_top : k_bot;
        for (int lane = 1; lane <= 4; ++lane) {
            // The SERDES blocks lie inside the lane's subtree, so counting by path gives 164 + 60
            // = 224 here, while kinds() books the 60 under "serdes".
            EXPECT_EQ(b.count_under(l_lane(top, lane)), 164u + 6 * 10) << lane;   // its SERDES sites too
            for (int n = 0; n < 6; ++n)
                EXPECT_EQ(b.count_under(l_lane(top, lane) + "/ioserdesdpa_" + std::to_string(n)), 10u);
        }
        EXPECT_EQ(b.count_under(tile + "/x5/u4_3/x0"), 21u);
        EXPECT_EQ(b.count_under(tile + "/x5/u4_0/x0") + b.count_under(tile + "/x5/u4_2/x0"), 3u);
        EXPECT_EQ(b.count_under(tile + "/x5/u1_0"), 10u);
    }
    EXPECT_EQ(b.count_under(k_core + "/tbfbrpllwrap_top_inst"), 16u);
    // Counted once up front: the loops below make 4320 lookups, and count_under() would walk all
    // entries for each of them. The loops visit 10 * 12 * 9 * 2 = 2160 places, each with a write
    // and a read cell of two clocks, which makes the 2160 * 4 of the table.
    const std::map<std::string, int> blocks = b.per_block();
    for (int c = 0; c < 10; ++c)
        for (int n = 0; n < 12; ++n)
            for (int d = 0; d < 9; ++d)
                for (int w = 0; w < 2; ++w) {
                    const std::string group = k_intf + "/intf_lab4_" + std::to_string(c) + "/xufi_18bits_" +
                                              std::to_string(n) + "/xufi_2bits_" + std::to_string(d);
                    const std::string side = std::to_string(w);
                    // Looks up with find() because the map is const; a block without entries reads
                    // as 0 and then fails the comparison with 2.
                    const auto at = [&](const std::string& block) {
                        const auto it = blocks.find(block);
                        return it == blocks.end() ? 0 : it->second;
                    };
                    ASSERT_EQ(at(group + "/xufi_write_" + side), 2) << group << " " << side;
                    ASSERT_EQ(at(group + "/xufi_read_" + side), 2) << group << " " << side;
                }

    // Exact entries of one site of each kind.
    const std::string pll = k_bot + "/x5/u4_3/x0";
    // The 16 clocks that the tile PLLs and the fabric PLL share, kept apart so that both
    // expectations can be derived from one list.
    const std::multiset<std::string> pll_common = l_join({
        l_targets(pll + "/xiopll_custom/xiopll_core/xfb", {"clkout"}),
        l_targets(pll + "/xiopll_custom/xiopll_core/xvco_iopll", {"ph[0]"}),
        l_targets(pll + "/xdprio_dps_iopll", {"core_avl_clk"}),
        l_targets(pll + "/xiopll_custom/xiopll_core/xncnt_iopll", {"clkout", "clk"}),
        l_targets(pll + "/xfpll_ctrl", {"pllrefclk", "lock"}),
        l_targets(pll + "/xiopll_custom/xccnt_iopll0", {"vcoph[0]"}),
        l_targets(pll + "/xiopll_custom/xccnt_iopll1", {"vcoph[0]"}),
        l_targets(pll + "/xiopll_custom/xccnt_iopll2", {"vcoph[0]"}),
        l_targets(pll + "/xiopll_custom/xccnt_iopll3", {"vcoph[0]"}),
        l_targets(pll + "/xiopll_custom/xiopll_core/xmcnt_iopll", {"vcoph[0]"}),
        l_targets(pll + "/xiopll_custom/xclkin_sw/xpm_pll_so", {"clk[0]", "clk[1]"}),
        l_targets(pll + "/xiopll_custom/xiopll_core", {"vcoph[0]"}),
        l_targets(pll + "/xiopll_custom", {"coreclkin"}),
    });
    // Counters 4 to 8 add five clocks to the common 16, which gives the 21 of a tile PLL.
    std::multiset<std::string> pll_tile = pll_common;
    for (int counter = 4; counter <= 8; ++counter)
        pll_tile.insert(pll + "/xiopll_custom/xccnt_iopll" + std::to_string(counter) + ":vcoph[0]");
    EXPECT_EQ(b.under(pll), pll_tile);
    // The fabric PLL wrapper has no counters 4 to 8.
    std::multiset<std::string> fabric;
    // Swaps the tile PLL's path for the wrapper's and keeps the rest, which works because each
    // common target starts with pll.
    for (const std::string& t : pll_common)
        fabric.insert(k_core + "/tbfbrpllwrap_top_inst" + t.substr(pll.size()));
    EXPECT_EQ(b.under(k_core + "/tbfbrpllwrap_top_inst"), fabric);

    EXPECT_EQ(b.under(k_core + "/iossm_inst"), l_targets(k_core + "/iossm_inst", {"f2c_slave0_clk"}));
    EXPECT_EQ(l_join({b.under(k_bot + "/x5/u4_0"), b.under(k_bot + "/x5/u4_2")}),
              l_join({l_targets(k_bot + "/x5/u4_0/x0", {"phy_clk[0]", "phy_clk[1]"}),
                      l_targets(k_bot + "/x5/u4_2/x0", {"dllclk_in"})}));
    const std::string cpa = k_top + "/x5/u1_0/x0";
    EXPECT_EQ(b.under(k_top + "/x5/u1_0"),
              l_join({l_targets(cpa + "/xio_phase_adjust/xio_pa_feedback_div_c0", {"clk_in"}),
                      l_targets(cpa + "/xio_phase_adjust/xio_pa_feedback_div_c1", {"clk_in"}),
                      l_targets(cpa + "/xio_phase_adjust/xio_pa_feedback_div_p0", {"clk_in"}),
                      l_targets(cpa + "/xio_phase_adjust/xio_pa_feedback_div_p1", {"clk_in"}),
                      l_targets(cpa, {"phy_clk_phs[0]"}),
                      l_targets(cpa + "/xio_phase_align_pnr", {"periphery_clk_in[0]", "periphery_clk_in[1]",
                                                               "core_clk_in[0]", "core_clk_in[1]", "dprio_clk"})}));
    EXPECT_EQ(b.under(l_lane(true, 4) + "/ioserdesdpa_5"),
              l_targets(l_lane(true, 4) + "/ioserdesdpa_5", {"loaden_in[0]", "loaden_in[1]", "fclk_in[0]", "fclk_in[1]",
                                                             "crnt_clk", "next_clk", "n_crnt_clk", "n_next_clk", "pclk",
                                                             "pclkdpa"}));
    const std::string cell = k_intf + "/intf_lab4_0/xufi_18bits_0/xufi_2bits_0";
    EXPECT_EQ(l_join({b.under(cell + "/xufi_write_0"), b.under(cell + "/xufi_read_0")}),
              l_join({l_targets(cell + "/xufi_write_0", {"clk0", "clk1"}),
                      l_targets(cell + "/xufi_read_0", {"clk0", "clk1"})}));

    // A lane: every clock of its table.
    const std::string lane = l_lane(false, 3);
    // These 16 ports are expected on both halves of the strobe logic, xdqs_x1_a and xdqs_x1_b, so
    // they contribute 32 of the lane's 164 entries.
    const std::vector<std::string> strobe = {
        "dqs_diff_in_0[1]", "dqs_diff_in_1[1]", "dqs_diff_in_2[1]", "dqs_diff_in_3[1]", "dqs_loop_back_0[1]",
        "dqs_loop_back_1[1]", "dqs_sstl_n_0[1]", "dqs_sstl_n_1[1]", "dqs_sstl_n_2[1]", "dqs_sstl_n_3[1]",
        "dqs_sstl_p_0[1]", "dqs_sstl_p_1[1]", "dqs_sstl_p_2[1]", "dqs_sstl_p_3[1]", "interpolator_clk[0]",
        "interpolator_clk[1]"};
    // The blocks that occur once, or as the a/b pair, come to 62 entries: 1 + 32 + 7 + 1 + 1 + 18
    // + 2. The two loops that follow add the repeated register groups.
    std::multiset<std::string> expected = l_join({
        l_targets(lane + "/xio_dqs_lgc_top/xio_dll_pnr", {"clk_pll"}),
        l_targets(lane + "/custom_wrapper/xdqs_x2/xdqs_x1_a/xpstamble_reg", strobe),
        l_targets(lane + "/custom_wrapper/xdqs_x2/xdqs_x1_b/xpstamble_reg", strobe),
        l_targets(lane, {"phy_clk_dqs[0]", "phy_clk_dqs[1]", "phy_clk_local_late[0]", "phy_clk_local_early[0]",
                         "phy_clk_local_late[1]", "phy_clk_local_early[1]", "avl_clk_in"}),
        l_targets(lane + "/data_buffer/iodbccmn_dbc_inst", {"core_clk"}),
        l_targets(lane + "/xio_dqs_lgc_top", {"interp_clk_out_a[0]"}),
        l_targets(lane + "/xio_dqs_lgc_top/dqs_lgc_pnr",
                  {"int_clk_b", "int_clk_a", "avl_clk_in", "clk_16phs_2_buf", "clk_8phs_1_buf", "clk_ph_1_buf",
                   "clk_ph_3_buf", "csr_clk", "interpolator_clk_a", "interpolator_clk_b", "test_clk", "xprio_clk",
                   "phy_clk[1]", "phy_clk[0]", "phy_clk_local_early[1]", "phy_clk_local_early[0]",
                   "phy_clk_local_late[1]", "phy_clk_local_late[0]"}),
        l_targets(lane + "/custom_wrapper/xdqs_x2", {"in_ph_b[4]", "in_ph_a[4]"}),
    });
    // Five clocks for each of the six register groups, 30 in all: one on the group itself and four
    // on its write path.
    for (int i = 0; i < 6; ++i) {
        const std::string group = lane + "/ioereg_top_" + std::to_string(i) + "_";
        expected.insert(group + ":interp_clk_out[0]");
        for (const char* p : {"interpolator_clk_n[1]", "interpolator_clk_p[1]", "interpolator_clk_n[0]",
                              "interpolator_clk_p[0]"})
            expected.insert(group + "/ioereg_pnr_x2/write_path:" + p);
    }
    // Twelve single registers with six clocks each make 72, and 62 + 30 + 72 = 164.
    for (int n = 0; n < 6; ++n)
        for (int m = 0; m < 2; ++m) {
            const std::string single =
                lane + "/custom_wrapper/xioereg_x2_" + std::to_string(n) + "/xioereg_x1_" + std::to_string(m);
            for (const char* p : {"dqs_out_a[0]", "dqs_out_a[1]", "dqs_out_b[0]", "dqs_out_b[1]"})
                expected.insert(single + ":" + p);
            expected.insert(single + "/xioereg_struct:interpolator_clk[0]");
            expected.insert(single + "/xioereg_struct:interpolator_clk[1]");
        }
    // Checks the expectation itself before it is compared, so a slip in the lists above is not
    // mistaken for a fault of the pass.
    ASSERT_EQ(expected.size(), 164u);
    // The SERDES sites below the lane were checked on their own above and are not in the lane's
    // list, so they are taken out here.
    std::multiset<std::string> got = b.under(lane);
    for (auto it = got.begin(); it != got.end();)
        it = it->find("/ioserdesdpa_") != std::string::npos ? got.erase(it) : std::next(it);
    EXPECT_EQ(got, expected);
}

TEST_F(TbIo96RegisterPasses, TheRepresentativeIsTheLowestAtomThatIsNoPad)
{
    // The pad is created first and so has the lowest id of the three, yet it must not carry the
    // entries. The termination atom comes next and is chosen although it has no place: the choice
    // depends on kind and id, not on placement.
    PASS_BENCH b;
    b.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 1, 0, 0, "PAD"));
    CDB_ATOM_NODE* first = b.atom(CDB_ATOM_TERMINATION_ENUM, "");
    CDB_ATOM_NODE* lane = b.atom(CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 2));
    ASSERT_LT(first->get_id(), lane->get_id());
    b.global();
    b.ddio();
    // A set over both passes' entries, so a single element proves that the two passes agree on the
    // carrier.
    std::set<unsigned> carriers;
    for (const auto& [target, atom] : b.unregistered())
        carriers.insert(atom);
    EXPECT_EQ(carriers, std::set<unsigned>{first->get_id()});
    // Both passes wrote; the lane's site is used.
    EXPECT_EQ(b.kinds(), l_with(k_all_unused, {{"lane", 7 * 164}, {"gpio", 768}}));
}

TEST_F(TbIo96RegisterPasses, AtomsMarkTheSitesOfTheirKindOnly)
{
    // One atom of a case, with the place it is put at; an empty place leaves it unplaced.
    struct PLACED {
        CDB_ATOM_TYPE type;
        std::string place;
    };
    struct CASE {
        const char* name;
        std::vector<PLACED> atoms;
        std::map<std::string, int> changes;   // against a bank none of whose sites is used
    };
    // A path inside the core that is no site at all, unlike the other misplaced atoms, which stand
    // on a site of another kind.
    const std::string odd = "X0/TBIO96_CORE_INST/SOMEWHERE_ELSE";
    // The expected numbers are the entries that remain. A PLL in the bottom tile leaves 21 of the
    // other tile and 16 of the wrapper; one SERDES takes 10 of 480. A tile controller also uses up
    // the CPA of its tile, so one in the bottom tile and a CPA in the top tile leave no CPA
    // entries. The reverse does not hold: a CPA alone leaves all six tile controller entries.
    const CASE cases[] = {
        {"a lane", {{CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 1)}}, {{"lane", 7 * 164}}},
        {"every lane",
         {{CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 1)}, {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 2)},
          {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 3)}, {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(false, 4)},
          {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 1)}, {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 2)},
          {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 3)}, {CDB_ATOM_IO_12_LANE_ENUM, BLC::lane(true, 4)}},
         {{"lane", 0}}},
        {"a PLL in the bottom tile", {{CDB_ATOM_TAMBERLIN_IOPLL_ENUM, BLC::iopll(false)}}, {{"pll", 21 + 16}}},
        {"a PLL in the fabric wrapper", {{CDB_ATOM_TAMBERLIN_IOPLL_ENUM, BLC::fabric_pll()}}, {{"pll", 42}}},
        {"the IOSSM", {{CDB_ATOM_IOSSM_ENUM, BLC::iossm()}}, {{"iossm", 0}}},
        {"a tile controller without a CPA: its tile's CPA counts as used",
         {{CDB_ATOM_TILE_CTRL_ENUM, BLC::tile_ctrl(false)}}, {{"tile_ctrl", 3}, {"cpa", 10}}},
        {"a CPA without a tile controller", {{CDB_ATOM_CPA_ENUM, BLC::cpa(true)}}, {{"cpa", 10}}},
        {"a tile controller in one tile, a CPA in the other",
         {{CDB_ATOM_TILE_CTRL_ENUM, BLC::tile_ctrl(false)}, {CDB_ATOM_CPA_ENUM, BLC::cpa(true)}},
         {{"tile_ctrl", 3}, {"cpa", 0}}},
        {"a SERDES", {{CDB_ATOM_IO_SERDES_DPA_ENUM, BLC::serdes(true, 3, 4)}}, {{"serdes", 470}}},
        // Unexpected places mark nothing that is listed.
        {"a lane at the IOSSM's place", {{CDB_ATOM_IO_12_LANE_ENUM, BLC::iossm()}}, {}},
        {"the IOSSM at a lane's place", {{CDB_ATOM_IOSSM_ENUM, BLC::lane(false, 1)}}, {}},
        {"a PLL at a tile controller's place", {{CDB_ATOM_TAMBERLIN_IOPLL_ENUM, BLC::tile_ctrl(true)}}, {}},
        {"a tile controller at a CPA's place", {{CDB_ATOM_TILE_CTRL_ENUM, BLC::cpa(false)}}, {}},
        {"a CPA at a tile controller's place", {{CDB_ATOM_CPA_ENUM, BLC::tile_ctrl(false)}}, {}},
        {"a SERDES at a lane's place", {{CDB_ATOM_IO_SERDES_DPA_ENUM, BLC::lane(true, 3)}}, {}},
        {"a lane elsewhere", {{CDB_ATOM_IO_12_LANE_ENUM, odd}}, {}},
        {"a lane without a place", {{CDB_ATOM_IO_12_LANE_ENUM, ""}}, {}},
        {"a lane at a SERDES's place", {{CDB_ATOM_IO_12_LANE_ENUM, BLC::serdes(false, 1, 0)}}, {}},
    };
    PASS_BENCH b;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        U2B2_CONFIG* config = b.fresh();
        // Gives each case an unplaced pad ahead of its own atoms. It marks no site and cannot
        // carry entries, so the case's first atom does.
        b.atom_in(config, CDB_ATOM_IO_PAD_ENUM, "");
        for (const PLACED& p : c.atoms)
            b.atom_in(config, p.type, p.place);
        b.global(config);
        EXPECT_EQ(b.kinds(), l_with(k_all_unused, c.changes));
        EXPECT_TRUE(b.registers().empty());
    }
}

TEST_F(TbIo96RegisterPasses, AUfiAtomPlacesTheFifoPointerRegistersAndUsesItsOwnCell)
{
    struct CASE {
        const char* name;
        std::string place;
        int ufi_entries;
    };
    // The place decides only which cell counts as used: a placed UFI takes the write and the read
    // cell of its side, two clocks each, so 2160 * 4 becomes 2159 * 4. The register entries are
    // the same in all three cases, because they follow from the atom's presence.
    const CASE cases[] = {
        {"in its cell", BLC::ufi(3, 5, 2, 1), 2159 * 4},
        {"without a place", "", 2160 * 4},
        {"at a lane's place", BLC::lane(false, 1), 2160 * 4},
    };
    PASS_BENCH b;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        U2B2_CONFIG* config = b.fresh();
        CDB_ATOM_NODE* pad = b.atom_in(config, CDB_ATOM_IO_PAD_ENUM, "");
        CDB_ATOM_NODE* ufi = b.atom_in(config, CDB_ATOM_UFI_ENUM, c.place);
        b.global(config);
        const std::string id = "atom#" + std::to_string(ufi->get_id());
        // A UFI atom yields 22 register entries: two for each of the ten interface blocks, on
        // core_clk[0] and core_clk[1], and one for each of the two common pointer blocks.
        std::multiset<std::string> registers;
        for (int i = 0; i < 10; ++i) {
            const std::string n = std::to_string(i);
            const std::string block = k_intf + "/intf_lab4_" + n;
            registers.insert(id + " REGISTER::fifo_ptr_reg" + n + "_0[0] register type=0 -> " + block + ":core_clk[0]");
            registers.insert(id + " REGISTER::fifo_ptr_reg" + n + "_1[0] register type=0 -> " + block + ":core_clk[1]");
        }
        registers.insert(id + " REGISTER::fifo_ptr_p0_reg[0] register type=0 -> " + k_intf + "/fifo_ptr_p0:core_clk");
        registers.insert(id + " REGISTER::fifo_ptr_p1_reg[0] register type=0 -> " + k_intf + "/fifo_ptr_p1:core_clk");
        EXPECT_EQ(b.registers(), registers);
        // One entry is written out in full, so that a wrong k_intf, which the strings built above
        // share, would not pass unnoticed.
        EXPECT_TRUE(b.registers().count(
            id + " REGISTER::fifo_ptr_reg3_0[0] register type=0 -> pio_0_0/x0/tbio96core_intf_fs_inst/intf_lab4_3:core_clk[0]"));
        EXPECT_EQ(b.kinds(), l_with(k_all_unused, {{"ufi", c.ufi_entries}}));
        for (const auto& [target, atom] : b.unregistered())
            ASSERT_EQ(atom, ufi->get_id()) << target;
        (void)pad;
        // The block path that belongs to the place (3, 5, 2, 1) of the first case. Its last index
        // picks the side, so the cells ending in _1 lose their clocks and the neighbours ending in
        // _0 keep theirs.
        const std::string group = k_intf + "/intf_lab4_3/xufi_18bits_5/xufi_2bits_2";
        const size_t own = c.ufi_entries == 2159 * 4 ? 0 : 2;
        EXPECT_EQ(b.count_under(group + "/xufi_write_1"), own);
        EXPECT_EQ(b.count_under(group + "/xufi_read_1"), own);
        EXPECT_EQ(b.count_under(group + "/xufi_write_0"), 2u);
        EXPECT_EQ(b.count_under(group + "/xufi_read_0"), 2u);
    }
}

// Both passes need an atom that is no pad to carry their entries, and both must refuse before
// writing anything, which the check for an empty database confirms.
TEST_F(TbIo96RegisterPasses, AConfigurationOfPadsOnlyIsAnInternalErrorOfBothPasses)
{
    for (const char* pass : {"l_do_global_register_mapping", "do_ddio_unused_register_mapping"}) {
        SCOPED_TRACE(pass);
        PASS_BENCH b;
        b.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(false, 1, 0, 0, "PAD"));
        b.atom(CDB_ATOM_IO_PAD_ENUM, BLC::gpio_register(true, 2, 3, 1, "PAD"));
        EXPECT_EQ(l_internal_error_text([&] { b.run(pass, b.config()); }), "Failed to find atom of type other than IO_PAD");
        EXPECT_TRUE(b.ports.empty());
        // A configuration without atoms has none either.
        const ZSYM type = ZSYM::use(1, "tbio96fs_wr");
        // Has the block tree and the netlist but no atoms, so it fails in the search for a carrier
        // and not in an earlier check.
        U2B2_CONFIG empty(TB_TRANSLATOR_BENCH::TRANSLATOR::BCM_SYMBOL(type), type, &b.device.config_model());
        empty.create_hier_config(b.device.config_model().get_tree().get_branch(b.device.instance(k_bank).node));
        empty.set_netlist(&b.netlist);
        EXPECT_EQ(l_internal_error_text([&] { b.run(pass, &empty); }), "Failed to find atom of type other than IO_PAD");
        // Without the netlist view.
        U2B2_CONFIG bare(TB_TRANSLATOR_BENCH::TRANSLATOR::BCM_SYMBOL(type), type, &b.device.config_model());
        bare.add_atom(0);
        EXPECT_EQ(l_internal_error_text([&] { b.run(pass, &bare); }), "netlist_abstraction != nullptr");
        sim::configuration_reset();
    }
}

TEST_F(TbIo96RegisterPasses, TheTimingPassRunsBothPassesOnBanksWithAtomsOnly)
{
    struct CASE {
        const char* instance;
        bool with_atom;
        size_t entries;
    };
    // With an atom both passes run, and 10517 + 768 = 11285 entries result. The empty bank must be
    // skipped before the passes are called, as they raise an internal error when they find no
    // atom. The third instance has an atom but still gets no entries.
    const CASE cases[] = {
        {"pio_0_0", true, 10517 + 768},
        {"pio_0_0", false, 0},
        {"ciopio_0", true, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + (c.with_atom ? " with an atom" : " empty"));
        PASS_BENCH b;
        U2B2_TB_IO96_CONFIG_CREATOR_MODULE creator(U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL("tbio96fs_wr"));
        if (c.with_atom)
            b.atom(CDB_ATOM_TERMINATION_ENUM, "", c.instance);   // no map of its own
        // Goes through the module's entry point instead of run(), so this test covers the decision
        // whether the passes run at all. The database is read only afterwards, when no cached
        // targets exist yet.
        creator.port_map_timing(&b.ports, b.config(c.instance), &b.chip);
        EXPECT_EQ(b.unregistered().size(), c.entries);
        // As many lines as unregister entries means that nothing else was written to the database.
        EXPECT_EQ(b.lines().size(), c.entries);
        sim::configuration_reset();
    }
}

TEST_F(TbIo96RegisterPasses, AMissingSubConfigurationIsAnInternalErrorNamingIt)
{
    // The drop function receives paths without the bank's name, while the error shows them with
    // it. The name is more than a label: the loop below reads it to decide whether the case gets a
    // UFI atom.
    struct CASE {
        const char* name;
        std::function<bool(const std::string&)> drop;
        const char* pass;
        std::string error;   // a regular expression
    };
    // Where the block is removed from several sites, the pattern accepts any of them, so the test
    // does not depend on which tile or lane the pass visits first. Inside a lane the order is
    // fixed: both preamble registers are gone, and the one below xdqs_x1_a must be reported. A
    // missing UFI group and a missing PLL block are caught by checks with texts of their own.
    const CASE cases[] = {
        {"the lanes' preamble registers", [](const std::string& p) { return l_ends_with(p, "/xpstamble_reg"); },
         "l_do_global_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_(bot|top)/x[1-4]/u1_0/x0/custom_wrapper/"
         "xdqs_x2/xdqs_x1_a/xpstamble_reg"},
        {"the lanes' core clock block", [](const std::string& p) { return l_ends_with(p, "/iodbccmn_dbc_inst"); },
         "l_do_global_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_(bot|top)/x[1-4]/u1_0/x0/data_buffer/"
         "iodbccmn_dbc_inst"},
        {"a lane", [](const std::string& p) { return p == "x0/tbio96_core_inst/tbio48tile_top/x2/u1_0/x0"; },
         "l_do_global_register_mapping", "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_top/x2/u1_0/x0"},
        {"the tile controllers' clock network", [](const std::string& p) { return l_ends_with(p, "/x5/u4_2/x0"); },
         "l_do_global_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_(bot|top)/x5/u4_2/x0"},
        {"the CPAs' phase aligner", [](const std::string& p) { return l_ends_with(p, "/xio_phase_align_pnr"); },
         "l_do_global_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_(bot|top)/x5/u1_0/x0/xio_phase_align_pnr"},
        {"a SERDES", [](const std::string& p) { return l_ends_with(p, "tbio48tile_bot/x4/u1_0/x0/ioserdesdpa_5"); },
         "l_do_global_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_bot/x4/u1_0/x0/ioserdesdpa_5"},
        {"a FIFO pointer block (with a UFI)", [](const std::string& p) { return l_ends_with(p, "/fifo_ptr_p1"); },
         "l_do_global_register_mapping", "missing sub-configuration pio_0_0/x0/tbio96core_intf_fs_inst/fifo_ptr_p1"},
        {"a UFI 2-bit group", [](const std::string& p) { return l_ends_with(p, "intf_lab4_9/xufi_18bits_11/xufi_2bits_8"); },
         "l_do_global_register_mapping", "my_ufi_config"},
        {"a UFI read cell", [](const std::string& p) { return l_ends_with(p, "intf_lab4_2/xufi_18bits_0/xufi_2bits_0/xufi_read_1"); },
         "l_do_global_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96core_intf_fs_inst/intf_lab4_2/xufi_18bits_0/xufi_2bits_0/xufi_read_1"},
        {"a PLL's feedback block", [](const std::string& p) { return l_ends_with(p, "tbfbrpllwrap_top_inst/xiopll_custom/xiopll_core/xfb"); },
         "l_do_global_register_mapping", "sub_bcm_id != DBCM_TREE::INVALID"},
        {"the input DDIO registers", [](const std::string& p) { return l_ends_with(p, "/xio_gpio_ddio_in"); },
         "do_ddio_unused_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_(bot|top)/x[1-4]/u1_0/x0/ioereg_top_[0-5]_/"
         "gpio_wrapper_[01]/gpio_reg/xio_gpio_ireg/xio_gpio_ddio_in"},
        {"a GPIO register block", [](const std::string& p) { return l_ends_with(p, "tbio48tile_top/x4/u1_0/x0/ioereg_top_5_/gpio_wrapper_1/gpio_reg"); },
         "do_ddio_unused_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_top/x4/u1_0/x0/ioereg_top_5_/gpio_wrapper_1/"
         "gpio_reg"},
        {"the output-enable registers", [](const std::string& p) { return l_ends_with(p, "/xio_gpio_ereg"); },
         "do_ddio_unused_register_mapping",
         "missing sub-configuration pio_0_0/x0/tbio96_core_inst/tbio48tile_(bot|top)/x[1-4]/u1_0/x0/ioereg_top_[0-5]_/"
         "gpio_wrapper_[01]/gpio_reg/xio_gpio_ereg"},
    };
    PASS_BENCH b;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TRIMMED_BANK t = l_trimmed(b, c.drop);
        // The FIFO pointer blocks matter only when a UFI atom is present, so that case needs one.
        // It is chosen by the words "with a UFI" in the case's name; renaming the case would take
        // the atom away and no error would be raised for the missing block.
        if (std::string(c.name).find("with a UFI") != std::string::npos)
            t.config->add_atom(b.design.add_atom(CDB_ATOM_UFI_ENUM, "trimmed_ufi")->get_id());
        const std::string error = l_internal_error_text([&] { b.run(c.pass, t.config.get(), t.device.get()); });
        // The whole message has to match, not a part of it, so a pattern for a block does not
        // accept an error about something below that block.
        EXPECT_TRUE(std::regex_match(error, std::regex(c.error))) << error;
    }
}

// ---- the unused-DDIO pass

// Lane 1, register group 0, wrapper 0 of the bottom tile.
const std::string k_gpio = l_lane(false, 1) + "/ioereg_top_0_/gpio_wrapper_0/gpio_reg";

// Gives the placement name for a leaf of the same site whose block path is k_gpio: bottom tile,
// lane 1, group 0, wrapper 0. The two have to change together, or the atoms would be placed at one
// site and the entries counted at another.
std::string l_gpio_site(const std::string& leaf) { return BLC::gpio_register(false, 1, 0, 0, leaf); }

TEST_F(TbIo96RegisterPasses, WithoutPadsEveryRegisterSiteOfEveryWrapperIsUnused)
{
    PASS_BENCH b;
    // A register at its site, but reached from no pad.
    CDB_ATOM_NODE* r = b.atom(CDB_ATOM_DDIO_IN_ENUM, l_gpio_site("IPATH/DDIO_IN_FR"));
    b.ddio();
    // Two tiles, four lanes, six groups and two wrappers make 96 register sites of eight clocks
    // each, so 768. The register stands on one of them and still frees nothing, because no
    // connection leads to it from a pad.
    EXPECT_EQ(b.kinds(), (std::map<std::string, int>{{"gpio", 768}}));
    for (const auto& [target, atom] : b.unregistered())
        ASSERT_EQ(atom, r->get_id()) << target;
    const std::string& g = k_gpio;
    EXPECT_EQ(b.under(g), l_join({l_targets(g + "/xio_gpio_ireg/xio_gpio_ddio_in", {"capt_pej_clk"}),
                                  l_targets(g + "/xio_gpio_ireg/xio_gpio_hrate_in0", {"hrate_clk"}),
                                  l_targets(g + "/xio_gpio_ireg/xio_gpio_hrate_in1", {"hrate_clk"}),
                                  l_targets(g + "/xio_gpio_oreg/xio_gpio_ddio_out", {"clk"}),
                                  l_targets(g + "/xio_gpio_oreg/xio_gpio_halfrate_oreg_ereg_0", {"hrate_clk"}),
                                  l_targets(g + "/xio_gpio_oreg/xio_gpio_halfrate_oreg_ereg_1", {"hrate_clk"}),
                                  l_targets(g + "/xio_gpio_ereg", {"fr_out_clk", "hr_out_clk"})}));
    for (bool top : {false, true})
        for (int lane = 1; lane <= 4; ++lane)
            for (int j = 0; j < 6; ++j)
                for (int k = 0; k < 2; ++k)
                    EXPECT_EQ(b.count_under(l_lane(top, lane) + "/ioereg_top_" + std::to_string(j) + "_/gpio_wrapper_" +
                                            std::to_string(k) + "/gpio_reg"),
                              8u);
    EXPECT_TRUE(b.registers().empty());
}

TEST_F(TbIo96RegisterPasses, RegistersReachedFromAPadMarkTheirSites)
{
    enum PATH { INPUT, OUTPUT, OUTPUT_ENABLE, NONE };
    // One register at the site, how it is connected to the pad, and which register blocks must
    // lose their entries; an empty list means that the register must not count.
    struct CASE {
        const char* name;
        PATH path;
        CDB_ATOM_TYPE type;
        std::string leaf;
        std::vector<std::string> used;   // the register blocks below G that lose their entries
    };
    const std::vector<std::string> input = {"xio_gpio_ireg"};
    const std::vector<std::string> output = {"xio_gpio_oreg"};
    const std::vector<std::string> oe = {"xio_gpio_ereg"};
    // A register counts when its kind fits the path and it stands at the leaf expected for that
    // path. It then uses up the whole block: a full-rate input register also removes the two
    // half-rate clocks of xio_gpio_ireg. The cases with an empty list break one condition at a
    // time, by the leaf, the kind or the connection.
    const CASE cases[] = {
        {"input DDIO", INPUT, CDB_ATOM_DDIO_IN_ENUM, "IPATH/DDIO_IN_FR", input},
        {"input flip-flop", INPUT, CDB_ATOM_IO_INPUT_FF_ENUM, "IPATH/DDIO_IN_FR", input},
        {"input DDIO at another leaf", INPUT, CDB_ATOM_DDIO_IN_ENUM, "IPATH/DDIO_IN_HR0", {}},
        {"output DDIO", OUTPUT, CDB_ATOM_DDIO_OUT_ENUM, "OPATH/DDIO_OUT_FR", output},
        {"output flip-flop", OUTPUT, CDB_ATOM_IO_OUTPUT_FF_ENUM, "OPATH/DDIO_OUT_FR", output},
        {"output-enable flip-flop", OUTPUT_ENABLE, CDB_ATOM_IO_OE_FF_ENUM, "OEPATH/FF", oe},
        {"output-enable path, a flip-flop that is not modal", OUTPUT_ENABLE, CDB_ATOM_FF_ENUM, "OEPATH/FF", {}},
        {"output-enable path, a modal flip-flop of the output kind", OUTPUT_ENABLE, CDB_ATOM_IO_OUTPUT_FF_ENUM,
         "OEPATH/FF", {}},
        {"an input buffer that feeds the core only", NONE, CDB_ATOM_DDIO_IN_ENUM, "IPATH/DDIO_IN_FR", {}},
    };
    PASS_BENCH b;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        U2B2_CONFIG* config = b.fresh();
        CDB_ATOM_NODE* pad = b.atom_in(config, CDB_ATOM_IO_PAD_ENUM, l_gpio_site("PAD"));
        // Created before the buffer on purpose: after the pad it has the lowest id, so it is the
        // atom that must carry the entries in the last check of the loop.
        CDB_ATOM_NODE* r = b.atom_in(config, c.type, l_gpio_site(c.leaf));
        const std::string buffer = BLC::io_buffer(false, 1, 0, 0);
        if (c.path == INPUT || c.path == NONE) {
            CDB_ATOM_NODE* ibuf = b.atom_in(config, CDB_ATOM_IO_IBUF_ENUM, buffer);
            b.design.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            // For NONE the buffer drives a logic cell that is not added to the configuration,
            // while the register stays at its site unconnected. Being placed there must not be
            // enough to mark it.
            CDB_ATOM_NODE* sink = c.path == NONE ? b.design.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core") : r;
            b.design.connect(ibuf, DB_OPORT_BUF_OUT, 0, sink, c.path == NONE ? DB_INPUT_PORT_TYPE(12) : DB_IPORT_REG_DATA_IN, 0);
        } else {
            CDB_ATOM_NODE* obuf = b.atom_in(config, CDB_ATOM_IO_OBUF_ENUM, buffer);
            b.design.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
            // A DDIO output has its own output port; the flip-flops drive from the ordinary
            // register output. The buffer's input then decides the path: 9 for OUTPUT, 22 for
            // OUTPUT_ENABLE.
            const DB_OUTPUT_PORT_TYPE q = c.type == CDB_ATOM_DDIO_OUT_ENUM ? DB_OPORT_DDIO_DATA_OUT : DB_OPORT_REG_OUT;
            b.design.connect(r, q, 0, obuf, DB_INPUT_PORT_TYPE(c.path == OUTPUT ? 9 : 22), 0);
        }
        b.ddio(config);
        // The input and output blocks hold three clocks each and the output-enable block two, 3 +
        // 3 + 2 = 8 per site. A used input block thus leaves 5 entries at this site and 765 in the
        // bank.
        const size_t lost = c.used.empty() ? 0 : c.used[0] == "xio_gpio_ereg" ? 2 : 3;
        EXPECT_EQ(b.unregistered().size(), 768u - lost);
        EXPECT_EQ(b.count_under(k_gpio), 8u - lost);
        for (const std::string& block : c.used)
            EXPECT_EQ(b.count_under(k_gpio + "/" + block), 0u) << block;
        // The lowest atom that is no pad carries the entries.
        for (const auto& [target, atom] : b.unregistered())
            ASSERT_EQ(atom, r->get_id()) << target;
    }
}

} // namespace
