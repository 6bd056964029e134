/*
 * Checks the netlist editor on a three-atom design, rebuilt for each test through the cdb calls
 * and not through the editor itself. A test makes edits, then reads back drivers and fan-out from
 * the terminals, and several also count journal lines, which start from zero because SetUp clears
 * the journal last. Tests that rewire several atoms end with expect_consistent, which compares
 * both ends of each connection. LUT masks, duplication and refusals on locked objects are covered
 * as well.
 */
#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_util.h>
#include <hdb/hdb_instance_name.h>
#include <sim/journal.h>
#include <sim/parameters.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A small design: a clock pin's input buffer driving two combinational cells.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        // The counter gives each test its own root, amm_test_1, amm_test_2 and so on, so instance
        // names from different tests never coincide.
        top = HDB_INSTANCE_NAME::from_path("amm_test_" + std::to_string(++s_case));
        ibuf = make(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
        lut_a = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_a");
        lut_b = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_b");
        cdb_connect(out(ibuf, DB_OPORT_BUF_OUT), in(lut_a, DB_IPORT_DATAA));
        cdb_connect(out(ibuf, DB_OPORT_BUF_OUT), in(lut_b, DB_IPORT_DATAA));
        // Drops whatever building the design recorded, so tests can compare exact event counts.
        sim::journal().reset();
    }

    CDB_ATOM_NODE* make(CDB_ATOM_TYPE type, const char* name)
    {
        return cdb_create_atom(&netlist, type, HDB_INSTANCE_NAME::use(top, name));
    }
    static CDB_ATOM_OTERM* out(CDB_ATOM_NODE* a, DB_OUTPUT_PORT_TYPE p, uint16_t i = 0)
    {
        return a->get_output_term_by_type(p, i);
    }
    static CDB_ATOM_ITERM* in(CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE p, uint16_t i = 0)
    {
        return a->get_input_term_by_type(p, i);
    }
    // Keeps the order of the fan-out chain, which tests rely on when they compare whole vectors.
    static std::vector<CDB_ATOM_ITERM*> fanout(const CDB_ATOM_OTERM* t)
    {
        std::vector<CDB_ATOM_ITERM*> sinks;
        for (CDB_ATOM_ITERM* s = t->get_first_fanout(CDB_TRAVERSE_RAW); s; s = s->get_next_fanout(CDB_TRAVERSE_RAW))
            sinks.push_back(s);
        return sinks;
    }
    // Driver and fan-out agree on both ends for every terminal of the netlist.
    void expect_consistent()
    {
        for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE_RAW)) {
            for (CDB_ATOM_OTERM* o : a->oterms())
                for (CDB_ATOM_ITERM* s : fanout(o))
                    EXPECT_EQ(s->get_source(CDB_TRAVERSE_NETLIST), o);
            for (CDB_ATOM_ITERM* i : a->iterms())
                if (CDB_ATOM_OTERM* src = i->get_source(CDB_TRAVERSE_NETLIST)) {
                    const auto sinks = fanout(src);
                    // Exactly one: 0 would mean the driver does not know this sink, 2 that the
                    // sink was linked twice.
                    EXPECT_EQ(std::count(sinks.begin(), sinks.end(), i), 1);
                }
        }
    }

    // Static because googletest constructs a new fixture object for every test.
    static inline int s_case = 0;
    CDB_ATOM_NETLIST netlist;
    HDB_INSTANCE_NAME* top = nullptr;
    CDB_ATOM_NODE* ibuf = nullptr;
    CDB_ATOM_NODE* lut_a = nullptr;
    CDB_ATOM_NODE* lut_b = nullptr;
    AMM_ATOM_MOD_UTILITY amm;
};

TEST_F(Editor, CreateGivesTheTypeTerminalsAndTheAskedOutput)
{
    CDB_ATOM_NODE* lut = amm.create(CDB_ATOM_LCELL_COMB_ENUM, DB_OPORT_COMBOUT, HDB_INSTANCE_NAME::use(top, "wire"),
                                    &netlist);
    ASSERT_NE(lut, nullptr);
    EXPECT_TRUE(lut->is_lcell_comb());
    EXPECT_NE(in(lut, DB_IPORT_DATAA), nullptr);
    EXPECT_NE(out(lut, DB_OPORT_COMBOUT), nullptr);
    EXPECT_EQ(lut->get_string_hpath(), top->get_hierarchy_path() + "|wire");

    // This overload takes an existing atom in place of a netlist; the new atom lands in the
    // netlist of lut_a.
    CDB_ATOM_NODE* generic = amm.create(CDB_ATOM_GENERIC_ENUM, DB_OPORT_BUF_OUT, lut_a, "near_lut_a");
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->get_parent_netlist(), &netlist);
    EXPECT_NE(out(generic, DB_OPORT_BUF_OUT), nullptr);   // added: the generic type has no terminals
    // One event for each of the two creates; adding the missing output to the generic atom does
    // not count as a further one.
    EXPECT_EQ(sim::journal().events_of("netlist").size(), 2u);
}

TEST_F(Editor, ConnectAddsAMissingDestinationAndMovesADrivenOne)
{
    CDB_ATOM_NODE* generic = make(CDB_ATOM_GENERIC_ENUM, "g");
    AMM_CONNECTION c;
    c.src_atom = lut_a;
    c.oport_type = DB_OPORT_COMBOUT;
    c.dst_atom = generic;
    c.iport_type = DB_IPORT_REFCLK;
    c.iport_index = 2;
    // The generic atom starts without terminals, so connect has to add REFCLK[2] before it can
    // join the two.
    ASSERT_TRUE(amm.connect(c, false));
    ASSERT_NE(in(generic, DB_IPORT_REFCLK, 2), nullptr);
    EXPECT_EQ(in(generic, DB_IPORT_REFCLK, 2)->get_source(CDB_TRAVERSE_NETLIST), out(lut_a, DB_OPORT_COMBOUT));

    // lut_b's input, driven by the buffer, is moved to lut_a's output.
    EXPECT_TRUE(amm.connect(out(lut_a, DB_OPORT_COMBOUT), lut_b, DB_IPORT_DATAA));
    // Only lut_a is left on the buffer: the move unlinked lut_b from its old driver as well as
    // linking the new one.
    EXPECT_EQ(fanout(out(ibuf, DB_OPORT_BUF_OUT)), std::vector<CDB_ATOM_ITERM*>{in(lut_a, DB_IPORT_DATAA)});
    expect_consistent();

    // With src_atom left unset, connect reports failure through its return value.
    AMM_CONNECTION no_source;
    no_source.dst_atom = generic;
    no_source.iport_type = DB_IPORT_REFCLK;
    EXPECT_FALSE(amm.connect(no_source, false));
}

TEST_F(Editor, DisconnectMoveInputAndMoveAllFanout)
{
    EXPECT_TRUE(amm.disconnect(in(lut_b, DB_IPORT_DATAA), false));
    // Disconnecting clears the driver but keeps the terminal, which is still found and read here.
    EXPECT_EQ(in(lut_b, DB_IPORT_DATAA)->get_source(CDB_TRAVERSE_NETLIST), nullptr);

    CDB_ATOM_NODE* generic = make(CDB_ATOM_GENERIC_ENUM, "g");
    // The connection moves, not the terminal: lut_a keeps an undriven DATAA, while REFCLK[1] is
    // added to the generic atom and takes over the buffer as its driver.
    EXPECT_TRUE(amm.move_input(lut_a, DB_IPORT_DATAA, 0, generic, DB_IPORT_REFCLK, 1));
    EXPECT_EQ(in(lut_a, DB_IPORT_DATAA)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
    EXPECT_EQ(in(generic, DB_IPORT_REFCLK, 1)->get_source(CDB_TRAVERSE_NETLIST), out(ibuf, DB_OPORT_BUF_OUT));
    EXPECT_FALSE(amm.move_input(lut_a, DB_IPORT_DATAA, 0, generic, DB_IPORT_REFCLK, 2));   // nothing drives it now

    // Gives the buffer a second sink again, after the generic atom's REFCLK[1], so the move below
    // has two sinks whose order can be checked.
    cdb_connect(out(ibuf, DB_OPORT_BUF_OUT), in(lut_a, DB_IPORT_DATAA));
    CDB_ATOM_NODE* lut_c = make(CDB_ATOM_LCELL_COMB_ENUM, "lut_c");
    EXPECT_TRUE(amm.move_all_fanout(out(ibuf, DB_OPORT_BUF_OUT), out(lut_c, DB_OPORT_COMBOUT)));
    EXPECT_TRUE(fanout(out(ibuf, DB_OPORT_BUF_OUT)).empty());
    // Sinks arrive in the order they had on the old driver: the generic input first, then lut_a.
    EXPECT_EQ(fanout(out(lut_c, DB_OPORT_COMBOUT)),
              (std::vector<CDB_ATOM_ITERM*>{in(generic, DB_IPORT_REFCLK, 1), in(lut_a, DB_IPORT_DATAA)}));
    expect_consistent();
}

TEST_F(Editor, LutMasksAndCombinationalGround)
{
    EXPECT_EQ(CDB_LUTMASK::imask(6, 0).bits(), 0xAAAAAAAAAAAAAAAAull);   // output follows input 0
    // Bit n of a mask is the output for input value n. With 2 inputs, input 1 is high for values 2
    // and 3, which sets bits 2 and 3: binary 1100, or 0xC.
    EXPECT_EQ(CDB_LUTMASK::imask(2, 1).bits(), 0xCull);
    EXPECT_EQ(CDB_LUTMASK::get_vcc_mask(6).bits(), ~0ull);
    // Two inputs have four input values, so only the low four bits are set.
    EXPECT_EQ(CDB_LUTMASK::get_vcc_mask(2).bits(), 0xFull);
    // A cell whose mask was never set yields an empty optional, not a zero mask, which would read
    // as constant ground.
    EXPECT_FALSE(amm_get_lutmask(lut_a).has_value());
    ASSERT_TRUE(amm.set_lutmask(lut_a, CDB_LUTMASK::imask(6, 0), 6));
    ASSERT_TRUE(amm_get_lutmask(lut_a).has_value());
    EXPECT_EQ(amm_get_lutmask(lut_a)->mask, CDB_LUTMASK::imask(6, 0));
    EXPECT_EQ(amm_get_lutmask(lut_a)->inputs, 6u);
    // Seven inputs would need 128 mask bits, and a mask has 64, enough for six.
    EXPECT_FALSE(amm.set_lutmask(lut_a, CDB_LUTMASK(), 7));
}

// Atom ids start again with every netlist: a mask must go with its atom, or the next netlist's
// atom of that id would read as a constant cell.
TEST_F(Editor, ALutMaskGoesWithItsNetlist)
{
    unsigned id = 0;
    {
        CDB_ATOM_NETLIST gone;
        CDB_ATOM_NODE* lut = cdb_create_atom(&gone, CDB_ATOM_LCELL_COMB_ENUM, HDB_INSTANCE_NAME::use(top, "gone"));
        ASSERT_TRUE(amm.set_lutmask(lut, CDB_LUTMASK::get_gnd_mask(6), 6));
        // Only the number outlives the block; the atom goes with its netlist.
        id = lut->get_id();
    }
    CDB_ATOM_NETLIST next;
    CDB_ATOM_NODE* lut = nullptr;
    // Creates atoms until one carries the old id. With ids counted from 0, an old id of 0 is
    // matched by the first atom; the bound stops the loop if none matches, and the assertion below
    // then fails.
    for (unsigned n = 0; n <= id && (lut == nullptr || lut->get_id() != id); ++n)
        lut = cdb_create_atom(&next, CDB_ATOM_LCELL_COMB_ENUM, HDB_INSTANCE_NAME::use(top, "next" + std::to_string(n)));
    ASSERT_EQ(lut->get_id(), id);
    EXPECT_FALSE(amm_get_lutmask(lut).has_value());
    // A ground mask left over from the old atom would make this true.
    EXPECT_FALSE(CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(lut));
}

TEST_F(Editor, DuplicateCopiesTypeParametersAndInputsButNoFanout)
{
    ASSERT_TRUE(cga_current_interface()->set_int_data(lut_a, CGA_INT_DATA_ENUM(514), 3));
    // Gives lut_a a sink, so that the empty fan-out of the copy below shows that sinks are left
    // behind.
    cdb_connect(out(lut_a, DB_OPORT_COMBOUT), in(lut_b, DB_IPORT_DATAA));
    CDB_ATOM_NODE* copy = nullptr;
    ASSERT_TRUE(amm.duplicate(lut_a, &copy, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_atom_type(), lut_a->get_atom_type());
    EXPECT_EQ(copy->get_parent_netlist(), &netlist);
    EXPECT_NE(copy->get_string_hpath().find("~lut_a_Duplicate"), std::string::npos) << copy->get_string_hpath();
    // Starts at 0, so the 3 expected below has to come from the copy.
    int value = 0;
    EXPECT_TRUE(cga_current_interface()->get_int_data(copy, CGA_INT_DATA_ENUM(514), &value));
    EXPECT_EQ(value, 3);
    // The copy becomes a further sink of the buffer; the input of lut_a stays connected.
    EXPECT_EQ(in(copy, DB_IPORT_DATAA)->get_source(CDB_TRAVERSE_NETLIST), out(ibuf, DB_OPORT_BUF_OUT));
    EXPECT_TRUE(fanout(out(copy, DB_OPORT_COMBOUT)).empty());
    expect_consistent();
    // A second copy gets a name of its own.
    CDB_ATOM_NODE* second = nullptr;
    // Same atom and same arguments as before, so the two names can differ only if duplicate makes
    // them unique.
    ASSERT_TRUE(amm.duplicate(lut_a, &second, 0));
    EXPECT_NE(second->get_instance_name(), copy->get_instance_name());
}

TEST_F(Editor, DeleteRemovesEveryConnection)
{
    // Deletes the driver of both cells, so each sink has to lose its source and none may point at
    // a freed terminal.
    ASSERT_TRUE(amm.delete_atom(ibuf, false, false));
    EXPECT_EQ(in(lut_a, DB_IPORT_DATAA)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
    EXPECT_EQ(in(lut_b, DB_IPORT_DATAA)->get_source(CDB_TRAVERSE_NETLIST), nullptr);
    EXPECT_EQ(netlist.get_atom_count(), 2u);
    expect_consistent();
}

TEST_F(Editor, LockedAtomsAndNetlistsAreRefused)
{
    cdb_set_modifiable(lut_b, false);
    EXPECT_FALSE(amm.disconnect(in(lut_b, DB_IPORT_DATAA), false));
    EXPECT_FALSE(amm.delete_atom(lut_b, false, false));
    EXPECT_EQ(in(lut_b, DB_IPORT_DATAA)->get_source(CDB_TRAVERSE_NETLIST), out(ibuf, DB_OPORT_BUF_OUT));
    // Locking the netlist blocks creation, which reports it with a null pointer where the edits
    // above return false.
    cdb_set_modifiable(&netlist, false);
    EXPECT_EQ(amm.create(CDB_ATOM_GENERIC_ENUM, -1, HDB_INSTANCE_NAME::use(top, "x"), &netlist), nullptr);
    const auto lines = sim::journal().events_of("netlist");
    // One line each for the refused disconnect, delete and create; the locking itself adds none.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines)
        EXPECT_EQ(l.rfind("refused ", 0), 0u) << l;
}

TEST_F(Editor, EveryEditIsJournalled)
{
    CDB_ATOM_OTERM* named = nullptr;
    ASSERT_TRUE(amm.prepare_named_output(&named, lut_a, "outclk_wire", DB_OPORT_COMBOUT, 0));
    // The existing output is renamed and handed back, not replaced by a new terminal.
    EXPECT_EQ(named, out(lut_a, DB_OPORT_COMBOUT));
    EXPECT_NE(named->get_string_hpath().find("outclk_wire"), std::string::npos);
    // The results of these two calls are not checked here; the journal lines below show that both
    // edits took place.
    amm.disconnect(in(lut_a, DB_IPORT_DATAA), false);
    amm.connect(out(ibuf, DB_OPORT_BUF_OUT), lut_a, DB_IPORT_DATAA);
    const auto lines = sim::journal().events_of("netlist");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("name ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("disconnect ", 0), 0u);
    EXPECT_NE(lines[2].find("DB_OPORT_BUF_OUT[0] -> "), std::string::npos) << lines[2];
}

} // namespace
