// The stand-in pieces behind the IO96B translator's own steps: block models with attribute
// definitions, the multiplexer model and its queries, the RZQ queries of I/O atoms, and the
// printf-style text helper.
#include <cdb/cdb_atom_node.h>
#include <cut/cut_atom_io.h>
#include <dbcm/dbcm_block_model.h>
#include <dbcm/dbcm_chip.h>
#include <dbcm/dbcm_device.h>
#include <gen/mem_detail.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_generic_muxes.h>
#include <udm/udm_routing.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/netlist_builder.h>
#include <sim/udm_muxes.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

TEST(DbcmBlockModel, DefinitionsArePerBlockTypeAndInternTheirValues)
{
    // ZSYM::use makes the symbol if need be, whereas ZSYM::get only looks it up and gives a null
    // symbol for unknown text. The test relies on that difference.
    DBCM_DEVICE device(ZSYM::use(1, "die"));
    const int a = sim::dbcm_add_block(device, 0, "model_type_a", "a");
    const int b = sim::dbcm_add_block(device, 0, "model_type_b", "b");
    // This holds only while nothing else in the program has made a symbol of this text, so the
    // value must stay unique to this test.
    EXPECT_TRUE(ZSYM::get(1, "MODEL_VALUE_ONLY_DEFINED_HERE").is_null());
    device.define_attribute("model_type_a", "sel", true, {"MODEL_VALUE_ONLY_DEFINED_HERE"});
    device.define_attribute("model_type_a", "kept", false);
    DBCM_CHIP chip(&device);

    // The definition is reached from a node through its block model, but it was made for the
    // node's type, so any block of model_type_a would find it.
    const DBCM_ATTRIBUTE_DEFINITION* sel =
        chip.get_instance(a).get_block_model()->get_attribute_definition(BCM_SYMBOL("sel"));
    ASSERT_NE(sel, nullptr);
    EXPECT_TRUE(sel->is_settable());
    EXPECT_EQ(sel->get_values(), std::vector<ZSYM>{ZSYM::get(1, "MODEL_VALUE_ONLY_DEFINED_HERE")});
    EXPECT_FALSE(ZSYM::get(1, "MODEL_VALUE_ONLY_DEFINED_HERE").is_null());
    const DBCM_ATTRIBUTE_DEFINITION* kept =
        chip.get_instance(a).get_block_model()->get_attribute_definition(BCM_SYMBOL("kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->is_settable());
    // A type without definitions, and the root as well, still has a block model to ask; the
    // missing attribute shows as nullptr.
    EXPECT_EQ(chip.get_instance(b).get_block_model()->get_attribute_definition(BCM_SYMBOL("sel")), nullptr);
    EXPECT_EQ(chip.get_instance(0).get_block_model()->get_attribute_definition(BCM_SYMBOL("sel")), nullptr);

    // Defining the same attribute of the same type again takes the place of the first definition,
    // here turning it from settable to not settable.
    device.define_attribute("model_type_a", "sel", false);
    EXPECT_FALSE(chip.get_instance(a).get_block_model()->get_attribute_definition(BCM_SYMBOL("sel"))->is_settable());
}

// Multiplexer types and routes are kept outside the device, by name, so they would carry over from
// one test to the next. The fixture resets them on both sides of each test, while device, bank and
// accessor are made anew with the fixture object.
class UdmMuxes : public ::testing::Test {
protected:
    void SetUp() override { sim::udm_mux_reset(); }
    void TearDown() override { sim::udm_mux_reset(); }

    DBCM_DEVICE device{ZSYM::use(1, "die")};
    int bank = sim::dbcm_add_block(device, 0, "io96", "bank");
    U2B2_GENERIC::ATOM_DATABASE_ACCESSOR accessor;

    // Child configurations are made from the bank's branch during this call, so a test adds its
    // blocks first. The result is given the address of device and must not outlive the fixture.
    std::unique_ptr<U2B2_CONFIG> config()
    {
        auto c = std::make_unique<U2B2_CONFIG>(BCM_SYMBOL("io96"), ZSYM::use(1, "io96"), &device);
        c->create_hier_config(device.get_tree().get_branch(bank));
        return c;
    }
};

// output name -> input name ("" unrouted) of a multiplexer's pairs.
std::map<std::string, std::string> l_names(const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS& pairs)
{
    const UDM_NAME_STYLE style;
    std::map<std::string, std::string> out;
    // A node is only a handle: its graph turns it into an instance port, which knows the port that
    // has the name. An output without a route has an empty second element, which must be tested
    // before it is dereferenced.
    for (const auto& [o, i] : pairs) {
        const UDM_PORT* port = o.get_graph()->get_unfolded_inst_port(o).get_port();
        out[port->get_name(style)] = i ? i->get_graph()->get_unfolded_inst_port(*i).get_port()->get_name(style) : "";
    }
    return out;
}

TEST_F(UdmMuxes, PairsGiveEveryOutputAndTheInputTheDesignRoutesItFrom)
{
    // The id is kept so that the routed input's node can be traced back to this very block further
    // down.
    const int wrap = sim::dbcm_add_block(device, sim::dbcm_add_path(device, bank, "x0/xssm"),
                                         "iofbradapt_ssm_wrapback_mux_w", "xwrap");
    sim::dbcm_add_block(device, bank, "not_a_mux", "plain");
    auto c = config();
    DBCM_CHIP chip(&device);
    // The query takes a path relative to the bank's configuration, while udm_route_mux names the
    // same block with the bank in front, as bank/x0/xssm/xwrap.
    const ZSYM_PATH path = U2B2_GENERIC::UTILS::read_path("x0/xssm/xwrap", "/");

    // Before any route is set the output is already listed, with no input beside it.
    EXPECT_EQ(l_names(U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, path, accessor, nullptr, "mux")),
              (std::map<std::string, std::string>{{"o_dout", ""}}));
    sim::udm_route_mux("bank/x0/xssm/xwrap", "o_dout", "i_muxin");
    const U2B2_GENERIC::MUX_OUT_TO_IN_PAIRS pairs =
        U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, path, accessor, nullptr, "mux");
    EXPECT_EQ(l_names(pairs), (std::map<std::string, std::string>{{"o_dout", "i_muxin"}}));
    // Dereferencing is allowed here because the check above has shown that the only pair has an
    // input.
    const UDM_ROUTING::NODE in = *pairs.begin()->second;
    EXPECT_EQ(in.get_graph()->get_unfolded_inst_port(in).get_block_id(), wrap);
    // The same port gives the same node again.
    EXPECT_EQ(*U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, path, accessor, nullptr, "mux").begin()->second, in);

    // A route to an input the type lacks routes nothing; another kind, no mux or no block: empty.
    sim::udm_route_mux("bank/x0/xssm/xwrap", "o_dout", "i_nothing");
    // The later route takes the place of the earlier one even though its input does not exist, so
    // o_dout goes from i_muxin back to unrouted.
    EXPECT_EQ(l_names(U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, path, accessor, nullptr, "mux")),
              (std::map<std::string, std::string>{{"o_dout", ""}}));
    EXPECT_TRUE(U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, path, accessor, nullptr, "lut").empty());
    EXPECT_TRUE(U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, U2B2_GENERIC::UTILS::read_path("plain", "/"),
                                                      accessor, nullptr, "mux")
                    .empty());
    EXPECT_TRUE(U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip, U2B2_GENERIC::UTILS::read_path("x9", "/"),
                                                      accessor, nullptr, "mux")
                    .empty());
}

TEST_F(UdmMuxes, PortsCarryTheirBusAndIndexAndANameStyleMayNameThemByBus)
{
    sim::dbcm_add_block(device, bank, "iophyadaptwr_mux2to1_2b", "m");
    auto c = config();
    DBCM_CHIP chip(&device);
    sim::udm_route_mux("bank/m", "o_dout_1", "i_din1_1");
    for (const auto& [o, i] : U2B2_GENERIC::find_mux_out_to_in_pair(c.get(), &chip,
                                                                     U2B2_GENERIC::UTILS::read_path("m", "/"), accessor,
                                                                     nullptr, "mux")) {
        // Only o_dout_1 was given a route, and a pair without an input has no port to look at.
        if (!i)
            continue;
        const UDM_PORT* port = i->get_graph()->get_unfolded_inst_port(*i).get_port();
        // The port i_din1_1 belongs to bus i_din1 at index 1, and both parts can be had without
        // taking the name apart.
        EXPECT_EQ(port->get_bus()->get_name(), "i_din1");
        EXPECT_EQ(port->get_bus_index(), 1);
        EXPECT_EQ(port->get_name(UDM_NAME_STYLE{}), "i_din1_1");
        // This style builds the name from the bus, the given ':' and the index, where the default
        // style gives the port's own name.
        EXPECT_EQ(port->get_name(UDM_NAME_STYLE{{1, 0, 0, 0, 0, 0, 0}, '/', ':'}), "i_din1:1");
    }
    // A default node belongs to no instance; the graph still answers, with an instance port whose
    // port is null.
    EXPECT_EQ(UDM_ROUTING::GRAPH().get_unfolded_inst_port(UDM_ROUTING::NODE()).get_port(), nullptr);
}

TEST_F(UdmMuxes, PathsAreTheMatchingMultiplexersInTreeOrder)
{
    sim::dbcm_add_block(device, bank, "iofbradapt_phy_clk_mux", "p1");
    const int outer = sim::dbcm_add_block(device, bank, "iophyadaptwr_mux2to1_2b", "outer");
    sim::dbcm_add_block(device, outer, "iofbradapt_phy_clk_mux", "inner");
    sim::dbcm_add_block(device, bank, "not_a_mux", "plain");
    // A type defined here counts as a multiplexer from now on, which is why block t is found below
    // while plain is not.
    sim::udm_define_mux_type("test_mux_type", {{"a", "a", 0, false}, {"y", "y", 0, true}});
    sim::dbcm_add_block(device, bank, "test_mux_type", "t");
    auto c = config();
    DBCM_CHIP chip(&device);
    const auto texts = [&](const U2B2_GENERIC::INSTANCE_FILTER& f, const std::string& kind) {
        std::vector<std::string> out;
        for (const ZSYM_PATH& p : U2B2_GENERIC::find_mux_paths(c.get(), &chip, accessor, nullptr, f, kind))
            out.push_back(p.to_string("/"));
        return out;
    };
    const auto all = [](const DBCM_INSTANCE&) { return true; };
    // Tree order puts a block before its children and those before its next sibling, so
    // outer/inner comes ahead of t although t lies higher up.
    EXPECT_EQ(texts(all, "mux"), (std::vector<std::string>{"p1", "outer", "outer/inner", "t"}));
    // The filter sees the instance, whose tree bears the name of its type. Refusing outer does not
    // hide what lies below it: outer/inner is still found.
    EXPECT_EQ(texts([](const DBCM_INSTANCE& i) { return i.get_tree()->name().name() == "iofbradapt_phy_clk_mux"; },
                    "mux"),
              (std::vector<std::string>{"p1", "outer/inner"}));
    EXPECT_TRUE(texts(all, "lut").empty());
    // The reset forgets test_mux_type but not the types known from the start. Block t stays in the
    // tree and is simply no longer taken for a multiplexer.
    sim::udm_mux_reset();
    EXPECT_EQ(texts(all, "mux"), (std::vector<std::string>{"p1", "outer", "outer/inner"}));
}

TEST(CutAtomIoRzq, IdsAndCyclesComeFromTheAtomsParameters)
{
    sim::netlist_builder n;
    CDB_ATOM_NODE* buffer = n.add_atom(CDB_ATOM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* bare = n.add_atom(CDB_ATOM_IO_IBUF_ENUM, "bare");
    CDB_ATOM_NODE* byte = n.add_atom(CDB_ATOM_GENERIC_ENUM, "byte");
    CDB_ATOM_NODE* odd = n.add_atom(CDB_ATOM_GENERIC_ENUM, "odd");
    std::string why;
    ASSERT_TRUE(n.set_parameter(buffer, "rzq_id", "1", &why)) << why;
    // The text is a list of port:cycle pairs, so port 0 has cycle 1, port 3 has cycle 0 and port
    // 12 has cycle 1.
    ASSERT_TRUE(n.set_parameter(byte, "rzq_rx_cycles", "0:1,3:0,12:1", &why)) << why;
    ASSERT_TRUE(n.set_parameter(byte, "rzq_tx_cycles", "3:1", &why)) << why;
    // An entry whose port is not a number must not stop the query; the cases below expect -1 for
    // this atom.
    ASSERT_TRUE(n.set_parameter(odd, "rzq_rx_cycles", "x:1", &why)) << why;

    EXPECT_EQ(CUT_ATOM_IO::get_rzq_id(buffer), 1);
    // -1 stands for no id, whether the parameter is missing or there is no atom at all.
    EXPECT_EQ(CUT_ATOM_IO::get_rzq_id(bare), -1);
    EXPECT_EQ(CUT_ATOM_IO::get_rzq_id(nullptr), -1);
    // The side selects the parameter: port 3 has cycle 0 under RX but 1 under TX, and OE has no
    // list, which gives -1. Port 1 also gives -1, so the 12 in the list is compared as a whole
    // number and not by its first digit.
    const struct {
        const CDB_ATOM_NODE* atom;
        int port;
        const char* side;
        int cycle;
    } cases[] = {
        {byte, 0, "RX", 1}, {byte, 3, "RX", 0}, {byte, 12, "RX", 1}, {byte, 1, "RX", -1}, {byte, 3, "TX", 1},
        {byte, 0, "TX", -1}, {byte, 3, "OE", -1}, {bare, 0, "RX", -1}, {odd, 0, "RX", -1}, {nullptr, 0, "RX", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUT_ATOM_IO::get_rzq_cycle(c.atom, c.port, c.side), c.cycle) << c.port << " " << c.side;
}

TEST(MemDetail, RawSprintfFormatsLikePrintf)
{
    EXPECT_EQ(MEM_DETAIL::stl_raw_sprintf("x0/xio12_%d/xp2c", 7), "x0/xio12_7/xp2c");
    // The field %02d pads 3 to 03, so width and fill are honoured as in printf.
    EXPECT_EQ(MEM_DETAIL::stl_raw_sprintf("%s-%02d", "a", 3), "a-03");
    // A null format gives an empty string, so it has to be caught before any formatting is done.
    EXPECT_EQ(MEM_DETAIL::stl_raw_sprintf(nullptr), "");
}

} // namespace
