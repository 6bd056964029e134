/*
 * Exercises a store that keeps typed parameters per atom and is reached by several routes: by
 * field number through the CGA interface, by interned name through the dynamic view, and by text
 * through the sim helpers. A value written by one route must be readable by the others, and
 * writes, accepted or refused, leave a line in the shared journal. The tests separate two kinds of
 * failure: a refused value returns false and keeps the old one, while misuse such as a null atom
 * or an unknown name raises an internal error. The fixture resets store and journal, because
 * counts and line indexes are compared exactly.
 */
#include <cga/cdb_atom_dynamic.h>
#include <cga/cga_interface.h>
#include <cga/cga_param_enums.h>
#include <cut/cut_atom_safe_set.h>
#include <msg/msg_internal_error.h>
#include <sim/journal.h>
#include <sim/parameters.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using PARAM = ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE>;
using VALUE_SYM = ZSYM_SCOPED_SYMBOL<CGA_ENUM_DATA_VALUE_NAMESPACE>;

// Atoms are only keys to the store: distinct addresses of local objects stand in for them.
class CgaStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::parameters_reset();
        sim::journal().reset();
    }
    // The store is keyed by the addresses of m_slots, which end with the fixture. Clearing it here
    // keeps a later object at the same address from inheriting values.
    void TearDown() override { sim::parameters_reset(); }

    // The result is an address to pass around and must never be dereferenced, as there is an int
    // behind it. The index is not checked and has to be 0 to 3.
    CDB_ATOM_NODE* atom(int i) { return reinterpret_cast<CDB_ATOM_NODE*>(&m_slots[i]); }
    std::vector<std::string> journal_lines() const { return sim::journal().events_of("parameter"); }

    // Fetched while the fixture is constructed, before SetUp runs, so the pointer has to stay
    // usable across parameters_reset.
    CGA_INTERFACE* cga = cga_current_interface();

private:
    int m_slots[4] = {};
};

// Turns the outcome of a call into text. A call that raises nothing gives "no internal error", so
// the comparison in the test fails with a readable message; exceptions of other types pass
// through.
std::string l_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e.text();
    }
    return "no internal error";
}

TEST_F(CgaStore, EachKindRoundTrips)
{
    CDB_ATOM_NODE* a = atom(0);
    bool b = false;
    EXPECT_TRUE(cga->set_bool_data(a, CGA_BOOL_IOPLL_C4_OUT_EN, true));
    EXPECT_TRUE(cga->get_bool_data(a, CGA_BOOL_IOPLL_C4_OUT_EN, &b));
    EXPECT_TRUE(b);

    int i = 0;
    EXPECT_TRUE(cga->set_int_data(a, CGA_INT_IOPLL_PLACEMENT_INDEX, -13));
    EXPECT_TRUE(cga->get_int_data(a, CGA_INT_IOPLL_PLACEMENT_INDEX, &i));
    EXPECT_EQ(i, -13);

    unsigned u = 0;
    // Above the largest signed 32-bit value, 2147483647, so a detour through int would show.
    EXPECT_TRUE(cga->set_uint_data(a, CGA_UINT_WIDTH, 4000000000u));
    EXPECT_TRUE(cga->get_uint_data(a, CGA_UINT_WIDTH, &u));
    EXPECT_EQ(u, 4000000000u);

    ZTL_ENUM_TYPE<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM> clkin;
    // Written as a bare number, read back into a typed enumeration that also knows the value's
    // name.
    EXPECT_TRUE(cga->set_enum_data(a, CGA_ENUM_PLL_CLKIN_0_SRC, 6));
    EXPECT_TRUE(cga->get_enum_data(a, CGA_ENUM_PLL_CLKIN_0_SRC, &clkin));
    EXPECT_TRUE(clkin.is_valid());
    EXPECT_EQ(clkin.get_value(), CDB_IOPLL_PLL_CLKIN_0_SRC_6);
    EXPECT_STREQ(clkin.cname(), "PLL_CLKIN_0_SRC_6");

    BIG_TIME t;
    BIG_TIME vco;
    ASSERT_TRUE(vco.set_time("1200 MHz", true));
    EXPECT_TRUE(cga->set_time_data(a, CGA_TIME_VCO_FREQUENCY, vco));
    EXPECT_TRUE(cga->get_time_data(a, CGA_TIME_VCO_FREQUENCY, &t));
    EXPECT_EQ(t.get_unit(), BIG_TIME::HZ);
    EXPECT_EQ(t.get_value(), 1200000000);

    ZTL_BOOL_VECTOR bits;
    bits = "101011";
    ZTL_BOOL_VECTOR v;
    EXPECT_TRUE(cga->set_bitvec_data(a, CGA_BITVEC_LANE_TILE_GROUP, bits));
    EXPECT_TRUE(cga->get_bitvec_data(a, CGA_BITVEC_LANE_TILE_GROUP, &v));
    EXPECT_EQ(v.to_string(), "101011");

    // One value of each of the six kinds now sits on the same atom, and none has replaced another.
    EXPECT_EQ(sim::parameters_count(a), 6u);
}

TEST_F(CgaStore, UnsetOrOtherKindReadsFailAndLeaveTheOutputAlone)
{
    CDB_ATOM_NODE* a = atom(0);
    ZTL_ENUM_TYPE<CDB_IOPLL_IOPLL_TYPE_ENUM> type;
    EXPECT_FALSE(cga->get_enum_data(a, CGA_ENUM_IOPLL_TYPE, &type));
    EXPECT_FALSE(type.is_valid());
    // The number alone cannot tell an unset field from a stored 0, which is itself a PLL type;
    // is_valid or the return value has to be checked.
    EXPECT_EQ(type.get_int_value(), 0);

    // Starts from a value other than the default, so a failed read that cleared its output would
    // be noticed.
    type.set_value(CDB_IOPLL_IOPLL_TYPE_2);
    // Gives the atom some data, so the failure that follows is about the field and not about an
    // unknown atom.
    ASSERT_TRUE(cga->set_int_data(a, CGA_INT_IOPLL_C_CNT_0_HI_DIV, 5));
    EXPECT_FALSE(cga->get_enum_data(a, CGA_ENUM_IOPLL_TYPE, &type));
    EXPECT_EQ(type.get_value(), CDB_IOPLL_IOPLL_TYPE_2);

    // The same number asked as another kind is not the value written.
    bool b = true;
    EXPECT_FALSE(cga->get_bool_data(a, static_cast<CGA_BOOL_DATA_ENUM>(557), &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(cga->has_data(a, CGA_BOOL_DATA, 557));
    EXPECT_TRUE(cga->has_data(a, CGA_INT_IOPLL_C_CNT_0_HI_DIV));
    // Another atom has nothing.
    int i = 7;
    EXPECT_FALSE(cga->get_int_data(atom(1), CGA_INT_IOPLL_C_CNT_0_HI_DIV, &i));
    EXPECT_EQ(i, 7);
}

TEST_F(CgaStore, WritesOutsideTheTablesAreRefusedAndChangeNothing)
{
    CDB_ATOM_NODE* a = atom(0);
    ASSERT_TRUE(cga->set_enum_data(a, CGA_ENUM_IOPLL_TYPE, 3));
    // The return value is the only sign of the refusal to the caller; the read below still finds
    // 3.
    EXPECT_FALSE(cga->set_enum_data(a, CGA_ENUM_IOPLL_TYPE, 7));   // the PLL types are 0 to 3
    ZTL_ENUM_BASE held;
    EXPECT_TRUE(cga->get_enum_data(a, CGA_ENUM_IOPLL_TYPE, &held));
    EXPECT_EQ(held.get_int_value(), 3);

    EXPECT_FALSE(cga->set_int_data(a, static_cast<CGA_INT_DATA_ENUM>(12345), 1));
    EXPECT_FALSE(cga->has_data(a, CGA_INT_DATA, 12345));
    // A default BIG_TIME has no unit, and the journal prints it as "unset".
    EXPECT_FALSE(cga->set_time_data(a, CGA_TIME_VCO_FREQUENCY, BIG_TIME()));

    // A field without named values takes any number.
    EXPECT_TRUE(cga->set_enum_data(a, CGA_ENUM_IOPLL_ZDB_INPUT_CLUSTER, 1));
    EXPECT_TRUE(cga->set_enum_data(a, CGA_ENUM_REFCLK_TB_BANK_OFFSET, 5));

    const auto lines = journal_lines();
    // Three accepted and three refused writes make six lines; the reads and has_data calls add
    // none. Index 0 is the first accepted write, so the refusals start at 1.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "atom#1: refused enum 1662 = 7 (not a value of the field)");
    EXPECT_EQ(lines[2], "atom#1: refused int 12345 = 1 (no such field)");
    EXPECT_EQ(lines[3], "atom#1: refused time 78 = unset (a time without unit)");
}

TEST_F(CgaStore, NullAtomsAndOutputsAreInternalErrors)
{
    int i = 0;
    EXPECT_EQ(l_error_text([&] { cga->get_int_data(nullptr, CGA_INT_IOPLL_C_CNT_0_HI_DIV, &i); }), "atom != nullptr");
    EXPECT_EQ(l_error_text([&] { cga->set_bool_data(nullptr, CGA_BOOL_IOPLL_C0_OUT_EN, true); }), "atom != nullptr");
    // This field was never set on atom(0), so the output pointer is checked even when there would
    // be nothing to write to it.
    EXPECT_EQ(l_error_text([&] { cga->get_enum_data(atom(0), CGA_ENUM_IOPLL_FEEDBACK, nullptr); }), "value != nullptr");
    EXPECT_EQ(l_error_text([&] { cga->has_data(nullptr, CGA_ENUM_IOPLL_FEEDBACK); }), "atom != nullptr");
}

TEST_F(CgaStore, EveryWriteIsJournalledWithItsFieldAndValue)
{
    CDB_ATOM_NODE* a = atom(0);
    CDB_ATOM_NODE* b = atom(1);
    ASSERT_TRUE(cga->set_int_data(a, CGA_INT_IOPLL_C_CNT_4_HI_DIV, 5));
    // The field has named values, so the journal shows the name for 0. The pair count written next
    // has none and is shown as the plain number 2.
    ASSERT_TRUE(cga->set_enum_data(b, CGA_ENUM_A_RBREFCLK_REFCLK1_MUXIN_EN, 0));
    ASSERT_TRUE(cga->set_enum_data(a, CGA_ENUM_REFCLK_TB_PAIR_COUNT, 2));
    const auto lines = journal_lines();
    ASSERT_EQ(lines.size(), 3u);
    // Atoms without a namer are numbered in the order they turn up: a is written first and becomes
    // atom#1, b becomes atom#2, and a keeps its number in the third line.
    EXPECT_EQ(lines[0], "atom#1: iopll_c_cnt_4_hi_div [int 573] = 5");
    EXPECT_EQ(lines[1], "atom#2: a_rbrefclk_refclk1_muxin_en [enum 56425] = REFCLK1_MUXIN_EN_DISABLE_MUXIN_1");
    EXPECT_EQ(lines[2], "atom#1: refclk_tb_pair_count [enum 1674] = 2");

    sim::parameters_set_atom_namer([](const CDB_ATOM_NODE*) { return std::string("iopll_0"); });
    ASSERT_TRUE(cga->set_bool_data(a, CGA_BOOL_IOPLL_C0_OUT_EN, false));
    // The namer is set through a free function and is not tied to this fixture. It is removed at
    // once because other tests expect the atom#n form.
    sim::parameters_set_atom_namer(nullptr);
    EXPECT_EQ(journal_lines().back(), "iopll_0: iopll_c0_out_en [bool 920] = false");
}

TEST_F(CgaStore, TheThreeRoutesSeeTheSameValue)
{
    CDB_ATOM_NODE* a = atom(0);
    CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(a);
    ASSERT_NE(dynamic, nullptr);

    // Written by field id, read by interned name and through the translator.
    ASSERT_TRUE(cga->set_int_data(a, CGA_INT_IOPLL_C_CNT_4_HI_DIV, 12));
    EXPECT_EQ(dynamic->get_int_parameter_value(PARAM("iopll_c_cnt_4_hi_div")), 12);
    // The translator turns the name into the field id at run time; the result is optional, hence
    // the check before it is dereferenced.
    const auto id = ztl_get_translator<CGA_INT_DATA_ENUM>().to_enum("iopll_c_cnt_4_hi_div");
    ASSERT_TRUE(id.has_value());
    int by_name = 0;
    EXPECT_TRUE(cga->get_int_data(a, *id, &by_name));
    EXPECT_EQ(by_name, 12);

    // Written by name, read by field id.
    ASSERT_TRUE(dynamic->set_enum_parameter_value(PARAM("CASCADE_MODE"), VALUE_SYM("CASCADE_MODE_UPSTREAM")));
    ZTL_ENUM_TYPE<CDB_DYNAMIC_PLL_CASCADE_MODE_ENUM> cascade;
    EXPECT_TRUE(cga->get_enum_data(a, CGA_ENUM_CASCADE_MODE, &cascade));
    EXPECT_EQ(cascade.get_value(), CDB_DYNAMIC_PLL_CASCADE_MODE_UPSTREAM);

    // An enumeration written by number is read by name as its value symbol.
    ASSERT_TRUE(cga->set_enum_data(a, CGA_ENUM_PLL_VCO_FREQ_BAND_0, 19));
    // The number 19 comes back as the symbol PLL_FREQ_CLK0_BAND19, in the value namespace rather
    // than the parameter one.
    EXPECT_EQ(dynamic->get_enum_parameter_value(PARAM("pll_vco_freq_band_0")), VALUE_SYM("PLL_FREQ_CLK0_BAND19").sym());
    EXPECT_EQ(dynamic->get_enum_parameter_value(PARAM("pll_vco_freq_band_0")).get_namespace(),
              CGA_ENUM_DATA_VALUE_NAMESPACE::name_space());
    EXPECT_TRUE(dynamic->has_parameter_value(PARAM("pll_vco_freq_band_0")));

    // Written as text, read by field id.
    ASSERT_TRUE(sim::parameters_set_text(a, "reference_clock_frequency", "100 MHz"));
    BIG_TIME refclk;
    EXPECT_TRUE(cga->get_time_data(a, CGA_TIME_REFERENCE_CLOCK_FREQUENCY, &refclk));
    EXPECT_EQ(refclk, BIG_TIME(100, BIG_TIME::MHZ));
}

TEST_F(CgaStore, DynamicViewOfAnAtomIsOneObjectAndNullForNoAtom)
{
    CDB_ATOM_NODE* a = atom(0);
    EXPECT_EQ(CDB_ATOM_DYNAMIC::of(static_cast<CDB_ATOM_NODE*>(nullptr)), nullptr);
    // Later calls, const or not, must return this same pointer, so views can be compared by
    // address.
    CDB_ATOM_DYNAMIC* view = CDB_ATOM_DYNAMIC::of(a);
    EXPECT_EQ(CDB_ATOM_DYNAMIC::of(a), view);
    EXPECT_EQ(CDB_ATOM_DYNAMIC::of(static_cast<const CDB_ATOM_NODE*>(a)), view);
    EXPECT_EQ(view->get_atom(), a);
    EXPECT_NE(CDB_ATOM_DYNAMIC::of(atom(1)), view);
}

// A known but unset name is no error for the dynamic getters: they give a null symbol, false or 0.
// Since false and 0 can also be stored values, has_parameter_value is what tells the cases apart.
TEST_F(CgaStore, DynamicReadsOfUnsetParametersGiveNothing)
{
    const CDB_ATOM_DYNAMIC* pll = CDB_ATOM_DYNAMIC::of(atom(0));
    EXPECT_TRUE(pll->get_enum_parameter_value(PARAM("OUT_CLK_EXTERNAL_0_SOURCE")).is_null());
    EXPECT_FALSE(pll->get_bool_parameter_value(PARAM("CLK_SWITCH_MANUAL_EN")));
    EXPECT_EQ(pll->get_uint_parameter_value(PARAM("WIDTH")), 0u);
    EXPECT_FALSE(pll->has_parameter_value(PARAM("PROTOCOL_MODE")));
}

TEST_F(CgaStore, DynamicPllParametersByName)
{
    CDB_ATOM_DYNAMIC* pll = CDB_ATOM_DYNAMIC::of(atom(0));
    ASSERT_TRUE(pll->set_enum_parameter_value(PARAM("OUT_CLK_EXTERNAL_1_SOURCE"), VALUE_SYM("OUT_CLK_EXTERNAL_1_SOURCE_FBCLK")));
    EXPECT_EQ(pll->get_enum_parameter_value(PARAM("OUT_CLK_EXTERNAL_1_SOURCE")),
              VALUE_SYM("OUT_CLK_EXTERNAL_1_SOURCE_FBCLK").sym());
    ASSERT_TRUE(pll->set_bool_parameter_value(PARAM("CLK_SWITCH_AUTO_EN"), true));
    EXPECT_TRUE(pll->get_bool_parameter_value(PARAM("CLK_SWITCH_AUTO_EN")));

    // A value of another parameter is refused and the old value stays.
    EXPECT_FALSE(pll->set_enum_parameter_value(PARAM("OUT_CLK_EXTERNAL_1_SOURCE"), VALUE_SYM("OUT_CLK_EXTERNAL_0_SOURCE_FBCLK")));
    EXPECT_EQ(pll->get_enum_parameter_value(PARAM("OUT_CLK_EXTERNAL_1_SOURCE")),
              VALUE_SYM("OUT_CLK_EXTERNAL_1_SOURCE_FBCLK").sym());
    EXPECT_EQ(journal_lines().back(),
              "atom#1: refused OUT_CLK_EXTERNAL_1_SOURCE = OUT_CLK_EXTERNAL_0_SOURCE_FBCLK (not a value of the field)");

    // A field without named values goes by decimal text.
    ASSERT_TRUE(pll->set_enum_parameter_value(PARAM("refclk_tb_tile_count"), VALUE_SYM("3")));
    EXPECT_EQ(pll->get_enum_parameter_value(PARAM("refclk_tb_tile_count")), VALUE_SYM("3").sym());
}

TEST_F(CgaStore, ReferenceTreeChainParameters)
{
    CDB_ATOM_DYNAMIC* tree = CDB_ATOM_DYNAMIC::of(atom(0));
    ASSERT_TRUE(tree->set_enum_parameter_value(PARAM("MODE"), VALUE_SYM("MODE_DIRECT")));
    // Replaces the value written just before, so the dump has a single MODE line.
    ASSERT_TRUE(tree->set_enum_parameter_value(PARAM("MODE"), VALUE_SYM("MODE_BALANCED")));
    ASSERT_TRUE(tree->set_uint_parameter_value(PARAM("WIDTH"), 2));
    ASSERT_TRUE(tree->set_uint_parameter_value(PARAM("SOURCE"), 1));
    ASSERT_TRUE(tree->set_uint_parameter_value(PARAM("INDEX"), 2));
    // The dump is sorted by name and not by time of writing: MODE was written first, yet INDEX
    // leads.
    EXPECT_EQ(sim::parameters_dump(atom(0)),
              (std::vector<std::string>{"INDEX = 2", "MODE = MODE_BALANCED", "SOURCE = 1", "WIDTH = 2"}));
}

// Unlike a bad value, these are mistakes in the calling code: an unknown name, a getter of the
// wrong kind, or a symbol from the wrong namespace. Each raises an internal error whose text names
// the culprit.
TEST_F(CgaStore, DynamicMisuseIsAnInternalError)
{
    CDB_ATOM_DYNAMIC* pll = CDB_ATOM_DYNAMIC::of(atom(0));
    EXPECT_EQ(l_error_text([&] { pll->get_enum_parameter_value(PARAM("NO_SUCH_PARAMETER")); }),
              "unknown generic-atom parameter \"NO_SUCH_PARAMETER\"");
    EXPECT_EQ(l_error_text([&] { pll->get_bool_parameter_value(PARAM("PROTOCOL_MODE")); }),
              "parameter PROTOCOL_MODE is of kind enum, not bool");
    // The name is right but the symbol is made in namespace 8, which the message shows as
    // DB_IPORT, so matching text alone is not enough.
    EXPECT_EQ(l_error_text([&] { pll->get_enum_parameter_value(ZSYM::use(8, "PROTOCOL_MODE")); }),
              "Symbol DB_IPORT::PROTOCOL_MODE does not belong to namespace CGA_PARAM");
    // Here the parameter symbol is fine and the value symbol is the one from the wrong namespace.
    EXPECT_EQ(l_error_text([&] { pll->set_enum_parameter_value(PARAM("MODE"), ZSYM::use(7, "MODE_DIRECT")); }),
              "Symbol CGA_PARAM::MODE_DIRECT does not belong to namespace CGA_ENUM_VALUE");
}

TEST_F(CgaStore, ForgetDropsAnAtomsParameters)
{
    CDB_ATOM_NODE* a = atom(0);
    ASSERT_TRUE(cga->set_int_data(a, CGA_INT_REFCLK_NETWORK_NUMBER, 2));
    ASSERT_TRUE(cga->set_bool_data(a, CGA_BOOL_EMIF_PLLS_DUPLICATED, true));
    ASSERT_TRUE(cga->set_int_data(atom(1), CGA_INT_REFCLK_NETWORK_NUMBER, 3));
    sim::parameters_forget(a);
    EXPECT_FALSE(cga->has_data(a, CGA_INT_REFCLK_NETWORK_NUMBER));
    EXPECT_EQ(sim::parameters_count(a), 0u);
    // The number in brackets counts the parameters dropped, the int and the bool; the value on
    // atom(1) is not among them.
    EXPECT_EQ(journal_lines().back(), "atom#1: parameters forgotten (2)");
    int n = 0;
    EXPECT_TRUE(cga->get_int_data(atom(1), CGA_INT_REFCLK_NETWORK_NUMBER, &n));
    EXPECT_EQ(n, 3);
    sim::parameters_forget(a);   // nothing left: no effect
    // Three writes and one forget make four lines, so the second forget added none.
    EXPECT_EQ(journal_lines().size(), 4u);
}

TEST_F(CgaStore, CopyGivesTheDuplicateExactlyTheOriginalsParameters)
{
    CDB_ATOM_NODE* original = atom(0);
    CDB_ATOM_NODE* duplicate = atom(1);
    ASSERT_TRUE(cga->set_int_data(original, CGA_INT_REFCLK_NETWORK_NUMBER, 1));
    ASSERT_TRUE(cga->set_enum_data(original, CGA_ENUM_A_TNUM, 2));
    // Present only on the duplicate beforehand: the copy must remove it and not merge the two
    // sets.
    ASSERT_TRUE(cga->set_bool_data(duplicate, CGA_BOOL_USE_CORE_REFCLK, true));
    sim::parameters_copy(original, duplicate);
    EXPECT_EQ(sim::parameters_dump(duplicate), sim::parameters_dump(original));
    EXPECT_FALSE(cga->has_data(duplicate, CGA_BOOL_USE_CORE_REFCLK));
    // The count is that of the original's parameters, two; the one dropped from the duplicate is
    // not mentioned.
    EXPECT_EQ(journal_lines().back(), "atom#2: parameters copied from atom#1 (2)");

    // Writing to the duplicate afterwards must not reach the original, which shows that the values
    // are not shared.
    ASSERT_TRUE(cga->set_int_data(duplicate, CGA_INT_REFCLK_NETWORK_NUMBER, 5));
    int n = 0;
    EXPECT_TRUE(cga->get_int_data(original, CGA_INT_REFCLK_NETWORK_NUMBER, &n));
    EXPECT_EQ(n, 1);
}

// These setters return false where the plain interface would raise an error, as for a null atom.
// Their last argument turns up in the journal text, as in "(safe set, true)".
TEST_F(CgaStore, SafeSetsAnswerInsteadOfStopping)
{
    CDB_ATOM_NODE* a = atom(0);
    EXPECT_TRUE(CUT_ATOM_SAFE_SET::safe_set_enum_data(a, CGA_ENUM_PLL_VCO_FREQ_BAND_0, 19, true));
    // Not a value of the field, so the 19 set before must survive, as the read below confirms.
    EXPECT_FALSE(CUT_ATOM_SAFE_SET::safe_set_enum_data(a, CGA_ENUM_PLL_VCO_FREQ_BAND_0, 20, true));
    // 16 * 2 - 3 is 29, the number expected in the read and in the journal.
    EXPECT_TRUE(CUT_ATOM_SAFE_SET::safe_set_int_data(a, CGA_INT_IOPLL_PLACEMENT_INDEX, 16 * 2 - 3, false));
    EXPECT_FALSE(CUT_ATOM_SAFE_SET::safe_set_int_data(nullptr, CGA_INT_IOPLL_PLACEMENT_INDEX, 0, false));
    ZTL_ENUM_TYPE<CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM> band;
    EXPECT_TRUE(cga->get_enum_data(a, CGA_ENUM_PLL_VCO_FREQ_BAND_0, &band));
    EXPECT_EQ(band.get_int_value(), 19);
    int index = 0;
    EXPECT_TRUE(cga->get_int_data(a, CGA_INT_IOPLL_PLACEMENT_INDEX, &index));
    EXPECT_EQ(index, 29);
    const auto lines = journal_lines();
    // All four attempts are journalled, the two refused ones included; without an atom the line
    // begins with "no atom".
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "atom#1: pll_vco_freq_band_0 [enum 56370] = PLL_FREQ_CLK0_BAND19 (safe set, true)");
    EXPECT_EQ(lines[2], "atom#1: iopll_placement_index [int 482] = 29 (safe set, false)");
    EXPECT_EQ(lines[3], "no atom: refused int 482 = 0 (safe set, false)");
}

TEST_F(CgaStore, ParametersFromText)
{
    struct CASE {
        const char* name;
        const char* text;
        const char* dumped;
    };
    // The dump shows the stored form and not the text given: "on" becomes true, "1.2 GHz" becomes
    // hertz, "0x10" becomes 16, and the enumeration number "2" becomes its name.
    const CASE cases[] = {
        {"iopll_c_cnt_0_bypass_en", "on", "iopll_c_cnt_0_bypass_en = true"},
        {"vco_frequency", "1.2 GHz", "vco_frequency = 1200000000 Hz"},
        {"phase_shift_3", "1.5 ns", "phase_shift_3 = 1500 ps"},
        {"pll_vco_freq_band_1", "PLL_FREQ_CLK1_BAND7", "pll_vco_freq_band_1 = PLL_FREQ_CLK1_BAND7"},
        {"iopll_type", "2", "iopll_type = IOPLL_TYPE_2"},
        {"COMPENSATION_MODE", "COMPENSATION_MODE_ZDB", "COMPENSATION_MODE = COMPENSATION_MODE_ZDB"},
        {"lane_tile_group", "000101", "lane_tile_group = 000101"},
        {"WIDTH", "0x10", "WIDTH = 16"},
        {"iopll_placement_index", "-3", "iopll_placement_index = -3"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same atom, so without this the dump would also hold the parameters
        // of earlier cases.
        sim::parameters_reset();
        std::string error;
        EXPECT_TRUE(sim::parameters_set_text(atom(0), c.name, c.text, &error)) << error;
        EXPECT_EQ(sim::parameters_dump(atom(0)), std::vector<std::string>{c.dumped});
    }
}

TEST_F(CgaStore, TextsThatAreNoValueOfTheParameterAreRefused)
{
    struct CASE {
        const char* name;
        const char* text;
        const char* error;
    };
    // A text has to fit as a whole: "4x" is not cut down to 4, "-1" is not wrapped to a large
    // unsigned number, and "012" fails because 2 is not a bit.
    const CASE cases[] = {
        {"no_such_parameter", "1", "no parameter named \"no_such_parameter\""},
        {"use_core_refclk", "maybe", "\"maybe\" is not a boolean"},
        {"iopll_type", "9", "\"9\" is not a value of CDB_IOPLL_IOPLL_TYPE_ENUM"},
        {"WIDTH", "-1", "\"-1\" is not an unsigned integer"},
        {"clock_to_compensate", "4x", "\"4x\" is not an integer"},
        {"vco_frequency", "fast", "\"fast\" is not a time or a frequency"},
        {"lane_tile_group", "012", "\"012\" is not a bit text"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(sim::parameters_set_text(atom(0), c.name, c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    // There is no reset between the cases, so a value left behind by any of the seven would show
    // up here.
    EXPECT_EQ(sim::parameters_count(atom(0)), 0u);
}

} // namespace
