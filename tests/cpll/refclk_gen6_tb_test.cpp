// The wiring of reference-clock networks on a TB row (family 29): refclk0 links to the partner site
// and across neighbouring banks by zipper side, the guard against inputs already driven, the
// chain-port variant and the completion of networks at the corners of IO96 banks.
//
// The generated row of 8 (four IO96 banks at x 10, 30, 50, 70, each of two sites) lies across the
// zipper at x 50. Its sites by location index, as the device model orders them (pair = index / 2,
// parity set for odd indices left of the zipper and even ones at or right of it):
//   index   0    1    2    3    4    5    6    7
//   x       20   10   40   30   50   60   70   80
//   side    L    L    L    L    R    R    R    R      (sa, sb: 0 left, 1 at or right)
//   parity  -    P    -    P    P    -    P    -
#include "refclk_test_support.h"

#include "sim/journal.h"
#include "sim/parameters.h"
#include "sim/settings.h"

#include "refclk_gen6_param_util.h"

#include <cdb/cdb_atom_netlist_edit.h>
#include <fpp/fpp_region.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_translator.h>
#include <fpp/fpp_design_sys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int k_row = 10;   // the row's key: its y
const char* const k_source = "periph/cpll/refclk_gen6";

// The refclk0 inputs and outputs by number, as the wiring's table gives them.
constexpr unsigned k_refclk0_inputs[] = {14332, 14333, 14334, 14335};

class TbWiring : public testing::Test {
protected:
    explicit TbWiring(const sim::gen8_params& params = sim::gen8_params{.rows = {8}}) : bench(params)
    {
        bench.create_device();
        // Atoms are found by id in the flow's netlist.
        PFLOW_ENV::get()->set_atom_netlist(bench.netlist.top());
        sim::journal().reset();
    }
    ~TbWiring() override { PFLOW_ENV::get()->set_atom_netlist(nullptr); }

    const REFCLK_LOC_INFO& info() const { return bench.refclk->refclk_loc_info(); }
    FPP_LOCATION* site(int index) const { return info().get_refclk_locs(k_row).at(size_t(index)); }

    // A reference-clock atom pinned to the site of the index, as the post-placement copies are.
    CDB_ATOM_NODE* atom_on(int index, const std::string& name)
    {
        // The netlist's names are unique; the label is what the links' text shows.
        CDB_ATOM_NODE* atom =
            bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, name + "_" + std::to_string(m_names.size()));
        bench.constraints.add(atom, site(index));
        m_names[atom->get_id()] = name;
        return atom;
    }
    CDB_ATOM_NODE* ibuf(const std::string& name)
    {
        return bench.netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_" + std::to_string(m_names.size() + m_bufs++));
    }
    std::string name_of(const CDB_ATOM_NODE* atom) const
    {
        const auto it = m_names.find(atom->get_id());
        return it != m_names.end() ? it->second : atom->get_string_hpath();
    }

    // Every driven input among the ports, "<sink>.<in> <- <source>.<out>" (index 0 unless the port
    // carries lines: then "[k]" follows).
    std::set<std::string> links(const std::vector<CDB_ATOM_NODE*>& atoms, const std::vector<unsigned>& ports,
                                int lines = 1) const
    {
        std::set<std::string> out;
        for (const CDB_ATOM_NODE* atom : atoms)
            for (const unsigned port : ports)
                for (int k = 0; k < lines; ++k) {
                    const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), uint16_t(k));
                    const CDB_ATOM_OTERM* src = in != nullptr ? in->get_source(CDB_TRAVERSE_NETLIST) : nullptr;
                    if (src == nullptr)
                        continue;
                    const std::string idx = lines > 1 ? "[" + std::to_string(k) + "]" : "";
                    out.insert(name_of(atom) + "." + std::to_string(port) + idx + " <- " + name_of(src->get_atom()) +
                               "." + std::to_string(unsigned(src->get_port_type())) +
                               (lines > 1 ? "[" + std::to_string(src->get_port_index()) + "]" : ""));
                }
        return out;
    }
    std::set<std::string> refclk0_links(const std::vector<CDB_ATOM_NODE*>& atoms) const
    {
        return links(atoms, {std::begin(k_refclk0_inputs), std::end(k_refclk0_inputs)});
    }

    std::unique_ptr<REFCLK_NETWORK> setup(const std::vector<CDB_ATOM_NODE*>& atoms, REFCLK_TYPE type = REFCLK_TYPE_EMIF_BALANCED)
    {
        std::vector<FPP_LOCATION*> sites;
        for (const CDB_ATOM_NODE* a : atoms)
            sites.push_back(bench.refclk->get_location_of_post_process_refclk_atom(int(a->get_id())));
        return std::unique_ptr<REFCLK_NETWORK>(bench.refclk->setup_refclk_network_tb(atoms, nullptr, sites, type, false));
    }

    refclk_bench bench;
    // Labels of the atoms in the links' text.
    std::map<unsigned, std::string> m_names;
    size_t m_bufs = 0;
};

// The row the comments above describe: what every expectation below is worked out from.
TEST_F(TbWiring, TheRowOfEightAcrossTheZipper)
{
    const int x[] = {20, 10, 40, 30, 50, 60, 70, 80};
    const bool right[] = {false, false, false, false, true, true, true, true};
    const bool parity[] = {false, true, false, true, true, false, true, false};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(site(i)->x(), x[i]);
        EXPECT_EQ(info().get_refclk_loc_pair_index(site(i)), i / 2);
        EXPECT_EQ(info().get_refclk_loc_zipper_side(site(i)), right[i]);
        EXPECT_EQ(info().get_refclk_loc_parity(site(i)), parity[i]);
    }
}

// One table over the set-up of a network: the sites its atoms stand on, in tile order, and the
// refclk0 links made, worked out from the wiring rules: the atom on a parity-set site drives its
// partner's 14335 from 14943 and takes its partner's 14946 on 14332; neighbouring banks of one
// parity are linked by the zipper sides (sa of the lower, sb of the upper):
//   (0,0) a.14945 -> b.14333, b.14944 -> a.14334     (0,1) a.14945 -> b.14334, b.14945 -> a.14334
//   (1,1) a.14944 -> b.14334, b.14945 -> a.14333
TEST_F(TbWiring, SetUpLinksEachAtomToItsPartnerAndTheNextBankOfItsParity)
{
    struct CASE {
        const char* what;
        std::vector<int> sites;
        std::set<std::string> links;
    };
    const CASE cases[] = {
        {"a two-site pair: partner links only", {0, 1}, {"s0.14335 <- s1.14943", "s1.14332 <- s0.14946"}},
        {"banks 0 and 1 left of the zipper (0,0)", {0, 2}, {"s2.14333 <- s0.14945", "s0.14334 <- s2.14944"}},
        {"banks 1 and 2 across the zipper (0,1)", {2, 5}, {"s5.14334 <- s2.14945", "s2.14334 <- s5.14945"}},
        {"banks 2 and 3 right of the zipper (1,1)", {5, 7}, {"s7.14334 <- s5.14944", "s5.14333 <- s7.14945"}},
        {"parity-set sites across the zipper (0,1)", {3, 4}, {"s4.14334 <- s3.14945", "s3.14334 <- s4.14945"}},
        {"two banks apart: no link", {0, 5}, {}},
        {"the whole row",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {// partners
          "s0.14335 <- s1.14943", "s1.14332 <- s0.14946", "s2.14335 <- s3.14943", "s3.14332 <- s2.14946",
          "s5.14335 <- s4.14943", "s4.14332 <- s5.14946", "s7.14335 <- s6.14943", "s6.14332 <- s7.14946",
          // parity clear: 0 -> 2 (0,0), 2 -> 5 (0,1), 5 -> 7 (1,1)
          "s2.14333 <- s0.14945", "s0.14334 <- s2.14944", "s5.14334 <- s2.14945", "s2.14334 <- s5.14945",
          "s7.14334 <- s5.14944", "s5.14333 <- s7.14945",
          // parity set: 1 -> 3 (0,0), 3 -> 4 (0,1), 4 -> 6 (1,1)
          "s3.14333 <- s1.14945", "s1.14334 <- s3.14944", "s4.14334 <- s3.14945", "s3.14334 <- s4.14945",
          "s6.14334 <- s4.14944", "s4.14333 <- s6.14945"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CDB_ATOM_NODE*> atoms;
        for (const int s : c.sites)
            atoms.push_back(atom_on(s, "s" + std::to_string(s)));
        const std::unique_ptr<REFCLK_NETWORK> network = setup(atoms);
        ASSERT_NE(network, nullptr);
        EXPECT_EQ(refclk0_links(atoms), c.links);
        EXPECT_TRUE(sim::journal().message_ids().empty());
        // The record: the atoms in order, the first and last site, no driver.
        std::vector<int> ids;
        for (const CDB_ATOM_NODE* a : atoms)
            ids.push_back(int(a->get_id()));
        EXPECT_EQ(network->refclk_atom_ids, ids);
        EXPECT_EQ(network->type, REFCLK_TYPE_EMIF_BALANCED);
        EXPECT_EQ(network->start_index, c.sites.front());
        EXPECT_EQ(network->end_index, c.sites.back());
        EXPECT_EQ(network->driver_index, -1);
        EXPECT_EQ(network->pin_index, -1);
    }
}

// Sides (1,0): a lower bank right of the zipper and an upper one left of it, which no generated row
// has: an index over the same sites whose zipper lies between the banks the other way round.
TEST_F(TbWiring, ALowerBankRightOfTheZipperAndAnUpperOneLeftOfIt)
{
    auto index = std::make_unique<REFCLK_LOC_INFO>();
    // Sites 0, 1 at x 60 (right of a zipper at 50), sites 2, 3 at x 40 (left): parity set on
    // site 0 (even, right) and site 3 (odd, left); sites 1 and 2 have it clear.
    const uint16_t block_x[] = {60, 60, 40, 40};
    for (int i = 0; i < 4; ++i)
        index->add_locs_and_rrnodes(site(i), bench.location(bench.gen8().bank_pll_gid(unsigned(i / 2), unsigned(i % 2))),
                                    {}, REFCLK_RRNODES{}, k_row, block_x[i], 50);
    bench.refclk->m_refclk_loc_info = std::move(index);
    ASSERT_TRUE(info().get_refclk_loc_zipper_side(site(1)));
    ASSERT_FALSE(info().get_refclk_loc_zipper_side(site(2)));
    ASSERT_EQ(info().get_refclk_loc_parity(site(1)), info().get_refclk_loc_parity(site(2)));

    CDB_ATOM_NODE* a = atom_on(1, "a");
    CDB_ATOM_NODE* b = atom_on(2, "b");
    ASSERT_NE(setup({a, b}), nullptr);
    // (1,0): a.14944 -> b.14333, b.14944 -> a.14333.
    EXPECT_EQ(refclk0_links({a, b}), (std::set<std::string>{"b.14333 <- a.14944", "a.14333 <- b.14944"}));
}

TEST_F(TbWiring, SetUpClearsTheNetworksOwnRefclk0InputsFirst)
{
    CDB_ATOM_NODE* s0 = atom_on(0, "s0");
    CDB_ATOM_NODE* s1 = atom_on(1, "s1");
    CDB_ATOM_NODE* stray = atom_on(6, "stray");
    for (const unsigned port : k_refclk0_inputs)
        bench.netlist.connect(stray, DB_OPORT_REFCLK0_SIDE_OUT0, 0, s0, DB_INPUT_PORT_TYPE(port), 0);
    ASSERT_NE(setup({s0, s1}), nullptr);
    EXPECT_EQ(refclk0_links({s0, s1}), (std::set<std::string>{"s0.14335 <- s1.14943", "s1.14332 <- s0.14946"}));
    EXPECT_TRUE(sim::journal().message_ids().empty());
}

// An atom the netlist may not change keeps every network atom as it stands: nothing is cleared,
// nothing linked, and the record is still made.
TEST_F(TbWiring, ANonModifiableAtomLeavesTheWiringAsItStands)
{
    CDB_ATOM_NODE* s0 = atom_on(0, "s0");
    CDB_ATOM_NODE* s1 = atom_on(1, "s1");
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    CDB_ATOM_NODE* old = atom_on(6, "old");
    bench.netlist.connect(old, DB_OPORT_REFCLK0_PAIR_OUT0, 0, s0, DB_IPORT_REFCLK0_PAIR_IN0, 0);
    cdb_set_modifiable(s2, false);
    const std::unique_ptr<REFCLK_NETWORK> network = setup({s0, s1, s2});
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(refclk0_links({s0, s1, s2}), (std::set<std::string>{"s0.14335 <- old.14943"}));
    EXPECT_EQ(network->refclk_atom_ids, (std::vector<int>{int(s0->get_id()), int(s1->get_id()), int(s2->get_id())}));
    EXPECT_EQ(network->start_index, 0);
    EXPECT_EQ(network->end_index, 2);
    EXPECT_TRUE(sim::journal().message_ids().empty());
}

// Two atoms of one site asking for one partner input: the second link is refused with 22069 and
// the set-up answers none.
TEST_F(TbWiring, AnInputAlreadyDrivenIsRefusedAndTheSetUpGivesNone)
{
    CDB_ATOM_NODE* s0 = atom_on(0, "s0");
    CDB_ATOM_NODE* first = atom_on(1, "first");
    CDB_ATOM_NODE* second = atom_on(1, "second");
    EXPECT_EQ(setup({s0, first, second}), nullptr);
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{22069});
    // The first link stands; the refused one was not made.
    EXPECT_EQ(refclk0_links({s0}), std::set<std::string>{"s0.14335 <- first.14943"});
}

TEST_F(TbWiring, TheGuardRefusesAnyDrivenOrTiedInputAndConnectsAFreeOne)
{
    CDB_ATOM_NODE* a = atom_on(0, "a");
    CDB_ATOM_NODE* b = atom_on(1, "b");
    CDB_ATOM_NODE* c = atom_on(2, "c");
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    EXPECT_TRUE(bench.refclk->safe_connect_ports(a, DB_OPORT_REFCLK1_OUT0, 0, b, DB_IPORT_REFCLK1_IN1, 0));
    EXPECT_EQ(links({b}, {14337}), std::set<std::string>{"b.14337 <- a.14947"});
    EXPECT_TRUE(sim::journal().message_ids().empty());

    EXPECT_FALSE(bench.refclk->safe_connect_ports(c, DB_OPORT_REFCLK1_OUT0, 0, b, DB_IPORT_REFCLK1_IN1, 0));
    EXPECT_EQ(links({b}, {14337}), std::set<std::string>{"b.14337 <- a.14947"});
    bench.netlist.tie_off(c, DB_IPORT_REFCLK2_IN0, 0, CDB_TIE_OFF_GND);
    EXPECT_FALSE(bench.refclk->safe_connect_ports(a, DB_OPORT_REFCLK2_OUT0, 0, c, DB_IPORT_REFCLK2_IN0, 0));
    EXPECT_EQ(sim::journal().message_ids(), (std::vector<unsigned>{22069, 22069}));
    // Without the load-time key no connection is said; a refused one names the input and its driver.
    std::vector<std::string> said;
    for (const sim::debug_line& d : sim::journal().debug)
        said.push_back(d.text);
    const std::string ia = std::to_string(a->get_id()), ib = std::to_string(b->get_id()), ic = std::to_string(c->get_id());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "REFCLK_INPUT: refused " + ic + ", DB_OPORT_REFCLK1_OUT0, 0 -> " + ib +
                            ", DB_IPORT_REFCLK1_IN1, 0: driven by " + a->get_string_hpath(),
                        "REFCLK_INPUT: refused " + ia + ", DB_OPORT_REFCLK2_OUT0, 0 -> " + ic +
                            ", DB_IPORT_REFCLK2_IN0, 0: driven by (none)",
                    }));
    sim::debug_disable_all();

    try {
        bench.refclk->safe_connect_ports(nullptr, DB_OPORT_REFCLK1_OUT0, 0, b, DB_IPORT_REFCLK1_IN1, 0);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "source_atom_node && target_atom_node");
        EXPECT_EQ(e.source(), k_source);
    }
}

// The same pair linked again (as the corner step does) is made anew; an input another network
// drives is not taken over.
TEST_F(TbWiring, LeftRightLinksAreMadeAgainButAnotherNetworksInputIsRefused)
{
    CDB_ATOM_NODE* s0 = atom_on(0, "s0");
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    EXPECT_TRUE(bench.refclk->connect_atoms_left_right(s0, s2));
    EXPECT_TRUE(bench.refclk->connect_atoms_left_right(s0, s2));
    EXPECT_EQ(refclk0_links({s0, s2}), (std::set<std::string>{"s2.14333 <- s0.14945", "s0.14334 <- s2.14944"}));
    EXPECT_TRUE(sim::journal().message_ids().empty());

    CDB_ATOM_NODE* other = atom_on(4, "other");
    CDB_ATOM_NODE* t2 = atom_on(2, "t2");
    bench.netlist.connect(other, DB_OPORT_REFCLK0_SIDE_OUT1, 0, t2, DB_IPORT_REFCLK0_SIDE_IN0, 0);
    EXPECT_FALSE(bench.refclk->connect_atoms_left_right(s0, t2));
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{22069});
    EXPECT_EQ(links({t2}, {14333}), std::set<std::string>{"t2.14333 <- other.14945"});
}

// An atom outside the list is linked to the previous bank's atom too, unless one pin feeds both.
TEST_F(TbWiring, AnAtomOutsideTheListIsLinkedToThePreviousBankUnlessOnePinFeedsBoth)
{
    for (const bool same_pin : {false, true}) {
        SCOPED_TRACE(same_pin);
        sim::journal().reset();
        CDB_ATOM_NODE* s0 = atom_on(0, "s0");
        CDB_ATOM_NODE* s2 = atom_on(2, "s2");
        CDB_ATOM_NODE* pin = ibuf("pin");
        CDB_ATOM_NODE* other_pin = ibuf("other_pin");
        bench.netlist.connect(pin, DB_OPORT_BUF_OUT, 0, s0, DB_IPORT_REFCLK_PIN_IN, 0);
        bench.netlist.connect(same_pin ? pin : other_pin, DB_OPORT_BUF_OUT, 0, s2, DB_IPORT_REFCLK_PIN_IN, 0);
        EXPECT_TRUE(bench.refclk->connect_refclk0_to_neighbours({int(s0->get_id())}, s2));
        const std::set<std::string> expected =
            same_pin ? std::set<std::string>{} : std::set<std::string>{"s2.14333 <- s0.14945", "s0.14334 <- s2.14944"};
        EXPECT_EQ(refclk0_links({s0, s2}), expected);
    }
}

TEST_F(TbWiring, ThePreviousBanksAtomMustBeAReferenceClockAtom)
{
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "not_a_refclk");
    bench.constraints.add(pll, site(0));
    try {
        bench.refclk->connect_refclk0_to_neighbours({int(pll->get_id())}, s2);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "Atom must be of type REFCLK_INPUT: " + pll->get_string_hpath());
    }
}

// The chain-port variant: lines 0 to 3 to the partner and the next bank, unguarded (a later link
// takes an input over), inputs 14346 and 14331 cleared first; driver tile 0, pin -1.
TEST_F(TbWiring, ThePortByPortVariantLinksChainPortsWithoutTheGuard)
{
    CDB_ATOM_NODE* s0 = atom_on(0, "s0");
    CDB_ATOM_NODE* s1 = atom_on(1, "s1");
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    CDB_ATOM_NODE* s3 = atom_on(3, "s3");
    CDB_ATOM_NODE* stray = atom_on(7, "stray");
    bench.netlist.connect(stray, DB_OPORT_REFCLK_CHAIN_UP_OUT, 2, s2, DB_IPORT_REFCLK_CHAIN_UP_IN, 2);
    const std::vector<CDB_ATOM_NODE*> atoms{s0, s1, s2, s3};
    const std::unique_ptr<REFCLK_NETWORK> network(bench.refclk->setup_refclk_network_tb_hack(
        atoms, nullptr, {site(0), site(1), site(2), site(3)}, REFCLK_TYPE_PLL_CASCADING, true));
    ASSERT_NE(network, nullptr);
    // In order: s0 (clear, bank 0) to s2; s1 (set) with partner s0, then to s3; s2 none; s3 (set)
    // with partner s2. s1's partner link takes s0's 14331 from s2, s3's takes s3's 14346 from s1.
    std::set<std::string> expected;
    for (int k = 0; k < 4; ++k) {
        const std::string i = "[" + std::to_string(k) + "]";
        for (const std::string& l : {"s0.14331" + i + " <- s1.14953" + i, "s1.14346" + i + " <- s0.14942" + i,
                                     "s2.14346" + i + " <- s0.14942" + i, "s1.14331" + i + " <- s3.14953" + i,
                                     "s2.14331" + i + " <- s3.14953" + i, "s3.14346" + i + " <- s2.14942" + i})
            expected.insert(l);
    }
    EXPECT_EQ(links(atoms, {14331, 14346}, 4), expected);
    EXPECT_TRUE(sim::journal().message_ids().empty());
    EXPECT_EQ(refclk0_links(atoms), std::set<std::string>{});
    EXPECT_EQ(network->type, REFCLK_TYPE_PLL_CASCADING);
    EXPECT_EQ(network->start_index, 0);
    EXPECT_EQ(network->end_index, 3);
    EXPECT_EQ(network->driver_index, 0);
    EXPECT_EQ(network->pin_index, -1);
    EXPECT_FALSE(network->upstream_at_start);
}

TEST_F(TbWiring, BothSetUpsCheckTheirArguments)
{
    CDB_ATOM_NODE* s0 = atom_on(0, "s0");
    for (const bool hack : {false, true}) {
        SCOPED_TRACE(hack);
        try {
            if (hack)
                delete bench.refclk->setup_refclk_network_tb_hack({s0}, nullptr, {}, REFCLK_TYPE_EMIF_BALANCED, false);
            else
                delete bench.refclk->setup_refclk_network_tb({s0}, nullptr, {}, REFCLK_TYPE_EMIF_BALANCED, false);
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            EXPECT_EQ(e.text(), "refclk_atoms.size() == refclk_input_locs.size()");
        }
    }
}

// ---- Corners ----

class TbCorners : public TbWiring {
protected:
    // A network set up over the atoms and handed to the module, as the post-placement stage does.
    REFCLK_NETWORK* add_network(const std::vector<CDB_ATOM_NODE*>& atoms)
    {
        std::unique_ptr<REFCLK_NETWORK> network = setup(atoms);
        EXPECT_NE(network, nullptr);
        bench.refclk->m_refclk_networks.push_back(std::move(network));
        return bench.refclk->m_refclk_networks.back().get();
    }
    FPP_LOCATION* pinned(const CDB_ATOM_NODE* atom) const
    {
        FPP_REGION_CONSTRAINT constraint;
        return bench.constraints.get_region_constraint(atom, constraint) ? constraint.location() : nullptr;
    }
};

// Sites 2, 3, 4: site 4's bank (2) is reached, but its other site, 5, is the parity-clear
// neighbour of site 2: a copy goes there.
TEST_F(TbCorners, ACopyOnTheOppositeSiteIsPinnedSortedInWidensTheNetworkAndIsWired)
{
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    CDB_ATOM_NODE* s3 = atom_on(3, "s3");
    CDB_ATOM_NODE* s4 = atom_on(4, "s4");
    CDB_ATOM_NODE* pin = ibuf("pin");
    for (CDB_ATOM_NODE* a : {s2, s3, s4})
        bench.netlist.connect(pin, DB_OPORT_BUF_OUT, 0, a, DB_IPORT_REFCLK_PIN_IN, 0);
    REFCLK_NETWORK* network = add_network({s2, s3, s4});
    ASSERT_EQ(refclk0_links({s2, s3, s4}),
              (std::set<std::string>{"s2.14335 <- s3.14943", "s3.14332 <- s2.14946", "s4.14334 <- s3.14945",
                                     "s3.14334 <- s4.14945"}));

    ASSERT_TRUE(bench.refclk->insert_tb_corner_refclks());
    ASSERT_EQ(network->refclk_atom_ids.size(), 4u);
    const int copy_id = network->refclk_atom_ids[3];
    EXPECT_EQ(network->refclk_atom_ids,
              (std::vector<int>{int(s2->get_id()), int(s3->get_id()), int(s4->get_id()), copy_id}));
    CDB_ATOM_NODE* copy = bench.refclk->get_atom(copy_id);
    ASSERT_NE(copy, nullptr);
    m_names[copy->get_id()] = "c5";
    EXPECT_TRUE(copy->is_refclk_input());
    EXPECT_EQ(pinned(copy), site(5));
    EXPECT_EQ(network->start_index, 2);
    EXPECT_EQ(network->end_index, 5);
    // The copy: left/right with site 2 across the zipper (0,1), partner of site 4; it keeps the pin
    // but none of the links of the atom it copied (site 3's 14945 drives site 4 alone).
    EXPECT_EQ(refclk0_links({s2, s3, s4, copy}),
              (std::set<std::string>{"s2.14335 <- s3.14943", "s3.14332 <- s2.14946", "s4.14334 <- s3.14945",
                                     "s3.14334 <- s4.14945", "c5.14334 <- s2.14945", "s2.14334 <- c5.14945",
                                     "c5.14335 <- s4.14943", "s4.14332 <- c5.14946"}));
    EXPECT_EQ(copy->get_input_term_by_type(DB_IPORT_REFCLK_PIN_IN, 0)->get_source(CDB_TRAVERSE_NETLIST)->get_atom(),
              pin);
    EXPECT_TRUE(sim::journal().message_ids().empty());

    // Complete now: a second pass adds nothing.
    EXPECT_TRUE(bench.refclk->insert_tb_corner_refclks());
    EXPECT_EQ(network->refclk_atom_ids.size(), 4u);
}

TEST_F(TbCorners, ACornerSiteHeldByAnotherNetworkGetsNoCopyButItsAtomIsLinkedIn)
{
    struct CASE {
        const char* what;
        bool same_pin;
        bool other_input_driven;
        bool result;
        std::set<std::string> held_links;
        std::vector<unsigned> messages;
    };
    const CASE cases[] = {
        {"linked to the previous bank's atom, across the zipper", false, false, true,
         {"held.14334 <- s2.14945", "s2.14334 <- held.14945"}, {}},
        {"one pin feeds both: no link", true, false, true, {}, {}},
        {"the input is its own network's: refused", false, true, false, {"held.14334 <- mate.14944"}, {22069}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::journal().reset();
        bench.refclk->m_refclk_networks.clear();
        CDB_ATOM_NODE* s2 = atom_on(2, "s2");
        CDB_ATOM_NODE* s3 = atom_on(3, "s3");
        CDB_ATOM_NODE* s4 = atom_on(4, "s4");
        CDB_ATOM_NODE* held = atom_on(5, "held");
        CDB_ATOM_NODE* pin = ibuf("pin");
        CDB_ATOM_NODE* other_pin = ibuf("other_pin");
        for (CDB_ATOM_NODE* a : {s2, s3, s4})
            bench.netlist.connect(pin, DB_OPORT_BUF_OUT, 0, a, DB_IPORT_REFCLK_PIN_IN, 0);
        bench.netlist.connect(c.same_pin ? pin : other_pin, DB_OPORT_BUF_OUT, 0, held, DB_IPORT_REFCLK_PIN_IN, 0);
        REFCLK_NETWORK* network = add_network({s2, s3, s4});
        add_network({held});
        if (c.other_input_driven) {
            CDB_ATOM_NODE* mate = atom_on(7, "mate");
            bench.netlist.connect(mate, DB_OPORT_REFCLK0_SIDE_OUT0, 0, held, DB_IPORT_REFCLK0_SIDE_IN1, 0);
        }
        EXPECT_EQ(bench.refclk->insert_tb_corner_refclks(), c.result);
        EXPECT_EQ(network->refclk_atom_ids, (std::vector<int>{int(s2->get_id()), int(s3->get_id()), int(s4->get_id())}));
        EXPECT_EQ(network->end_index, 4);
        EXPECT_EQ(refclk0_links({held}), [&] {
            std::set<std::string> on_held;
            for (const std::string& l : c.held_links)
                if (l.rfind("held.", 0) == 0)
                    on_held.insert(l);
            return on_held;
        }());
        EXPECT_EQ(links({s2}, {14334}), [&] {
            std::set<std::string> on_s2;
            for (const std::string& l : c.held_links)
                if (l.rfind("s2.", 0) == 0)
                    on_s2.insert(l);
            return on_s2;
        }());
        EXPECT_EQ(sim::journal().message_ids(), c.messages);
    }
}

TEST_F(TbCorners, NetworksOfOneAtomAndOtherFamiliesAreLeftAlone)
{
    CDB_ATOM_NODE* s4 = atom_on(4, "s4");
    REFCLK_NETWORK* network = add_network({s4});
    EXPECT_TRUE(bench.refclk->insert_tb_corner_refclks());
    EXPECT_EQ(network->refclk_atom_ids.size(), 1u);

    // Family 15: nothing is looked at, not even the sites.
    refclk_bench gen6(sim::gen6_params{.columns = 1, .sites_per_column = 3});
    gen6.create_device();
    auto bogus = std::make_unique<REFCLK_NETWORK>();
    bogus->refclk_atom_ids = {999999, 999998};
    gen6.refclk->m_refclk_networks.push_back(std::move(bogus));
    EXPECT_TRUE(gen6.refclk->insert_tb_corner_refclks());
}

TEST_F(TbCorners, AnAtomWithNoSiteIsAnInternalError)
{
    CDB_ATOM_NODE* s4 = atom_on(4, "s4");
    add_network({s4});
    auto bogus = std::make_unique<REFCLK_NETWORK>();
    bogus->refclk_atom_ids = {int(s4->get_id()), 999999};
    bench.refclk->m_refclk_networks.push_back(std::move(bogus));
    EXPECT_THROW(bench.refclk->insert_tb_corner_refclks(), MSG_INTERNAL_ERROR_EXCEPTION);
}

// A bank of one site (an IO96 block with one tile) has no opposite: nothing to complete there.
class TbOneSiteBanks : public TbWiring {
protected:
    TbOneSiteBanks()
        : TbWiring(sim::gen8_params{.io96 = {{.row = 0}, {.row = 0, .tiles = {"TBIO48TILE_BOT"}},
                                             {.row = 0, .tiles = {"TBIO48TILE_BOT"}}}})
    {
    }
};

TEST_F(TbOneSiteBanks, ASiteWithoutAnOppositeGetsNoCopy)
{
    ASSERT_EQ(info().get_refclk_locs(k_row).size(), 4u);
    ASSERT_EQ(bench.refclk->find_opposite_refclk_location(site(3)), nullptr);
    CDB_ATOM_NODE* a = atom_on(2, "a");
    CDB_ATOM_NODE* b = atom_on(3, "b");
    std::unique_ptr<REFCLK_NETWORK> network = setup({a, b});
    ASSERT_NE(network, nullptr);
    REFCLK_NETWORK* held = network.get();
    bench.refclk->m_refclk_networks.push_back(std::move(network));
    EXPECT_NO_THROW(EXPECT_TRUE(bench.refclk->insert_tb_corner_refclks()));
    EXPECT_EQ(held->refclk_atom_ids.size(), 2u);
}

// ---- Lines 1 to 3 ----

// Each atom to the first atom of the next pair on its parity, six links at index 0: lines 1, 2, 3
// from a's output 14947/14948, 14949/14950, 14951/14952 (sa 0/1) to b's input 14337/14336,
// 14339/14338, 14341/14340 (sb 0/1), then from b's output 14948/14947, 14950/14949, 14952/14951
// (sb 0/1) to a's input 14336/14337, 14338/14339, 14340/14341 (sa 0/1).
constexpr unsigned k_line_inputs[] = {14336, 14337, 14338, 14339, 14340, 14341};

TEST_F(TbWiring, LinesOneToThreeGoToTheNextPairOnTheParityByZipperSides)
{
    struct CASE {
        const char* what;
        int a, b;
        std::set<std::string> links;
    };
    const CASE cases[] = {
        {"(0,0)", 0, 2, {"b.14337 <- a.14947", "b.14339 <- a.14949", "b.14341 <- a.14951", "a.14336 <- b.14948",
                         "a.14338 <- b.14950", "a.14340 <- b.14952"}},
        {"(0,1)", 2, 5, {"b.14336 <- a.14947", "b.14338 <- a.14949", "b.14340 <- a.14951", "a.14336 <- b.14947",
                         "a.14338 <- b.14949", "a.14340 <- b.14951"}},
        {"(1,1)", 5, 7, {"b.14336 <- a.14948", "b.14338 <- a.14950", "b.14340 <- a.14952", "a.14337 <- b.14947",
                         "a.14339 <- b.14949", "a.14341 <- b.14951"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        CDB_ATOM_NODE* a = atom_on(c.a, "a");
        CDB_ATOM_NODE* b = atom_on(c.b, "b");
        REFCLK_NETWORK network;
        network.refclk_atom_ids = {int(a->get_id()), int(b->get_id())};
        EXPECT_TRUE(bench.refclk->connect_tb_ref_clk1_2_3(&network));
        EXPECT_EQ(links({a, b}, {std::begin(k_line_inputs), std::end(k_line_inputs)}), c.links);
        EXPECT_TRUE(sim::journal().message_ids().empty());
    }
}

TEST_F(TbWiring, LinesOneToThreeFromARightBankToALeftOne)
{
    auto index = std::make_unique<REFCLK_LOC_INFO>();
    const uint16_t block_x[] = {60, 60, 40, 40};
    for (int i = 0; i < 4; ++i)
        index->add_locs_and_rrnodes(site(i), bench.location(bench.gen8().bank_pll_gid(unsigned(i / 2), unsigned(i % 2))),
                                    {}, REFCLK_RRNODES{}, k_row, block_x[i], 50);
    bench.refclk->m_refclk_loc_info = std::move(index);
    CDB_ATOM_NODE* a = atom_on(1, "a");
    CDB_ATOM_NODE* b = atom_on(2, "b");
    REFCLK_NETWORK network;
    network.refclk_atom_ids = {int(a->get_id()), int(b->get_id())};
    EXPECT_TRUE(bench.refclk->connect_tb_ref_clk1_2_3(&network));
    EXPECT_EQ(links({a, b}, {std::begin(k_line_inputs), std::end(k_line_inputs)}),
              (std::set<std::string>{"b.14337 <- a.14948", "b.14339 <- a.14950", "b.14341 <- a.14952",
                                     "a.14337 <- b.14948", "a.14339 <- b.14950", "a.14341 <- b.14952"}));
}

TEST_F(TbWiring, LinesOneToThreeStopAtTheFirstRefusedLinkAndKeepTheOnesMade)
{
    // s1 (parity set, pair 0) has no atom of pair 1 on its parity: it makes none.
    CDB_ATOM_NODE* a = atom_on(0, "a");
    CDB_ATOM_NODE* lone = atom_on(1, "lone");
    CDB_ATOM_NODE* b = atom_on(2, "b");
    CDB_ATOM_NODE* other = atom_on(6, "other");
    bench.netlist.connect(other, DB_OPORT_REFCLK2_OUT0, 0, b, DB_IPORT_REFCLK2_IN1, 0);
    REFCLK_NETWORK network;
    network.refclk_atom_ids = {int(a->get_id()), int(lone->get_id()), int(b->get_id())};
    EXPECT_FALSE(bench.refclk->connect_tb_ref_clk1_2_3(&network));
    EXPECT_EQ(sim::journal().message_ids(), std::vector<unsigned>{22069});
    EXPECT_EQ(links({a, lone, b}, {std::begin(k_line_inputs), std::end(k_line_inputs)}),
              (std::set<std::string>{"b.14337 <- a.14947", "b.14339 <- other.14949"}));

    REFCLK_NETWORK empty;
    EXPECT_TRUE(bench.refclk->connect_tb_ref_clk1_2_3(&empty));
    CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
    REFCLK_NETWORK wrong;
    wrong.refclk_atom_ids = {int(pll->get_id())};
    try {
        bench.refclk->connect_tb_ref_clk1_2_3(&wrong);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "atom && atom->is_refclk_input()");
    }
}

// ---- The place of each atom in its network ----

// The values an atom was given, in the order of the columns below: 514, then 1664 to 1680
// without 1669 and 1679; -1 for a value never written.
constexpr int k_place_fields[] = {514, 1664, 1665, 1666, 1667, 1668, 1670, 1671, 1672,
                                  1673, 1674, 1675, 1676, 1677, 1678, 1680};

std::vector<int> l_place_of(const CDB_ATOM_NODE* atom)
{
    static const std::map<int, std::string> names = {
        {514, "refclk_network_number"},        {1664, "refclk_tb_zipper_side"},
        {1665, "refclk_tb_parity"},            {1666, "refclk_tb_zipper_column"},
        {1667, "refclk_tb_network_type"},      {1668, "refclk_tb_cascade"},
        {1670, "refclk_tb_bank_offset"},       {1671, "refclk_tb_multi_tile"},
        {1672, "refclk_tb_source_parity"},     {1673, "refclk_tb_tile_count"},
        {1674, "refclk_tb_pair_count"},        {1675, "refclk_tb_clkpin_select"},
        {1676, "refclk_tb_source_bank_offset"}, {1677, "refclk_tb_enable"},
        {1678, "refclk_tb_is_source"},         {1680, "refclk_tb_far_end"}};
    // 1675 is dumped by its value's name.
    static const std::map<std::string, int> sources = {
        {"REFCLK_REFCLK_SRC_CLKIN_PIN0", 0}, {"REFCLK_REFCLK_SRC_CLKIN_PIN1", 1},
        {"REFCLK_REFCLK_SRC_CLKIN_PIN2", 2}, {"REFCLK_REFCLK_SRC_CLKIN_PIN3", 3},
        {"REFCLK_REFCLK_SRC_CASCADE", 4},    {"REFCLK_REFCLK_SRC_CORE", 5},
        {"REFCLK_REFCLK_SRC_CHAIN", 6}};
    std::map<std::string, int> given;
    for (const std::string& line : sim::parameters_dump(atom)) {
        const size_t eq = line.find(" = ");
        const std::string value = line.substr(eq + 3);
        const auto source = sources.find(value);
        given[line.substr(0, eq)] = source != sources.end() ? source->second : std::stoi(value);
    }
    std::vector<int> values;
    for (const int field : k_place_fields) {
        const auto it = given.find(names.at(field));
        values.push_back(it != given.end() ? it->second : -1);
    }
    return values;
}

std::vector<REFCLK_PARAM> l_records(int start, int count, int clkpin_select)
{
    std::vector<REFCLK_PARAM> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[size_t(i)].index = start + i;
        records[size_t(i)].clkpin_select = clkpin_select;
    }
    return records;
}

// Worked out from the rules per value: 514 n; 1664 zipper side; 1665 1 - parity; 1666 1 - at the
// zipper column; 1667 1 type 1, else 2; 1668 0 type 1, else 1; 1670 bank offset from the lowest
// pair; 1671 0 for one atom, else 1; 1672 1 - parity of the source; 1673 atoms - 1; 1674 pairs - 1;
// 1675 the record's pin select at the source of type 1, 4 at the source of type 2, 6 elsewhere;
// 1676 the source's bank offset; 1677 1; 1678 1 at the source; 1680 0 only at the far end right of
// the zipper of a network of 2 or 3 pairs, on the source's parity and past it.
TEST_F(TbWiring, EachAtomIsToldItsPlaceInTheNetwork)
{
    struct CASE {
        const char* what;
        std::vector<int> sites;
        REFCLK_TYPE type;
        int driver, n;
        std::vector<std::vector<int>> values;   // per atom, in the columns of k_place_fields
    };
    //                    514 1664 1665 1666 1667 1668 1670 1671 1672 1673 1674 1675 1676 1677 1678 1680
    const CASE cases[] = {
        {"one atom on its driver tile, at the zipper column", {4}, REFCLK_TYPE_EMIF_BALANCED, 4, 2,
         {{2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0, 1, 1, 1}}},
        {"a cascade over banks 1 and 2, source on site 3", {2, 3, 4}, REFCLK_TYPE_PLL_CASCADING, 3, 3,
         {{3, 0, 1, 1, 2, 1, 0, 1, 0, 2, 1, 6, 0, 1, 0, 1},
          {3, 0, 0, 1, 2, 1, 0, 1, 0, 2, 1, 4, 0, 1, 1, 1},
          {3, 1, 0, 0, 2, 1, 1, 1, 0, 2, 1, 6, 0, 1, 0, 0}}},
        {"a memory interface from bank 0 over the zipper to bank 2, source at the far side", {0, 2, 5},
         REFCLK_TYPE_EMIF_BALANCED, 5, 1,
         {{1, 0, 1, 1, 1, 0, 0, 1, 1, 2, 2, 6, 2, 1, 0, 1},
          {1, 0, 1, 1, 1, 0, 1, 1, 1, 2, 2, 6, 2, 1, 0, 1},
          {1, 1, 1, 1, 1, 0, 2, 1, 1, 2, 2, 3, 2, 1, 1, 1}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::parameters_reset();
        std::vector<CDB_ATOM_NODE*> atoms;
        REFCLK_NETWORK network;
        for (const int s : c.sites) {
            atoms.push_back(atom_on(s, "s" + std::to_string(s)));
            network.refclk_atom_ids.push_back(int(atoms.back()->get_id()));
        }
        network.type = c.type;
        network.start_index = c.sites.front();
        network.end_index = c.sites.back();
        network.driver_index = c.driver;
        bench.refclk->set_tb_refclk_atom_params(&network, l_records(c.sites.front(), int(c.sites.size()), 3), c.n);
        for (size_t i = 0; i < atoms.size(); ++i) {
            SCOPED_TRACE(c.sites[i]);
            EXPECT_EQ(l_place_of(atoms[i]), c.values[i]);
        }
    }
}

// A network over pairs 4 and 5 of a row of 12, right of the zipper: the lowest pair is 4.
TEST(TbPlaces, ANetworkOverPairsFourAndFive)
{
    refclk_bench bench(sim::gen8_params{.rows = {12}});
    bench.create_device();
    PFLOW_ENV::get()->set_atom_netlist(bench.netlist.top());
    sim::parameters_reset();
    const std::vector<FPP_LOCATION*>& row = bench.refclk->refclk_loc_info().get_refclk_locs(k_row);
    const REFCLK_LOC_INFO& info = bench.refclk->refclk_loc_info();
    ASSERT_EQ(row.size(), 12u);
    for (const int s : {9, 11}) {
        ASSERT_EQ(info.get_refclk_loc_pair_index(row[size_t(s)]), s / 2);
        ASSERT_TRUE(info.get_refclk_loc_zipper_side(row[size_t(s)]));
        ASSERT_FALSE(info.get_refclk_loc_zipper_col(row[size_t(s)]));
        ASSERT_FALSE(info.get_refclk_loc_parity(row[size_t(s)]));
    }
    CDB_ATOM_NODE* low = bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "low");
    CDB_ATOM_NODE* high = bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "high");
    bench.constraints.add(low, row[9]);
    bench.constraints.add(high, row[11]);
    REFCLK_NETWORK network;
    network.refclk_atom_ids = {int(low->get_id()), int(high->get_id())};
    network.type = REFCLK_TYPE_EMIF_BALANCED;
    network.start_index = 9;
    network.end_index = 11;
    network.driver_index = 9;
    bench.refclk->set_tb_refclk_atom_params(&network, l_records(9, 2, 2), 1);
    //                               514 1664 1665 1666 1667 1668 1670 1671 1672 1673 1674 1675 1676 1677 1678 1680
    EXPECT_EQ(l_place_of(low), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 2, 0, 1, 1, 1}));
    EXPECT_EQ(l_place_of(high), (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 6, 0, 1, 0, 0}));
    PFLOW_ENV::get()->set_atom_netlist(nullptr);
}

TEST_F(TbWiring, ANonModifiableAtomIsToldNothingAndTheOthersKeepTheirRecords)
{
    sim::parameters_reset();
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    CDB_ATOM_NODE* s3 = atom_on(3, "s3");
    CDB_ATOM_NODE* s4 = atom_on(4, "s4");
    cdb_set_modifiable(s3, false);
    REFCLK_NETWORK network;
    network.refclk_atom_ids = {int(s2->get_id()), int(s3->get_id()), int(s4->get_id())};
    network.type = REFCLK_TYPE_EMIF_BALANCED;
    network.start_index = 2;
    network.end_index = 4;
    network.driver_index = 3;
    std::vector<REFCLK_PARAM> records = l_records(2, 3, 1);
    records[2].clkpin_select = 9;   // never read: site 4 is no source
    bench.refclk->set_tb_refclk_atom_params(&network, records, 1);
    EXPECT_EQ(l_place_of(s3), std::vector<int>(std::size(k_place_fields), -1));
    EXPECT_EQ(l_place_of(s2)[11], 6);
    EXPECT_EQ(l_place_of(s4)[11], 6);
    EXPECT_EQ(l_place_of(s4)[6], 1);
}

TEST_F(TbWiring, APlaceThatCannotBeToldIsAnInternalError)
{
    CDB_ATOM_NODE* s2 = atom_on(2, "s2");
    CDB_ATOM_NODE* s3 = atom_on(3, "s3");
    const auto network = [&](int driver) {
        REFCLK_NETWORK net;
        net.refclk_atom_ids = {int(s2->get_id()), int(s3->get_id())};
        net.type = REFCLK_TYPE_PLL_CASCADING;
        net.start_index = 2;
        net.end_index = 3;
        net.driver_index = driver;
        return net;
    };
    const auto text_of = [&](REFCLK_NETWORK net, const std::vector<REFCLK_PARAM>& records) -> std::string {
        try {
            bench.refclk->set_tb_refclk_atom_params(&net, records, 1);
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            return e.text();
        }
        return "no internal error";
    };
    // The chain-port variant's tile 0 on a network of sites 2 and 3: no source.
    EXPECT_EQ(text_of(network(0), l_records(2, 2, 0)), "src_loc");
    EXPECT_EQ(text_of(network(2), l_records(3, 2, 0)), "(refclk_network->start_index+i) == params.index");
    sim::parameters_refuse_writes(CGA_ENUM_DATA, 1677);
    EXPECT_EQ(text_of(network(2), l_records(2, 2, 0)), "set_status");
    sim::parameters_reset();
    REFCLK_NETWORK empty;
    EXPECT_EQ(text_of(empty, {}), "src_loc");
    EXPECT_EQ(text_of(network(2), l_records(2, 2, 0)), "no internal error");
}

// ---- Cascade pairs on a TB row ----

// Two cascade pairs whose upstream PLLs sit in one IO96 bank (bank 1: sites 2 and 3, PLL x 40 and
// 30); the downstream PLLs at sites 0 and 5 put no PLL of one pair between the other's two.
TEST_F(TbWiring, TwoUpstreamPllsInOneIo96BankAreRefusedWhileTheCheckIsOn)
{
    const FPP_SYMBOL pll_type = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);
    const auto pll_at = [&](const std::string& name, unsigned block, unsigned tile) {
        CDB_ATOM_NODE* pll = bench.netlist.add_atom(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, name);
        FPP_CELL* cell = bench.fpp_design.create_cell(pll_type, name, pll->get_id());
        cell->set_location(bench.location(bench.gen8().bank_pll_gid(block, tile)));
        return int(pll->get_id());
    };
    const int up_a = pll_at("up_a", 1, 1), down_a = pll_at("down_a", 0, 1);
    const int up_b = pll_at("up_b", 1, 0), down_b = pll_at("down_b", 2, 1);
    bench.refclk->m_upstream_pll_to_downstream_pll_map = {{up_a, down_a}, {up_b, down_b}};
    struct CASE {
        const char* check;
        bool legal;
        std::vector<unsigned> messages;
    };
    const CASE cases[] = {{nullptr, false, {22069}}, {"on", false, {22069}}, {"off", true, {}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.check ? c.check : "unset");
        sim::journal().reset();
        if (c.check)
            sim::settings_set("do_refclk_pll_cascade_two_upstream_per_io96_check", c.check);
        EXPECT_EQ(bench.refclk->is_cascade_pair_placement_legal(), c.legal);
        EXPECT_EQ(sim::journal().message_ids(), c.messages);
    }
    sim::settings_set("do_refclk_pll_cascade_two_upstream_per_io96_check", "on");
    // One upstream PLL per bank: legal.
    bench.refclk->m_upstream_pll_to_downstream_pll_map = {{up_a, down_a}, {pll_at("up_c", 3, 0), down_b}};
    sim::journal().reset();
    EXPECT_TRUE(bench.refclk->is_cascade_pair_placement_legal());
    EXPECT_TRUE(sim::journal().message_ids().empty());
}

} // namespace
