// With "refclk_dump_connection_created" on when the library loads, every refclk0 link the wiring
// of families 28 and 29 makes is said in one level-2 debug line; a refused one is not.
#include "refclk_test_support.h"

#include "sim/journal.h"

#include <pcc/pcc_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wires two atoms on partner sites into a network, then asks for one more link into an input that
// network already drives, and compares the journal's "connecting" lines with the two links made.
// The expected list is ordered, so it also fixes which direction is linked first.
TEST(TbWiringDump, OneDebugLinePerConnectionMade)
{
    refclk_bench bench(sim::gen8_params{.rows = {8}});
    bench.create_device();
    // Must precede the set-up, which finds atoms by id in this netlist.
    PFLOW_ENV::get()->set_atom_netlist(bench.netlist.top());
    const std::vector<FPP_LOCATION*>& row = bench.refclk->refclk_loc_info().get_refclk_locs(10);
    // Site 1 has its parity set, site 0 is its partner.
    CDB_ATOM_NODE* clear = bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "clear");
    CDB_ATOM_NODE* set = bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "set");
    CDB_ATOM_NODE* late = bench.netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "late");
    bench.constraints.add(clear, row[0]);
    bench.constraints.add(set, row[1]);
    bench.constraints.add(late, row[1]);
    sim::journal().reset();
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);

    // Only the returned record is deleted; the links stay in the netlist, so clear's PAIR_IN0 is
    // still driven by set below.
    delete bench.refclk->setup_refclk_network_tb({clear, set}, nullptr, {row[0], row[1]}, REFCLK_TYPE_EMIF_BALANCED,
                                                 false);
    EXPECT_FALSE(bench.refclk->safe_connect_ports(late, DB_OPORT_REFCLK0_PAIR_OUT0, 0, clear,
                                                  DB_IPORT_REFCLK0_PAIR_IN0, 0));

    std::vector<std::string> lines;
    // The prefix test drops other debug text, such as the "REFCLK_INPUT: refused" line.
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.text.rfind("connecting ", 0) == 0)
            lines.push_back(d.text);
    const std::string c = std::to_string(clear->get_id());
    const std::string s = std::to_string(set->get_id());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "connecting " + s + ", DB_OPORT_REFCLK0_PAIR_OUT0, 0 -> " + c + ", DB_IPORT_REFCLK0_PAIR_IN0, 0",
                         "connecting " + c + ", DB_OPORT_REFCLK0_PAIR_OUT1, 0 -> " + s + ", DB_IPORT_REFCLK0_PAIR_IN1, 0",
                     }));
    // The environment outlives bench, so its pointer is cleared before the netlist goes.
    PFLOW_ENV::get()->set_atom_netlist(nullptr);
}

} // namespace
