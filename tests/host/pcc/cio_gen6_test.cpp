// The I/O module stand-in: the I/O locations on a generated generation-6 device and on a small
// hand-built one, and the I/O cells of a design.
#include "pcc_test_support.h"

#include "cio/cio_gen6.h"
#include "sim/device.h"
#include "sim/devices/gen6.h"
#include "sim/journal.h"
#include "sim/placement_run.h"

#include <set>

namespace {

// Runs the I/O module alone through a placement run. A test makes a device current, adds atoms to
// m_netlist if it needs a design, calls run() and inspects the resulting locations and cells.
class CioGen6 : public ::testing::Test {
protected:
    CioGen6() { sim::journal().reset(); }
    // The environment is one shared object, so a module left registered would take part in the
    // next test's run.
    ~CioGen6() override { PCC_ENV::get()->clear(); }

    // Needs a current device, so a current_device_scope must be alive in the caller. The module is
    // created anew for the run, because a run deletes the modules registered for it.
    sim::placement_result run()
    {
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        return sim::placement_run(m_netlist);
    }
    static size_t count(const FPP_DEVICE& device, const char* type)
    {
        return device.get_locations(FPP_SYMBOL(type)).size();
    }

    CDB_ATOM_NETLIST m_netlist;
};

TEST_F(CioGen6, TheConstructorInternsTheSymbolsOthersLookUp)
{
    // No device and no run are needed here: constructing the module is enough to make the symbols
    // known.
    std::unique_ptr<PCC_MODULE> module(CIO::create_gen6_module());
    EXPECT_EQ(module->name(), "CIO_GEN6");
    for (const char* text : {"IO_BANK", "IO_CLUSTER", "IO_PAD", "BONDED_IO_PAD", "IO_BANK_TYPE_HSSI"}) {
        SCOPED_TRACE(text);
        // A lookup gives a null symbol for a text that was not interned, so this fails for a name
        // the constructor left out.
        EXPECT_FALSE(FPP_SYMBOL::lookup(text).is_null());
    }
}

TEST_F(CioGen6, EveryBankClusterPadAndBufferOfTheDeviceGetsItsLocation)
{
    // Two columns of two sites; a site has one bank of four clusters of two pads.
    const sim::gen6_device gen6;
    // Makes gen6 the current device until the end of the test. It has to come before run(), which
    // takes the device from there and not as an argument.
    const sim::current_device_scope scope(gen6);
    const sim::placement_result result = run();
    ASSERT_TRUE(result.ok);
    const FPP_DEVICE& device = *result.device;
    // Two columns of two sites with one bank each give 4 banks, times four clusters 16, times two
    // pads 32, with one input and one output buffer to a pad.
    EXPECT_EQ(count(device, "IO_BANK"), 4u);
    EXPECT_EQ(count(device, "IO_CLUSTER"), 16u);
    EXPECT_EQ(count(device, "IO_PAD"), 32u);
    EXPECT_EQ(count(device, "IO_IBUF"), 32u);
    EXPECT_EQ(count(device, "IO_OBUF"), 32u);
    // And one I/O element per site, below every cluster of its site.
    EXPECT_EQ(count(device, "DIFF_IO_PAD"), 4u);
    // The sum, 120, equals the number of locations, so the module has made none of another kind.
    EXPECT_EQ(device.locations().size(), 4u + 16 + 3 * 32 + 4);
    // The line counts both buffer kinds together, 32 + 32 = 64. The netlist is empty, yet the
    // design step still reports, with zeros.
    EXPECT_EQ(sim::journal().events_of("module"),
              (std::vector<std::string>{"CIO_GEN6 create_device: 4 banks, 16 clusters, 32 pads, 64 buffers",
                                        "CIO_GEN6 create_design: 0 I/O cells in 0 clusters"}));

    for (unsigned column = 0; column < 2; ++column)
        for (unsigned site = 0; site < 2; ++site)
            for (unsigned k = 0; k < 4; ++k) {
                SCOPED_TRACE(testing::Message() << "column " << column << " site " << site << " cluster " << k);
                FPP_LOCATION* cluster = device.get_location_by_payload(gen6.cluster_gid(column, site, k));
                ASSERT_NE(cluster, nullptr);
                EXPECT_EQ(cluster->types(), std::vector<FPP_SYMBOL>{FPP_SYMBOL("IO_CLUSTER")});
                // Columns lie at x 1 and 3, sites at y 2 and 6. The cluster number does not enter,
                // so the four clusters of a site share one position.
                EXPECT_EQ(cluster->x(), int(1 + 2 * column));
                EXPECT_EQ(cluster->y(), int(2 + 4 * site));
                // Every pad of the generated device is bonded.
                EXPECT_TRUE(cluster->has_resource(FPP_SYMBOL("BONDED_IO_PAD")));
                FPP_LOCATION* bank = device.get_location_by_payload(gen6.bank_gid(column, site, 0));
                ASSERT_NE(bank, nullptr);
                EXPECT_EQ(bank->type(), FPP_SYMBOL("IO_BANK"));
                // The whole list is compared, so a second parent would fail as well.
                EXPECT_EQ(cluster->parents(), std::vector<FPP_LOCATION*>{bank});

                // Seven children are expected: the site's I/O element, and a pad and two buffers
                // for each of two pads. The element is expected under all four clusters of the
                // site, so it is a location with several parents.
                std::set<unsigned> expected{gen6.io_element_gid(column, site)}, children;
                for (unsigned pad = 0; pad < 2; ++pad) {
                    const sim::gen6_pin pin{k, pad};
                    expected.insert({gen6.pad_gid(column, site, pin), gen6.ibuf_gid(column, site, pin),
                                     gen6.obuf_gid(column, site, pin)});
                    FPP_LOCATION* ibuf = device.get_location_by_payload(gen6.ibuf_gid(column, site, pin));
                    ASSERT_NE(ibuf, nullptr);
                    EXPECT_EQ(ibuf->type(), FPP_SYMBOL("IO_IBUF"));
                    // Buffers hang directly in one cluster, so the search upwards must give this
                    // cluster and no other.
                    EXPECT_EQ(ibuf->get_ancestors_with_type(FPP_SYMBOL("IO_CLUSTER")),
                              std::vector<FPP_LOCATION*>{cluster});
                    FPP_LOCATION* pad_location = device.get_location_by_payload(gen6.pad_gid(column, site, pin));
                    ASSERT_NE(pad_location, nullptr);
                    EXPECT_EQ(pad_location->type(), FPP_SYMBOL("IO_PAD"));
                }
                for (const FPP_LOCATION* child : cluster->children())
                    children.insert(child->payload());
                // Comparing sets leaves the order of the children open; the small device below
                // checks that.
                EXPECT_EQ(children, expected);
                // Two children have this type; the one returned is pad 0.
                EXPECT_EQ(cluster->child(FPP_SYMBOL("IO_PAD"))->payload(), gen6.pad_gid(column, site, {k, 0}));
            }
}

// bank -> cluster A (a bonded pad, an input buffer) and cluster B (a pad the pad information does
// not know, an output buffer); a pad of no cluster; a cluster without a bank.
struct small_device {
    sim::device d;
    // The ids that add_block hands out. The locations carry them as payload, which is how the test
    // finds a block's location again.
    uint32_t bank, cluster_a, cluster_b, lone_cluster, pad_a, pad_b, loose_pad, lone_pad, ibuf, obuf;

    small_device()
    {
        const DEV_ELEMENT_ENUM bank_kind = DEV_ELEMENT_ENUM(4101), cluster_kind = DEV_ELEMENT_ENUM(4102);
        // A block names its parent by id, so the parent has to be added before its children.
        bank = d.add_block({.element = bank_kind, .name = "BANK"});
        cluster_a = d.add_block({.element = cluster_kind, .name = "CLUSTER_A", .parent = bank});
        pad_a = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "PAD_A", .parent = cluster_a});
        ibuf = d.add_block({.element = DEV_ELEMENT_IO_IBUF, .name = "IBUF_A", .parent = cluster_a});
        cluster_b = d.add_block({.element = cluster_kind, .name = "CLUSTER_B", .parent = bank});
        // Added before the pad of its cluster, the reverse of cluster A, so that the child order
        // can show it follows the blocks and not their types.
        obuf = d.add_block({.element = DEV_ELEMENT_IO_OBUF, .name = "OBUF_B", .parent = cluster_b});
        pad_b = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "PAD_B", .parent = cluster_b});
        loose_pad = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "LOOSE_PAD"});
        lone_cluster = d.add_block({.element = cluster_kind, .name = "LONE_CLUSTER"});
        lone_pad = d.add_block({.element = DEV_ELEMENT_IO_PAD, .name = "LONE_PAD", .parent = lone_cluster});
        // Having a pad block is not enough to be bonded; the pad must also be entered here. PAD_B
        // is left out, which is what sets cluster B apart.
        d.add_pad(pad_a);
        d.add_pad(loose_pad);
        d.add_pad(lone_pad);
    }
};

TEST_F(CioGen6, OnlyAClusterWithABondedPadCarriesBondedIoPad)
{
    // Declared before the scope that refers to its device, so it is destroyed after it.
    const small_device s;
    const sim::current_device_scope scope(s.d);
    const sim::placement_result result = run();
    ASSERT_TRUE(result.ok);
    const FPP_DEVICE& device = *result.device;
    FPP_LOCATION* a = device.get_location_by_payload(s.cluster_a);
    FPP_LOCATION* b = device.get_location_by_payload(s.cluster_b);
    FPP_LOCATION* lone = device.get_location_by_payload(s.lone_cluster);
    // A missing location would make the checks below follow a null pointer, so the test stops here
    // instead.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(lone, nullptr);
    EXPECT_TRUE(a->has_resource(FPP_SYMBOL("BONDED_IO_PAD")));
    EXPECT_FALSE(b->has_resource(FPP_SYMBOL("BONDED_IO_PAD")));
    // The resource depends on the cluster's own pads: this one has a bonded pad and carries it
    // although it has no bank.
    EXPECT_TRUE(lone->has_resource(FPP_SYMBOL("BONDED_IO_PAD")));
    // Children in block order; the loose pad has no cluster and no location.
    EXPECT_EQ(names_of(a->children()), (std::vector<std::string>{"PAD_A", "IBUF_A"}));
    EXPECT_EQ(names_of(b->children()), (std::vector<std::string>{"OBUF_B", "PAD_B"}));
    EXPECT_EQ(device.get_location_by_payload(s.loose_pad), nullptr);
    // A cluster without a bank still gets its location, as a root.
    EXPECT_TRUE(lone->parents().empty());
    FPP_LOCATION* bank = device.get_location_by_payload(s.bank);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(names_of(bank->children()), (std::vector<std::string>{"CLUSTER_A", "CLUSTER_B"}));
    EXPECT_EQ(count(device, "IO_BANK"), 1u);
    // CLUSTER_A, CLUSTER_B and LONE_CLUSTER; the loose pad does not cause a cluster to be made for
    // it.
    EXPECT_EQ(count(device, "IO_CLUSTER"), 3u);
}

TEST_F(CioGen6, IoAtomsGetCellsUnderTheClusterCellOfTheirPad)
{
    const sim::gen6_device gen6;
    const sim::current_device_scope scope(gen6);
    CDB_ATOM_NODE* pin_a = make_atom(m_netlist, CDB_ATOM_IO_PAD_ENUM, "pin_a");
    CDB_ATOM_NODE* pin_a_ibuf = make_atom(m_netlist, CDB_ATOM_IO_IBUF_ENUM, "pin_a_ibuf");
    // The output buffer is made before its pad, so the walk meets the buffer first. Its cluster
    // cell must still be named after the pad, which is found through the connection.
    CDB_ATOM_NODE* out_b_obuf = make_atom(m_netlist, CDB_ATOM_IO_OBUF_ENUM, "out_b_obuf");
    CDB_ATOM_NODE* out_b = make_atom(m_netlist, CDB_ATOM_IO_PAD_ENUM, "out_b");
    // This buffer is connected to no pad, so its cluster cell takes the buffer's own name.
    CDB_ATOM_NODE* lonely = make_atom(m_netlist, CDB_ATOM_IO_IBUF_ENUM, "lonely");
    // Not an I/O atom: it is there to be driven by the input buffer and must get no cell from this
    // module.
    CDB_ATOM_NODE* pll = make_atom(m_netlist, CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    connect(pin_a, DB_OPORT_PAD_OUT, pin_a_ibuf, DB_IPORT_BUF_IN);
    connect(out_b_obuf, DB_OPORT_BUF_OUT, out_b, DB_IPORT_PAD_IN);
    connect(pin_a_ibuf, DB_OPORT_BUF_OUT, pll, DB_IPORT_REFCLK);

    const sim::placement_result result = run();
    ASSERT_TRUE(result.ok);
    const FPP_DESIGN& design = *result.design;
    // In walk order, each cluster cell made before its first member.
    // A cluster cell is known to the user as its pin, the way the pin is written.
    const struct {
        const char* name;
        const char* user_name;
        const char* type;
        const char* parent;
    } cells[] = {
        {"pin_a|IO_CLUSTER", "pin_a", "IO_CLUSTER", nullptr},
        {"pin_a", "pin_a", "IO_PAD", "pin_a|IO_CLUSTER"},
        {"pin_a_ibuf", "pin_a_ibuf", "IO_IBUF", "pin_a|IO_CLUSTER"},
        {"out_b|IO_CLUSTER", "out_b", "IO_CLUSTER", nullptr},
        {"out_b_obuf", "out_b_obuf", "IO_OBUF", "out_b|IO_CLUSTER"},
        {"out_b", "out_b", "IO_PAD", "out_b|IO_CLUSTER"},
        {"lonely|IO_CLUSTER", "lonely", "IO_CLUSTER", nullptr},
        {"lonely", "lonely", "IO_IBUF", "lonely|IO_CLUSTER"},
    };
    // Five I/O atoms and three cluster cells make eight. The loop below indexes both lists
    // together, so a different count has to stop the test.
    ASSERT_EQ(design.cells().size(), std::size(cells));
    for (size_t i = 0; i < std::size(cells); ++i) {
        SCOPED_TRACE(cells[i].name);
        const FPP_CELL* cell = design.cells()[i];
        EXPECT_EQ(cell->name(), cells[i].name);
        // The name must tell a cluster cell from its pad's cell, so it has the suffix, while the
        // user name of both is the plain pin name.
        EXPECT_EQ(cell->user_name(), cells[i].user_name);
        EXPECT_STREQ(cell->user_cname(false), cells[i].user_name);
        EXPECT_EQ(cell->type().text(), cells[i].type);
        // In the table a null parent marks the cluster cells. They stand for no atom, so they
        // carry no payload and cannot be found by an atom id.
        if (cells[i].parent == nullptr) {
            EXPECT_EQ(cell->parent_cell(), nullptr);
            EXPECT_FALSE(cell->has_payload());
        } else {
            ASSERT_NE(cell->parent_cell(), nullptr);
            EXPECT_EQ(cell->parent_cell()->name(), cells[i].parent);
        }
    }
    // Cells are looked up by atom id. No PLL module is registered in this run, so the PLL has no
    // cell.
    EXPECT_EQ(design.cell_with_payload(pll->get_id()), nullptr);
    // What the PLL module asks: the cell of its reference clock's source sits in an I/O cluster cell.
    const FPP_CELL* source = design.cell_with_payload(pin_a_ibuf->get_id());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->parent_cell()->type(), FPP_SYMBOL("IO_CLUSTER"));
    // The pad and its output buffer must share one cluster cell, not merely have cells of the same
    // name.
    EXPECT_EQ(design.cell_with_payload(out_b->get_id())->parent_cell(),
              design.cell_with_payload(out_b_obuf->get_id())->parent_cell());
    EXPECT_EQ(design.cell_with_payload(lonely->get_id())->parent_cell()->name(), "lonely|IO_CLUSTER");
    // The last module line is the design step's, since the device step reports before it.
    EXPECT_EQ(sim::journal().events_of("module").back(), "CIO_GEN6 create_design: 5 I/O cells in 3 clusters");
}

} // namespace
