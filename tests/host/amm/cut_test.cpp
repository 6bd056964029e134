#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cut/cut_atom_util.h>
#include <hdb/hdb_instance_name.h>

#include <gtest/gtest.h>

namespace {

// pad -> ibuf -> lut_a, lut_b (in that order); lut_a -> generic's input 3164[1]; a ground cell.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = HDB_INSTANCE_NAME::from_path("cut_test_" + std::to_string(++s_case));
        pad = make(CDB_ATOM_IO_PAD_ENUM, "pad");
        ibuf = make(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
        lut_a = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_a");
        lut_b = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_b");
        sink = make(CDB_ATOM_GENERIC_ENUM, "sink");
        cdb_connect(pad->get_output_term_by_type(DB_OPORT_PAD_OUT, 0), ibuf->get_input_term_by_type(DB_IPORT_BUF_IN, 0));
        cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), lut_a->get_input_term_by_type(DB_IPORT_DATAA, 0));
        cdb_connect(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0), lut_b->get_input_term_by_type(DB_IPORT_DATAA, 0));
        cdb_connect(lut_a->get_output_term_by_type(DB_OPORT_COMBOUT, 0), cdb_add_input_term(sink, DB_IPORT_REFCLK, 1));
    }

    CDB_ATOM_NODE* make(CDB_ATOM_TYPE type, const char* name)
    {
        return cdb_create_atom(&netlist, type, HDB_INSTANCE_NAME::use(top, name));
    }

    static bool l_is_lut_b(const CDB_ATOM_NODE* a) { return a->get_string_hpath().ends_with("lut_b"); }

    static inline int s_case = 0;
    CDB_ATOM_NETLIST netlist;
    HDB_INSTANCE_NAME* top = nullptr;
    CDB_ATOM_NODE *pad = nullptr, *ibuf = nullptr, *lut_a = nullptr, *lut_b = nullptr, *sink = nullptr;
};

TEST_F(Navigation, DriversAndSinks)
{
    using namespace CUT_ATOM_UTIL;
    EXPECT_EQ(get_atom_via_atom_iterm(ibuf, DB_IPORT_BUF_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY), pad);
    EXPECT_EQ(get_atom_via_atom_iterm(pad, DB_IPORT_PAD_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY), nullptr);
    EXPECT_EQ(get_atom_via_atom_iterm(sink, DB_IPORT_REFCLK, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY), nullptr);
    EXPECT_EQ(get_atom_via_atom_iterm(sink, DB_IPORT_REFCLK, 1, false, nullptr, CDB_TRAVERSE_HIERARCHY), lut_a);
    EXPECT_EQ(get_input_term_by_type(sink, DB_IPORT_REFCLK), sink->get_input_term_by_type(DB_IPORT_REFCLK, 1));
    EXPECT_EQ(get_input_term_by_type(sink, DB_IPORT_DATAA), nullptr);

    EXPECT_EQ(get_atom_via_atom_oterm(ibuf, DB_OPORT_BUF_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY), lut_a);
    EXPECT_EQ(get_atom_via_atom_oterm(ibuf, DB_OPORT_BUF_OUT, 0, &l_is_lut_b, CDB_TRAVERSE_HIERARCHY), lut_b);
    std::vector<CDB_ATOM_NODE*> sinks{pad};   // appended to, not replaced
    get_atoms_via_atom_oterm(sinks, ibuf, DB_OPORT_BUF_OUT, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
    EXPECT_EQ(sinks, (std::vector<CDB_ATOM_NODE*>{pad, lut_a, lut_b}));
}

TEST_F(Navigation, PortKindMatchedForms)
{
    using namespace CUT_ATOM_UTIL;
    EXPECT_EQ(get_atom_via_atom_iterm_oterm(ibuf, DB_IPORT_BUF_IN, DB_OPORT_PAD_OUT), pad);
    EXPECT_EQ(get_atom_via_atom_iterm_oterm(ibuf, DB_IPORT_BUF_IN, DB_OPORT_BUF_OUT), nullptr);
    EXPECT_EQ(get_atom_via_atom_oterm_iterm(lut_a, DB_OPORT_COMBOUT, DB_IPORT_REFCLK), sink);
    EXPECT_EQ(get_atom_via_atom_oterm_iterm(lut_a, DB_OPORT_COMBOUT, DB_IPORT_DATAA), nullptr);
    std::vector<CDB_ATOM_NODE*> typed;
    get_atoms_via_atom_oterm_iterm_type(typed, ibuf, DB_OPORT_BUF_OUT, DB_IPORT_DATAA, CDB_ATOM_LCELL_COMB_ENUM);
    EXPECT_EQ(typed, (std::vector<CDB_ATOM_NODE*>{lut_a, lut_b}));
    typed.clear();
    get_atoms_via_atom_oterm_iterm_type(typed, ibuf, DB_OPORT_BUF_OUT, DB_IPORT_DATAA, CDB_ATOM_GENERIC_ENUM);
    EXPECT_TRUE(typed.empty());
}

TEST_F(Navigation, ExploreFunctorsFollowEveryTerminalInOrder)
{
    EXPECT_EQ(CUT_ATOM_UTIL::EXPLORE_ITERM()(lut_a), std::vector<CDB_ATOM_NODE*>{ibuf});
    EXPECT_TRUE(CUT_ATOM_UTIL::EXPLORE_ITERM()(pad).empty());
    EXPECT_EQ(CUT_ATOM_UTIL::EXPLORE_OTERM()(ibuf), (std::vector<CDB_ATOM_NODE*>{lut_a, lut_b}));
}

TEST_F(Navigation, CombinationalGroundIsAZeroMaskCell)
{
    AMM_ATOM_MOD_UTILITY amm;
    const CDB_ATOM_OTERM* a_out = lut_a->get_output_term_by_type(DB_OPORT_COMBOUT, 0);
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(a_out));   // no mask given
    amm.set_lutmask(lut_a, CDB_LUTMASK::get_gnd_mask(6), 6);
    EXPECT_TRUE(CUT_LCELL_UTIL::oterm_is_comb_gnd(a_out));
    amm.set_lutmask(lut_a, CDB_LUTMASK::imask(6, 0), 6);
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(a_out));
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(ibuf->get_output_term_by_type(DB_OPORT_BUF_OUT, 0)));
    EXPECT_FALSE(CUT_LCELL_UTIL::oterm_is_comb_gnd(nullptr));
}

} // namespace
