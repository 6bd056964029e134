// The PLL site-kind predicates, the external-clock test and the reference-clock driver.
#include "gen6_test_support.h"

#include "cpll_util.h"

#include <cga/cdb_atom_dynamic.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>

#include <functional>

namespace {

// A die with the sub-block names the predicates look for, each in a small hierarchy:
//
//   TOP "XTOP"
//     BANK_B "XIOPLLB"            BANK_B_CHILD "XCOUNTER"  (under BANK_B)
//     FBR "XFBRPLL"               FBR_CHILD "XREFSEL"      (under FBR)
//     PREFIX "XIOPLLA_X"          names compare whole
//     UIB "XUIBPLL", FBR0 "XFBRPLL0", FBR1 "XFBRPLL1"
//     TREE "XREFTREE_3", TREE_EXACT "XREFTREE", NOT_TREE "YXREFTREE"
//   OUTSIDE "XIOPLLA" (not a placement block)   OUTSIDE_CHILD "XLEAF" (under OUTSIDE)
//   OUTSIDE_TREE "XREFTREE_9" (not a placement block)
//   A "XIOPLLA"                 A_CHILD "XC" (under A), A_GRANDCHILD "XD" (under A_CHILD)
class predicate_device : public sim::device {
public:
    // Where a child is needed, the block() call for the parent is nested as its argument, so the
    // parent exists and has a gid before the child refers to it. Blocks added with top as parent
    // hang directly under TOP.
    predicate_device()
    {
        const uint32_t top = block("TOP", "XTOP", sim::no_gid);
        block("BANK_B_CHILD", "XCOUNTER", block("BANK_B", "XIOPLLB", top));
        block("FBR_CHILD", "XREFSEL", block("FBR", "XFBRPLL", top));
        block("PREFIX", "XIOPLLA_X", top);
        block("UIB", "XUIBPLL", top);
        block("FBR0", "XFBRPLL0", top);
        block("FBR1", "XFBRPLL1", top);
        block("TREE", "XREFTREE_3", top);
        block("TREE_EXACT", "XREFTREE", top);
        block("NOT_TREE", "YXREFTREE", top);
        // OUTSIDE carries the same instance name as A and differs from it in being added with
        // contained false. A false answer for OUTSIDE or its child therefore comes from the
        // validity test and not from the name.
        block("OUTSIDE_CHILD", "XLEAF", block("OUTSIDE", "XIOPLLA", sim::no_gid, false));
        block("OUTSIDE_TREE", "XREFTREE_9", sim::no_gid, false);
        // A is a root of its own, not a child of TOP, so a match starting from A_GRANDCHILD has to
        // come from climbing two levels: XD, then XC, then XIOPLLA.
        block("A_GRANDCHILD", "XD", block("A_CHILD", "XC", block("A", "XIOPLLA", sim::no_gid)));
    }

    // Looks a block up by its key, such as "BANK_B", not by its instance name "XIOPLLB". The name
    // must be one added in the constructor, because the lookup result is dereferenced directly.
    uint32_t gid(const std::string& name) const { return find_block(name)->gid; }

private:
    // Every block gets the same element type, so the predicates can tell the blocks apart only by
    // instance name, parent and containment.
    uint32_t block(const std::string& name, const std::string& instance, uint32_t parent, bool contained = true)
    {
        return add_block({.element = DEV_ELEMENT_IOPLL, .name = name, .parent = parent, .instance_name = instance,
                          .contained = contained});
    }
};

// The test loops trace these as integers, so a failure message with 0 means io96_io_bank and 3
// means reftree. Reordering the enumerators changes what those numbers mean.
enum class PREDICATE { io96_io_bank, uib_block, io96b, reftree };

struct PREDICATE_CASE {
    const char* block;
    PREDICATE predicate;
    bool expected;
};

// Walks from the current device to its die and place information on every call and keeps nothing,
// so a flavour or activation change made just before the call is in effect. A device must have
// been made current first.
bool l_ask(PREDICATE p, unsigned gid)
{
    DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    DYGR_PLACE_INFO* place = die->get_place_info();
    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* hierarchy = place->get_block_hierarchy();
    switch (p) {
    case PREDICATE::io96_io_bank:
        return CPLL_UTIL::is_gid_io96_io_bank_pll(gid, hierarchy, place);
    case PREDICATE::uib_block:
        return CPLL_UTIL::is_gid_uib_block_pll(gid, hierarchy, place);
    case PREDICATE::io96b:
        return CPLL_UTIL::is_gid_io96b_pll(gid, hierarchy, place);
    case PREDICATE::reftree:
        return CPLL_UTIL::is_io96_reftree_balanced(gid, place);
    }
    // Reached only for a value that is no enumerator. The switch has no default label, which lets
    // compilers that check enum switches report a newly added predicate without a case.
    return false;
}

// The test parameter is the place information flavour, so each test in this suite runs once per
// flavour and must give the same answers under both.
class CpllUtilPlace : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        sim::set_current_device(&m_device);
        sim::set_place_info_flavour(GetParam());
    }
    // The current device is a pointer to a member of this fixture, so it is cleared before the
    // fixture is destroyed. The flavour is reset too, because it is set outside the fixture and
    // would otherwise carry over into later tests.
    void TearDown() override
    {
        sim::set_current_device(nullptr);
        sim::set_place_info_flavour(DYGR_PLACE_INFO_PDB);
    }

    predicate_device m_device;
};

TEST_P(CpllUtilPlace, SiteKindPredicatesClimbToTheFirstMatchingName)
{
    using P = PREDICATE;
    // The rows pin down which names each predicate accepts: XIOPLLA and XIOPLLB for io96_io_bank,
    // those two plus XFBRPLL for io96b, and XUIBPLL, XFBRPLL0 and XFBRPLL1 for uib_block. For
    // example, BANK_B_CHILD is XCOUNTER, which matches nothing itself, but its parent XIOPLLB
    // makes the answer true.
    const PREDICATE_CASE cases[] = {
        // The block's own name, and a block below it.
        {"BANK_B", P::io96_io_bank, true},
        {"BANK_B_CHILD", P::io96_io_bank, true},
        {"BANK_B", P::io96b, true},
        {"BANK_B", P::uib_block, false},
        {"A_GRANDCHILD", P::io96_io_bank, true},
        {"A_GRANDCHILD", P::io96b, true},
        // Fabric PLL sites: not an I/O-bank PLL, but an IO96B PLL.
        {"FBR", P::io96_io_bank, false},
        {"FBR_CHILD", P::io96_io_bank, false},
        {"FBR_CHILD", P::io96b, true},
        {"FBR", P::uib_block, false},
        // Names compare whole.
        {"PREFIX", P::io96_io_bank, false},
        {"PREFIX", P::io96b, false},
        {"UIB", P::uib_block, true},
        {"FBR0", P::uib_block, true},
        {"FBR1", P::uib_block, true},
        {"FBR0", P::io96b, false},
        {"UIB", P::io96_io_bank, false},
        // The climb ends at the top (whose parent is no block) and at a block that is not valid.
        {"TOP", P::io96_io_bank, false},
        {"OUTSIDE", P::io96_io_bank, false},
        {"OUTSIDE_CHILD", P::io96_io_bank, false},
        // Balanced reference trees: a prefix of the block's own name, no validity test.
        {"TREE", P::reftree, true},
        {"TREE_EXACT", P::reftree, true},
        {"NOT_TREE", P::reftree, false},
        {"OUTSIDE_TREE", P::reftree, true},
        {"TOP", P::reftree, false},
        {"BANK_B", P::reftree, false},
    };
    for (const PREDICATE_CASE& c : cases) {
        // Both traces last until the end of the iteration. Without them a failure would show only
        // the shared EXPECT_EQ line and not which row and predicate it came from.
        SCOPED_TRACE(c.block);
        SCOPED_TRACE(static_cast<int>(c.predicate));
        EXPECT_EQ(l_ask(c.predicate, m_device.gid(c.block)), c.expected);
    }
}

// Covers the reserved illegal id and also an ordinary number, 4242. The test depends on no block
// of the fixture's device having that gid.
TEST_P(CpllUtilPlace, AGidThatIsNoBlockIsNoPllSite)
{
    EXPECT_FALSE(l_ask(PREDICATE::io96_io_bank, DEV_ILLEGAL_GLOBAL_ID));
    EXPECT_FALSE(l_ask(PREDICATE::uib_block, DEV_ILLEGAL_GLOBAL_ID));
    EXPECT_FALSE(l_ask(PREDICATE::io96b, 4242));
    EXPECT_FALSE(l_ask(PREDICATE::reftree, DEV_ILLEGAL_GLOBAL_ID));
}

// The lambda supplies the suffix of each test name, which must be unique within the suite. A third
// flavour would also fall into the "UDM" branch, so adding one needs its own name here.
INSTANTIATE_TEST_SUITE_P(Flavours, CpllUtilPlace, ::testing::Values(DYGR_PLACE_INFO_PDB, DYGR_PLACE_INFO_UDM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == DYGR_PLACE_INFO_PDB ? "PDB" : "UDM";
                         });

// Not parameterised, because the tests here put the place information into a bad state themselves
// after SetUp has made the device current.
class CpllUtilPlaceErrors : public ::testing::Test {
protected:
    void SetUp() override { sim::set_current_device(&m_device); }
    void TearDown() override
    {
        sim::set_current_device(nullptr);
        sim::set_place_info_flavour(DYGR_PLACE_INFO_PDB);
    }

    predicate_device m_device;
};

TEST_F(CpllUtilPlaceErrors, InactivePlaceInformationIsAnInternalError)
{
    sim::deactivate_place_info();
    for (PREDICATE p : {PREDICATE::io96_io_bank, PREDICATE::uib_block, PREDICATE::io96b, PREDICATE::reftree}) {
        SCOPED_TRACE(static_cast<int>(p));
        // The lambda delays the call so that expect_internal_error runs it and can observe the
        // error. The last argument differs from the one in the unknown-flavour test, which keeps
        // the two failures distinct.
        expect_internal_error([&] { l_ask(p, m_device.gid("BANK_B")); }, "m_active.is_valid()", "CPLL",
                              "dygr_route_info_singleton_manager_sys");
    }
}

TEST_F(CpllUtilPlaceErrors, AnUnknownFlavourIsUnhandled)
{
    // A value that is neither of the two flavours used above. TearDown puts the PDB flavour back
    // afterwards.
    sim::set_place_info_flavour(2);
    for (PREDICATE p : {PREDICATE::io96_io_bank, PREDICATE::uib_block, PREDICATE::io96b, PREDICATE::reftree}) {
        SCOPED_TRACE(static_cast<int>(p));
        expect_internal_error([&] { l_ask(p, m_device.gid("BANK_B")); }, "Unhandled", "CPLL", "dygr_place_info_sys");
    }
}

// The external clock outputs of a dynamic PLL atom.
struct EXTCLK_CASE {
    // Index passed to is_extclk_enabled. It is deliberately out of range in some rows.
    int n;
    const char* source0;   // value of OUT_CLK_EXTERNAL_0_SOURCE; null: not set
    const char* source1;
    bool expected;
};

TEST(CpllUtilExtclk, InUseUnlessUnusedOrFeedback)
{
    // The two rows for output 1 with opposite settings show that n selects the parameter: with
    // source 0 unused and source 1 on OUTCLK0 the answer is true, and with the settings swapped it
    // is false.
    const EXTCLK_CASE cases[] = {
        {0, "OUT_CLK_EXTERNAL_0_SOURCE_OUTCLK2", nullptr, true},
        {0, "OUT_CLK_EXTERNAL_0_SOURCE_UNUSED", nullptr, false},
        {0, "OUT_CLK_EXTERNAL_0_SOURCE_FBCLK", nullptr, false},
        {1, "OUT_CLK_EXTERNAL_0_SOURCE_UNUSED", "OUT_CLK_EXTERNAL_1_SOURCE_OUTCLK0", true},
        {1, "OUT_CLK_EXTERNAL_0_SOURCE_OUTCLK0", "OUT_CLK_EXTERNAL_1_SOURCE_UNUSED", false},
        {1, nullptr, "OUT_CLK_EXTERNAL_1_SOURCE_FBCLK", false},
        // Outputs the PLL does not have: false without a read.
        {2, "OUT_CLK_EXTERNAL_0_SOURCE_OUTCLK0", "OUT_CLK_EXTERNAL_1_SOURCE_OUTCLK0", false},
        {-1, "OUT_CLK_EXTERNAL_0_SOURCE_OUTCLK0", "OUT_CLK_EXTERNAL_1_SOURCE_OUTCLK0", false},
    };
    for (const EXTCLK_CASE& c : cases) {
        SCOPED_TRACE(c.n);
        // A new netlist and atom for each row, so a source set by one row cannot remain for a
        // later row that leaves it null.
        test_netlist netlist;
        CDB_ATOM_NODE* pll = netlist.make(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
        CDB_ATOM_DYNAMIC* view = CDB_ATOM_DYNAMIC::of(pll);
        if (c.source0) {
            // Asserted rather than expected, because if the parameter were not stored, a row
            // expecting false could pass for the wrong reason.
            ASSERT_TRUE(view->set_enum_parameter_value(CPLL_UTIL::PARAM_SYM("OUT_CLK_EXTERNAL_0_SOURCE"),
                                                       CPLL_UTIL::ENUM_VALUE_SYM(c.source0)));
        }
        if (c.source1) {
            ASSERT_TRUE(view->set_enum_parameter_value(CPLL_UTIL::PARAM_SYM("OUT_CLK_EXTERNAL_1_SOURCE"),
                                                       CPLL_UTIL::ENUM_VALUE_SYM(c.source1)));
        }
        EXPECT_EQ(CPLL_UTIL::is_extclk_enabled(c.n, pll), c.expected);
    }
}

// Index 0 is a valid output, so the false answer is due to the null atom alone.
TEST(CpllUtilExtclk, ANullAtomHasNoExternalClock) { EXPECT_FALSE(CPLL_UTIL::is_extclk_enabled(0, nullptr)); }

TEST(CpllUtilRefclkDriver, TheDriverIsFoundThroughABlackboxBoundary)
{
    // ibuf (top) -> blackbox input -> port atom inside -> pll REF_CLK0 (inside).
    test_netlist netlist;
    CDB_ATOM_NODE* ibuf = netlist.make(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* bb = netlist.make(CDB_ATOM_BLACKBOX_ENUM, "bb");
    CDB_ATOM_NETLIST* child = cdb_create_child_netlist(bb->as_blackbox());
    CDB_ATOM_NODE* port = netlist.make(child, CDB_ATOM_PORT_ENUM, "P");
    CDB_ATOM_NODE* pll = netlist.make(child, CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
    CDB_ATOM_ITERM* boundary = cdb_add_input_term(bb, DB_IPORT_CLKIN, 0);
    // Ties the blackbox input in the outer netlist to the output of the port atom in the child
    // netlist. The two connections that follow are separate, one on each side, and this binding is
    // what joins them.
    cdb_bind_boundary(boundary, port->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0));
    cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), boundary);
    cdb_connect(port->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0),
                pll->get_input_term_by_type(DB_IPORT_REF_CLK0, 0));

    // The port atom is what directly drives REF_CLK0, yet the expected answer is the buffer
    // outside the blackbox, so the search must cross the boundary and not stop at the port.
    EXPECT_EQ(CPLL_UTIL::get_dynamic_pll_refclk_driver(pll), ibuf);
}

// The same PLL atom is reused from undriven to fully driven, so the order of the steps matters:
// the null checks must come before REF_CLK0 is connected.
TEST(CpllUtilRefclkDriver, NoTerminalOrNoDriverGivesNull)
{
    test_netlist netlist;
    // A PLL atom of the fixed form has no DB_IPORT_REF_CLK0 terminal.
    CDB_ATOM_NODE* fixed = netlist.make(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "fixed");
    EXPECT_EQ(CPLL_UTIL::get_dynamic_pll_refclk_driver(fixed), nullptr);
    // An undriven one.
    CDB_ATOM_NODE* pll = netlist.make(CDB_ATOM_ORDANE_PH2_IOPLL_ENUM, "pll");
    EXPECT_EQ(CPLL_UTIL::get_dynamic_pll_refclk_driver(pll), nullptr);
    // Driven on REF_CLK1 only.
    CDB_ATOM_NODE* ibuf = netlist.make(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), pll->get_input_term_by_type(DB_IPORT_REF_CLK1, 0));
    EXPECT_EQ(CPLL_UTIL::get_dynamic_pll_refclk_driver(pll), nullptr);
    // The same buffer output now feeds both reference inputs. Only this connection changes the
    // answer from null to the buffer.
    cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), pll->get_input_term_by_type(DB_IPORT_REF_CLK0, 0));
    EXPECT_EQ(CPLL_UTIL::get_dynamic_pll_refclk_driver(pll), ibuf);
}

// The constants are interned in their namespaces with the texts the callers compare against.
TEST(CpllUtilConstants, SymbolsAndTheCalibrationBus)
{
    EXPECT_EQ(CPLL_UTIL::COMPENSATION_MODE.sym(), ZSYM::use(7u, "COMPENSATION_MODE"));
    EXPECT_EQ(CPLL_UTIL::PROTOCOL_MODE_UIB_FABRIC.sym(), ZSYM::use(14u, "PROTOCOL_MODE_UIB_FABRIC"));
    EXPECT_EQ(CPLL_UTIL::COMPENSATION_CLK_SOURCE_OUTCLK6.sym(), ZSYM::use(14u, "COMPENSATION_CLK_SOURCE_OUTCLK6"));
    EXPECT_EQ(CPLL_UTIL::DB_IPORT_REF_CLK1.sym(), ZSYM::use(8u, "DB_IPORT_REF_CLK1"));
    EXPECT_EQ(CPLL_UTIL::DB_OPORT_OUT_CLK_EXTERNAL1.sym(), ZSYM::use(9u, "DB_OPORT_OUT_CLK_EXTERNAL1"));
    EXPECT_EQ(CPLL_UTIL::IO96.sym(), ZSYM::use(12u, "IO96"));
    EXPECT_EQ(CPLL_UTIL::ORDANE_PH2_IOPLL.sym(), ZSYM::use(10u, "ORDANE_PH2_IOPLL"));

    // Names and widths are parallel arrays matched by index: entry 0 is the address with width 22
    // and entry 5 the write data with width 32. Reordering one requires the same change in the
    // other.
    const char* ports[] = {"DB_IPORT_CAL_BUS_ADDRESS", "DB_IPORT_CAL_BUS_CLK",   "DB_IPORT_CAL_BUS_READ",
                           "DB_IPORT_CAL_BUS_RST_N",   "DB_IPORT_CAL_BUS_WRITE", "DB_IPORT_CAL_BUS_WRITEDATA"};
    const int widths[] = {22, 1, 1, 1, 1, 32};
    // The sizes are asserted so that the test stops here on a mismatch, since the loop below
    // indexes both containers up to 5.
    ASSERT_EQ(CPLL_UTIL::SEQ_TO_IOPLL_TAMBERLIN_PH2_IPORTS.size(), 6u);
    ASSERT_EQ(CPLL_UTIL::SEQ_TO_IOPLL_TAMBERLIN_PH2_WIDTH.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(CPLL_UTIL::SEQ_TO_IOPLL_TAMBERLIN_PH2_IPORTS[i].cname(), ports[i]);
        EXPECT_EQ(CPLL_UTIL::SEQ_TO_IOPLL_TAMBERLIN_PH2_WIDTH[i], widths[i]);
    }
}

} // namespace
