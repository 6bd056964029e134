/*
 * Checks the map from logical ports to configuration port handles, in which one key can hold
 * several typed values, and the separate list of register pairs kept beside it. Values go in
 * through map and come back through get, filtered by type, while two removal calls split the types
 * between them. The tests also fix the written text, which is sorted although the stored order is
 * that of the calls, and the journal entries that changes leave.
 */
#include "u2b2_test_support.h"

#include <u2b2/u2b2_port_map.h>

#include "sim/configuration_run.h"
#include "sim/journal.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using u2b2_test::bcm;
using u2b2_test::internal_error_text;

// Makes a symbol in the input port namespace, which appears in texts as the prefix DB_IPORT::.
ZSYM l_iport(const char* text) { return ZSYM::use(ZSYM_NS_IPORT, text); }

// Copies the values in storage order without sorting, so a comparison with the result checks the
// order too.
std::vector<long long> l_values(const U2B2_PORT_MAP_CONTAINER& c)
{
    std::vector<long long> v;
    for (size_t i = 0; i < c.num_stores(); ++i)
        v.push_back(c.storage_to_value(i));
    return v;
}

TEST(U2b2PortMapDb, AKeyHoldsSeveralValuesEachWithItsTypeInMappingOrder)
{
    U2B2_PORT_MAP_DB db;
    const U2B2_LOGICAL_PORT key{7, l_iport("DB_IPORT_BUF_IN"), 0, 0, 0};
    db.map(key, 30, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    db.map(key, 10, U2B2_PORT_MAP_TYPE_TIMING);
    db.map(key, 20, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    db.map(key, 40, U2B2_PORT_MAP_TYPE_POWER);
    db.map(key, 30, U2B2_PORT_MAP_TYPE_TOP_LEVEL);   // the same pair again is a value of its own

    // Of the values 30, 10, 20, 40 and 30, filtering by top level drops 10 (timing) and 40 (power)
    // and leaves 30, 20, 30, with the repeat kept.
    const U2B2_PORT_MAP_CONTAINER top = db.get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    EXPECT_EQ(l_values(top), (std::vector<long long>{30, 20, 30}));
    EXPECT_FALSE(top.is_single_elem());
    EXPECT_TRUE(top.has_type(U2B2_PORT_MAP_TYPE_TOP_LEVEL));
    EXPECT_FALSE(top.has_type(U2B2_PORT_MAP_TYPE_TIMING));

    const U2B2_PORT_MAP_CONTAINER timing = db.get(key, U2B2_PORT_MAP_TYPE_TIMING);
    EXPECT_TRUE(timing.is_single_elem());
    EXPECT_EQ(timing.storage_to_value(0), 10);
    EXPECT_EQ(l_values(db.get(key, U2B2_PORT_MAP_TYPE_POWER)), (std::vector<long long>{40}));
    // The only timing value is at index 0, so index 1 is just past the end. The error text is the
    // condition that failed.
    EXPECT_EQ(internal_error_text([&] { (void)timing.storage_to_value(1); }), "index < num_stores()");
}

TEST(U2b2PortMapDb, KeysDifferByEveryField)
{
    U2B2_PORT_MAP_DB db;
    const ZSYM port = l_iport("DB_IPORT_BUF_IN");
    db.map({7, port, 0, 0, 0}, 1, U2B2_PORT_MAP_TYPE_TIMING);
    // Each key differs from the mapped one in exactly one field, so a field left out of the
    // comparison would make one of them match.
    const U2B2_LOGICAL_PORT others[] = {
        {8, port, 0, 0, 0},
        {7, l_iport("DB_IPORT_OBUF_IN"), 0, 0, 0},
        {7, port, 1, 0, 0},
        {7, port, 0, 1, 0},
        {7, port, 0, 0, 1},
    };
    for (const U2B2_LOGICAL_PORT& k : others) {
        SCOPED_TRACE(k.to_string());
        EXPECT_TRUE(db.get(k, U2B2_PORT_MAP_TYPE_TIMING).empty());
        // Asked after get, this also shows that looking up an absent key does not create it.
        EXPECT_FALSE(db.has_key(k));
    }
    EXPECT_TRUE(db.get({7, port, 0, 0, 0}, U2B2_PORT_MAP_TYPE_TIMING).is_single_elem());
}

TEST(U2b2PortMapDb, UnmapRemovesTopLevelValuesAndTimingUnmapTheOthers)
{
    const U2B2_LOGICAL_PORT key{3, l_iport("DB_IPORT_BUF_IN"), 2, 0, 0};
    // The counts are the values expected to remain of each type after the removal. The member
    // pointer lets both removal calls run through the same body.
    struct CASE {
        const char* name;
        void (U2B2_PORT_MAP_DB::*remove)(const U2B2_LOGICAL_PORT&);
        size_t timing, top, power;
    };
    // The start is one timing, two top-level and one power value. unmap takes the two top-level
    // ones, leaving 1, 0, 1; timing_unmap takes timing and power, leaving 0, 2, 0.
    const CASE cases[] = {
        {"unmap", &U2B2_PORT_MAP_DB::unmap, 1, 0, 1},
        {"timing_unmap", &U2B2_PORT_MAP_DB::timing_unmap, 0, 2, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        U2B2_PORT_MAP_DB db;
        db.map(key, 1, U2B2_PORT_MAP_TYPE_TIMING);
        db.map(key, 2, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        db.map(key, 3, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
        db.map(key, 4, U2B2_PORT_MAP_TYPE_POWER);
        (db.*c.remove)(key);
        EXPECT_EQ(db.get(key, U2B2_PORT_MAP_TYPE_TIMING).num_stores(), c.timing);
        EXPECT_EQ(db.get(key, U2B2_PORT_MAP_TYPE_TOP_LEVEL).num_stores(), c.top);
        EXPECT_EQ(db.get(key, U2B2_PORT_MAP_TYPE_POWER).num_stores(), c.power);
        // Either call leaves some values behind, and a key stays as long as it has one.
        EXPECT_TRUE(db.has_key(key));
    }
    // Both together leave nothing; removing an absent key changes nothing.
    U2B2_PORT_MAP_DB db;
    db.map(key, 1, U2B2_PORT_MAP_TYPE_TIMING);
    db.map(key, 2, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    db.unmap(key);
    db.timing_unmap(key);
    EXPECT_FALSE(db.has_key(key));
    EXPECT_TRUE(db.empty());
    db.unmap(key);
    EXPECT_TRUE(db.empty());
}

TEST(U2b2LogicalPortFactory, RegisterKeysNameARegisterAndSetOneFlag)
{
    // The name is interned in the REGISTER namespace, so a register key cannot equal a key whose
    // port symbol comes from a port namespace.
    const U2B2_LOGICAL_PORT reg = U2B2_LOGICAL_PORT_FACTORY::create_register_port(12, "pll_e_reg", 0);
    const U2B2_LOGICAL_PORT unreg = U2B2_LOGICAL_PORT_FACTORY::create_unregister_port(12, "pll_e_reg", 3);
    const ZSYM name = ZSYM::use(ZSYM::use_namespace("REGISTER"), "pll_e_reg");
    EXPECT_EQ(reg.atom_id, 12u);
    EXPECT_EQ(reg.port, name);
    EXPECT_EQ(reg.port_index, 0);
    EXPECT_EQ(reg.register_flag, 1);
    EXPECT_EQ(reg.unregister_flag, 0);
    EXPECT_EQ(unreg.port, name);
    EXPECT_EQ(unreg.port_index, 3);
    EXPECT_EQ(unreg.register_flag, 0);
    EXPECT_EQ(unreg.unregister_flag, 1);
    EXPECT_FALSE(reg == unreg);
    EXPECT_EQ(reg.to_string(), "atom#12 REGISTER::pll_e_reg[0] register");
}

TEST(U2b2PortMapDb, RegisterPairsAreKeptInOrderAndTheTextIsSorted)
{
    DBCM_DEVICE device(bcm("die"));
    const int bank = sim::dbcm_add_block(device, 0, "tbio96fs_wr", "pio_1_0");
    // Port handles are the values the map stores; write needs the device to turn them back into
    // instance and port names.
    const long long clk = device.get_port_handle(bank, bcm("clk"));
    const long long d = device.get_port_handle(bank, bcm("d"));
    U2B2_PORT_MAP_DB db;
    // Atom 5 goes in before atom 4 so that call order and sorted order differ: register_pairs()
    // gives 5, 4 and the text gives 4, 5.
    db.unregister_map(5, clk, d);
    db.register_map(4, clk, d);
    ASSERT_EQ(db.register_pairs().size(), 2u);
    EXPECT_EQ(db.register_pairs()[0].atom_id, 5u);
    EXPECT_FALSE(db.register_pairs()[0].registered);
    EXPECT_TRUE(db.register_pairs()[1].registered);

    db.map({9, l_iport("DB_IPORT_OBUF_IN"), 0, 0, 0}, d, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    db.map({9, l_iport("DB_IPORT_BUF_IN"), 0, 0, 0}, clk, U2B2_PORT_MAP_TYPE_TIMING);
    std::ostringstream os;
    db.write(os, &device);
    // Mapped ports come first and pairs after them. DB_IPORT_BUF_IN was mapped last but sorts
    // ahead of DB_IPORT_OBUF_IN.
    EXPECT_EQ(os.str(),
              "atom#9 DB_IPORT::DB_IPORT_BUF_IN[0] type=0 -> pio_1_0:clk\n"
              "atom#9 DB_IPORT::DB_IPORT_OBUF_IN[0] type=1 -> pio_1_0:d\n"
              "pair atom#4 pio_1_0:clk pio_1_0:d register\n"
              "pair atom#5 pio_1_0:clk pio_1_0:d unregister\n");
}

TEST(U2b2PortMapDb, ChangesAreJournalled)
{
    sim::journal().reset();
    U2B2_PORT_MAP_DB db;
    const U2B2_LOGICAL_PORT key{1, l_iport("DB_IPORT_BUF_IN"), 0, 0, 0};
    // The value is a plain number here: mapping and journalling work without a device.
    db.map(key, 5, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    db.unmap(key);
    EXPECT_EQ(sim::journal().events_of("port_map"),
              (std::vector<std::string>{"map atom#1 DB_IPORT::DB_IPORT_BUF_IN[0] -> 5 type 1(top_level)",
                                        "unmap atom#1 DB_IPORT::DB_IPORT_BUF_IN[0] (1)"}));
}

} // namespace
