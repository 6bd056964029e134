// The links between clock-pin cells and I/O PLL cells, on small designs.
//
// The I/O module gives a pad and the buffers joined to it one "IO_CLUSTER" cell; a cell of a core
// atom has no parent. The I/O PLL atom is of the fixed form: reference-clock inputs 3164[0..3],
// feedback input 14282[0], external-clock outputs 14856[0..1].
#include "gen6_test_support.h"

#include "cio/cio_gen6.h"

#include <cga/cga_interface.h>
#include <fpp/fpp.h>

#include <optional>

namespace {

// The value picks both the netlist that drive builds and whether the driving atom later gets a
// cell. Only ibuf_in_cluster gives a cell with a parent; core_cell has a cell without one, and
// no_cell is connected but has no cell at all. With none and tied there is no driving atom, so
// drive returns null.
enum class DRIVER { ibuf_in_cluster, core_cell, no_cell, none, tied };
// The same split on the output side: only obuf_in_cluster ends in a cell that has a parent
// cluster, which is the condition the link tests turn on.
enum class SINK { obuf_in_cluster, core_cell, no_cell, none };

// A netlist, the design model, the I/O module and the PLL module (no device: the links need none).
class link_bench {
public:
    // The PLL atom starts without a compensation or feedback mode. Tests that need one must set
    // it, and the internal-error test relies on its absence.
    explicit link_bench(int family = 15)
    {
        PCC_HOST_CONTEXT context;
        context.netlist = netlist.top();
        context.family = DEV_FAMILY_ENUM(family);
        io.reset(CIO::create_gen6_module());
        // Both modules get the same netlist and the same design. That sharing lets the PLL module
        // find the cluster cells that the I/O module creates.
        for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(&pll)}) {
            m->attach_to_host(context);
            m->set_design(&design);
        }
        iopll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    }
    // Both modules let go of the design while modules, design and netlist all still exist; the
    // members are destroyed only after this body.
    ~link_bench()
    {
        pll.set_design(nullptr);
        io->set_design(nullptr);
    }

    // A failed ASSERT_TRUE returns from this helper only, so the calling test carries on. The mode
    // is stored on the atom, not on a cell, so it can be set or changed before or after
    // make_cells.
    void set_compensation_mode(int mode)
    {
        ASSERT_TRUE(cga_current_interface()->set_enum_data(iopll, CGA_ENUM_PLL_COMPENSATION_MODE, mode));
    }
    // This is a separate attribute from the compensation mode. The family decides which of the two
    // tells external feedback: 15 and 54 go by compensation, 28 and 52 by feedback.
    void set_feedback(int mode) { ASSERT_TRUE(cga_current_interface()->set_enum_data(iopll, CGA_ENUM_IOPLL_FEEDBACK, mode)); }

    // The driver of the PLL's input (port, index).
    CDB_ATOM_NODE* drive(DRIVER driver, DB_INPUT_PORT_TYPE port, uint16_t index, const std::string& name)
    {
        // The returned atom is the one wired straight to the PLL, so for a pin it is the input
        // buffer and not the pad. Callers pass it to cluster_of, which must not happen with the
        // null returned for none and tied.
        switch (driver) {
        case DRIVER::ibuf_in_cluster: {
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
            // Joining the buffer to a pad is what puts it in an I/O cluster; without this
            // connection there would be no parent cell for the link to start from.
            netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, iopll, port, index);
            return ibuf;
        }
        // Both cases build the same netlist. They differ only in whether the atom is queued for
        // make_cells, so a test can tell "no parent cell" from "no cell".
        case DRIVER::core_cell:
        case DRIVER::no_cell: {
            CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_lut");
            netlist.connect(lut, DB_OPORT_COMBOUT, 0, iopll, port, index);
            if (driver == DRIVER::core_cell)
                m_core_atoms.push_back(lut);
            return lut;
        }
        case DRIVER::tied:
            // A tied input has a constant value but no driving atom, hence the null result.
            netlist.tie_off(iopll, port, index, CDB_TIE_OFF_VCC);
            return nullptr;
        case DRIVER::none:
            return nullptr;
        }
        return nullptr;
    }

    // A sink of the PLL's external-clock output index.
    CDB_ATOM_NODE* sink(SINK sink, uint16_t index, const std::string& name)
    {
        // Each call adds one more sink, so calling this repeatedly with the same index gives one
        // PLL output several sinks, in call order.
        switch (sink) {
        case SINK::obuf_in_cluster: {
            CDB_ATOM_NODE* obuf = netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, name + "_obuf");
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
            // The output buffer is joined to its pad for the same reason as the input buffer in
            // drive: the cluster comes from that connection. The buffer is returned because it is
            // the atom the PLL output feeds.
            netlist.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
            netlist.connect(iopll, DB_OPORT_IOPLL_EXTCLK, index, obuf, DB_IPORT_OBUF_IN, 0);
            return obuf;
        }
        case SINK::core_cell:
        case SINK::no_cell: {
            CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, name + "_lut");
            netlist.connect(iopll, DB_OPORT_IOPLL_EXTCLK, index, lut, DB_IPORT_DATAA, 0);
            if (sink == SINK::core_cell)
                m_core_atoms.push_back(lut);
            return lut;
        }
        case SINK::none:
            return nullptr;
        }
        return nullptr;
    }

    // The cells: the I/O module's, those of the core atoms that get one, and (with_pll) the PLL's.
    void make_cells(bool with_pll = true)
    {
        // The I/O module builds its cells from the netlist as it is now, so every drive and sink
        // call has to come before make_cells.
        io->create_design();
        for (CDB_ATOM_NODE* atom : m_core_atoms)
            pll.create_cell(FPP_SYMBOL("LCELL"), atom);
        // With with_pll false, pll_cell stays null and the design holds pin cells only. The
        // internal-error test uses this to reach the checks for a missing PLL cell.
        if (with_pll)
            pll_cell = pll.create_cell(FPP_SYMBOL("IOPLL"), iopll);
    }

    // The atom id is the key, so this works only after make_cells has put the cells into the
    // design.
    FPP_CELL* cell_of(const CDB_ATOM_NODE* atom) const { return design.cell_with_payload(atom->get_id()); }
    // The result of cell_of is used without a check, so the atom must have a cell. For a core cell
    // the parent is null; only the buffers of an I/O cluster give a usable name.
    FPP_CELL* cluster_of(const CDB_ATOM_NODE* atom) const { return cell_of(atom)->parent_cell(); }

    // The order of these members matters. They are destroyed in reverse, so the two modules go
    // before the design and the netlist they were attached to.
    sim::netlist_builder netlist;
    FPP_DESIGN design;
    std::unique_ptr<PCC_MODULE> io;
    GEN6_PROBE pll;
    CDB_ATOM_NODE* iopll = nullptr;
    // Null until make_cells has run with with_pll true.
    FPP_CELL* pll_cell = nullptr;

private:
    // Filled by drive and sink for the core_cell cases and read by make_cells, which creates the
    // cells in this order.
    std::vector<CDB_ATOM_NODE*> m_core_atoms;
};

// A link from a cluster to the third reference input reads "<cluster>.OPORT_BUFFEROUT ->
// <pll>.IPORT_REFCLK[2]". A port of index 0 is written without brackets, so the expected texts
// have to treat index 0 apart.
std::string l_link_text(const FPP_LINK* link)
{
    return link->source_cell()->name() + "." + link->source_port().text() + " -> " + link->destination_cell()->name() +
           "." + link->destination_port().text();
}

// The design's order and any repeats are kept, so comparing with an expected vector checks the
// number and order of links as well as their ends.
std::vector<std::string> l_links(const FPP_DESIGN& design)
{
    std::vector<std::string> links;
    for (const FPP_LINK* link : design.links()) {
        // Every test that lists links through this helper also checks that none of them is
        // optional.
        EXPECT_FALSE(link->is_optional());
        links.push_back(l_link_text(link));
    }
    return links;
}

// Repeats are kept here too: a port restricted twice gives two equal texts, which the test with
// several sinks counts on.
std::vector<std::string> l_restrictions(const FPP_CELL* cell)
{
    std::vector<std::string> restrictions;
    for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
        restrictions.push_back(r.port.text() + " " + r.attribute.text() + " mode=" + std::to_string(r.mode));
    return restrictions;
}

// Every requirement of every cell, as "<cell> <symbol> value=<v> count=<c> flags=<f>".
std::vector<std::string> l_requirements(const FPP_DESIGN& design)
{
    std::vector<std::string> requirements;
    // All cells of the design are searched, not just the PLL's, so a requirement placed on an
    // unexpected cell makes the comparison fail.
    for (const FPP_CELL* cell : design.cells())
        for (const FPP_REQUIREMENT& r : cell->requirements())
            requirements.push_back(cell->name() + " " + r.symbol().text() + " value=" + r.value().text() +
                                   " count=" + std::to_string(r.count()) + " flags=" + std::to_string(r.flags()));
    return requirements;
}

// ---- Dedicated reference-clock pins ----

struct REFCLK_CASE {
    const char* what;
    DRIVER driver;
    unsigned short index;
    // In this table mode 6 is the one that restricts the PLL port; modes 0 and 7 leave it alone.
    int compensation;
    bool linked;           // a link from the driver's cluster, with the cluster's requirement
    const char* restricted; // the PLL port restricted to "CORE_ROUTING", or null
};

TEST(CpllGen6Links, ReferenceClockPinsAreLinkedFromTheirCluster)
{
    // The two outcomes are independent. The link and the cluster's requirement depend on the
    // driver being in a cluster, while the restriction depends on the mode. The second row shows
    // both at once: index 3 in mode 6 gives a link to IPORT_REFCLK[3], one requirement on the
    // cluster and a restriction on the same PLL port. The unconnected input in mode 6 gives the
    // restriction alone.
    const REFCLK_CASE cases[] = {
        {"a pin inside an I/O cluster", DRIVER::ibuf_in_cluster, 0, 0, true, nullptr},
        {"a pin inside an I/O cluster, mode 6", DRIVER::ibuf_in_cluster, 3, 6, true, "IPORT_REFCLK[3]"},
        {"a core driver, mode 6", DRIVER::core_cell, 1, 6, false, "IPORT_REFCLK[1]"},
        {"a core driver", DRIVER::core_cell, 1, 0, false, nullptr},
        {"a driver without cell, mode 6", DRIVER::no_cell, 2, 6, false, "IPORT_REFCLK[2]"},
        {"an unconnected input, mode 6", DRIVER::none, 0, 6, false, "IPORT_REFCLK"},
        {"an unconnected input, mode 7", DRIVER::none, 0, 7, false, nullptr},
        {"an input tied off", DRIVER::tied, 2, 0, false, nullptr},
    };
    for (const REFCLK_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own design, so links and restrictions of an earlier row cannot leak
        // into the next comparison.
        link_bench bench;
        bench.set_compensation_mode(c.compensation);
        CDB_ATOM_NODE* driver = bench.drive(c.driver, DB_IPORT_REFCLK, c.index, "clk");
        bench.make_cells();
        bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, c.index);

        std::vector<std::string> links, requirements;
        // The driver is null for none and tied, and a core driver has no parent, so the cluster's
        // name may be read only for linked rows.
        if (c.linked) {
            const std::string cluster = bench.cluster_of(driver)->name();
            links.push_back(cluster + ".OPORT_BUFFEROUT -> " + bench.pll_cell->name() + "." +
                            (c.index == 0 ? std::string("IPORT_REFCLK")
                                          : "IPORT_REFCLK[" + std::to_string(c.index) + "]"));
            requirements.push_back(cluster + " IOPLL_REFCLK_PIN value=- count=1 flags=0");
        }
        // For rows that are not linked both expected vectors are empty, so the comparisons also
        // prove that nothing extra was made.
        EXPECT_EQ(l_links(bench.design), links);
        EXPECT_EQ(l_requirements(bench.design), requirements);
        std::vector<std::string> restrictions;
        if (c.restricted)
            restrictions.push_back(std::string(c.restricted) + " CORE_ROUTING mode=0");
        EXPECT_EQ(l_restrictions(bench.pll_cell), restrictions);
    }
}

// The four dedicated pins go through the virtual operation, so that a derived module's own link
// rule applies to each.
class RECORDING_GEN6 : public GEN6_PROBE {
public:
    void create_links_between_dedicated_clk_pin_and_iopll(CDB_ATOM_NODE* iopll, unsigned short index) override
    {
        // The index is noted before the base operation runs, and the base is still called so that
        // its restrictions appear on the PLL cell and can be checked as well.
        indexes.push_back(index);
        GEN6_PROBE::create_links_between_dedicated_clk_pin_and_iopll(iopll, index);
    }
    std::vector<unsigned short> indexes;
};

TEST(CpllGen6Links, AllDedicatedPinsGoThroughTheVirtualOperation)
{
    // The objects are set up by hand because link_bench has a plain GEN6_PROBE as its module. No
    // I/O module is needed, as no pin is connected in this test.
    sim::netlist_builder netlist;
    FPP_DESIGN design;
    PCC_HOST_CONTEXT context;
    context.netlist = netlist.top();
    context.family = DEV_FAMILY_ENUM(15);
    RECORDING_GEN6 pll;
    pll.attach_to_host(context);
    pll.set_design(&design);
    CDB_ATOM_NODE* iopll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    // Mode 6 makes even unconnected inputs leave a trace: each of the four calls restricts its own
    // port, so the restrictions confirm what the recorded indexes say.
    ASSERT_TRUE(cga_current_interface()->set_enum_data(iopll, CGA_ENUM_PLL_COMPENSATION_MODE, 6));
    pll.create_cell(FPP_SYMBOL("IOPLL"), iopll);
    pll.create_links_between_all_dedicated_clk_pins_and_iopll(iopll);
    EXPECT_EQ(pll.indexes, (std::vector<unsigned short>{0, 1, 2, 3}));
    EXPECT_EQ(l_restrictions(design.cell_with_payload(iopll->get_id())),
              (std::vector<std::string>{"IPORT_REFCLK CORE_ROUTING mode=0", "IPORT_REFCLK[1] CORE_ROUTING mode=0",
                                        "IPORT_REFCLK[2] CORE_ROUTING mode=0", "IPORT_REFCLK[3] CORE_ROUTING mode=0"}));
    pll.set_design(nullptr);
}

TEST(CpllGen6Links, TwoPinsInTwoClustersGiveTwoLinksAndTwoRequirements)
{
    link_bench bench;
    bench.set_compensation_mode(0);
    // Inputs 0 and 2 are driven while 1 and 3 stay open. In mode 0 the open inputs add neither a
    // link nor a restriction, so exactly two links are expected, in order of index.
    CDB_ATOM_NODE* a = bench.drive(DRIVER::ibuf_in_cluster, DB_IPORT_REFCLK, 0, "a");
    CDB_ATOM_NODE* b = bench.drive(DRIVER::ibuf_in_cluster, DB_IPORT_REFCLK, 2, "b");
    bench.make_cells();
    bench.pll.create_links_between_all_dedicated_clk_pins_and_iopll(bench.iopll);
    const std::string pll = bench.pll_cell->name();
    EXPECT_EQ(l_links(bench.design),
              (std::vector<std::string>{bench.cluster_of(a)->name() + ".OPORT_BUFFEROUT -> " + pll + ".IPORT_REFCLK",
                                        bench.cluster_of(b)->name() + ".OPORT_BUFFEROUT -> " + pll + ".IPORT_REFCLK[2]"}));
    // Each cluster carries its own requirement with count 1; two pins on one PLL are not merged
    // into a single requirement of count 2.
    EXPECT_EQ(l_requirements(bench.design),
              (std::vector<std::string>{bench.cluster_of(a)->name() + " IOPLL_REFCLK_PIN value=- count=1 flags=0",
                                        bench.cluster_of(b)->name() + " IOPLL_REFCLK_PIN value=- count=1 flags=0"}));
}

// ---- The feedback pin ----

TEST(CpllGen6Links, TheFeedbackPinIsLinkedWithoutRequirementOrRestriction)
{
    for (const DRIVER driver : {DRIVER::ibuf_in_cluster, DRIVER::core_cell, DRIVER::none}) {
        SCOPED_TRACE(static_cast<int>(driver));
        link_bench bench;
        // Mode 6 would restrict a reference-clock input. Setting it here shows that the feedback
        // input is left unrestricted even then.
        bench.set_compensation_mode(6);
        CDB_ATOM_NODE* source = bench.drive(driver, DB_IPORT_ZDB_FBCLK_IN, 0, "fb");
        bench.make_cells();
        bench.pll.create_links_between_zdbfb_pin_and_iopll(bench.iopll, 0);
        std::vector<std::string> links;
        // The core driver and the open input expect an empty list: as with the reference clocks,
        // only a driver with a parent cluster is linked.
        if (driver == DRIVER::ibuf_in_cluster)
            links.push_back(bench.cluster_of(source)->name() + ".OPORT_BUFFEROUT -> " + bench.pll_cell->name() +
                            ".IPORT_ZDB_FBCLK_IN");
        EXPECT_EQ(l_links(bench.design), links);
        EXPECT_TRUE(l_requirements(bench.design).empty());
        EXPECT_TRUE(bench.pll_cell->port_restrictions().empty());
    }
}

// ---- External-clock outputs ----

struct EXTCLK_CASE {
    const char* what;
    int family;
    // An empty optional leaves the attribute unset on the atom, which differs from setting it to
    // 0: reading an attribute that the family needs but that is unset is an internal error.
    std::optional<int> compensation;
    std::optional<int> feedback;
    bool skip_test_paths;   // "cpll_skip_removing_extclk_test"
    SINK sink;
    bool linked;
    bool restricted;        // "ALL_EXTCLK" on the PLL's output port
};

TEST(CpllGen6Links, ExternalClocksAreLinkedToTheClusterPortOfIndexZero)
{
    // A restriction comes only with a link, and is left out in external feedback or when the test
    // paths are kept. The row for family 54 with both modes at 3 shows which attribute counts:
    // feedback 3 would mean external feedback on family 28, but 54 goes by compensation, so the
    // port is restricted. The family 28 row with compensation 7 and feedback 0 is the reverse.
    const EXTCLK_CASE cases[] = {
        {"family 15, compensation 0", 15, 0, std::nullopt, false, SINK::obuf_in_cluster, true, true},
        {"family 15, external feedback (compensation 7)", 15, 7, std::nullopt, false, SINK::obuf_in_cluster, true,
         false},
        {"family 54, external feedback", 54, 7, std::nullopt, false, SINK::obuf_in_cluster, true, false},
        {"family 54, compensation 3", 54, 3, 3, false, SINK::obuf_in_cluster, true, true},
        {"family 28, feedback 3", 28, std::nullopt, 3, false, SINK::obuf_in_cluster, true, false},
        {"family 28, feedback 0 (compensation 7 does not count)", 28, 7, 0, false, SINK::obuf_in_cluster, true, true},
        {"test paths kept", 15, 0, std::nullopt, true, SINK::obuf_in_cluster, true, false},
        {"a core sink", 15, 0, std::nullopt, false, SINK::core_cell, false, false},
        {"a sink without cell", 15, 0, std::nullopt, false, SINK::no_cell, false, false},
        {"an unconnected output", 15, 0, std::nullopt, false, SINK::none, false, false},
    };
    for (const EXTCLK_CASE& c : cases) {
        // Both outputs are tried with every row, because the index shows up on the PLL's port but
        // not on the cluster's.
        for (const unsigned short index : {0, 1}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(index);
            // Declared before the bench, the scope outlives it, so the setting holds both when the
            // module is constructed and when the links are made.
            const settings_scope settings(c.skip_test_paths ? std::vector<std::pair<std::string, std::string>>{
                                                                  {"cpll_skip_removing_extclk_test", "on"}}
                                                            : std::vector<std::pair<std::string, std::string>>{});
            link_bench bench(c.family);
            if (c.compensation)
                bench.set_compensation_mode(*c.compensation);
            if (c.feedback)
                bench.set_feedback(*c.feedback);
            CDB_ATOM_NODE* sink = bench.sink(c.sink, index, "out");
            bench.make_cells();
            bench.pll.create_links_between_extclk_pin_and_iopll(bench.iopll, index);

            const std::string from = index == 0 ? "OPORT_IOPLL_EXTCLK" : "OPORT_IOPLL_EXTCLK[1]";
            std::vector<std::string> links;
            // The sink is null or has no parent in the rows that are not linked, so its cluster is
            // looked up only here. For index 1 the text goes from OPORT_IOPLL_EXTCLK[1] to plain
            // OPORT_IOPLL_EXTCLK on the cluster.
            if (c.linked)
                links.push_back(bench.pll_cell->name() + "." + from + " -> " + bench.cluster_of(sink)->name() +
                                ".OPORT_IOPLL_EXTCLK");
            EXPECT_EQ(l_links(bench.design), links);
            std::vector<std::string> restrictions;
            if (c.restricted)
                restrictions.push_back(from + " ALL_EXTCLK mode=0");
            EXPECT_EQ(l_restrictions(bench.pll_cell), restrictions);
            // Unlike the reference-clock links, these put no requirement on the cluster.
            EXPECT_TRUE(l_requirements(bench.design).empty());
        }
    }
}

TEST(CpllGen6Links, BothExternalClocksAndSeveralSinks)
{
    link_bench bench;
    bench.set_compensation_mode(0);
    CDB_ATOM_NODE* a = bench.sink(SINK::obuf_in_cluster, 0, "a");
    // A core sink sits between two pins on output 0. It must be passed over without ending the
    // walk, so that the pin "b" after it is still linked.
    bench.sink(SINK::core_cell, 0, "core");
    CDB_ATOM_NODE* b = bench.sink(SINK::obuf_in_cluster, 0, "b");
    CDB_ATOM_NODE* c = bench.sink(SINK::obuf_in_cluster, 1, "c");
    bench.make_cells();
    bench.pll.create_links_between_all_extclk_pins_and_iopll(bench.iopll);
    const std::string pll = bench.pll_cell->name();
    // The links come by output index first and then in the order the sinks were connected: a, b,
    // then c.
    EXPECT_EQ(l_links(bench.design),
              (std::vector<std::string>{
                  pll + ".OPORT_IOPLL_EXTCLK -> " + bench.cluster_of(a)->name() + ".OPORT_IOPLL_EXTCLK",
                  pll + ".OPORT_IOPLL_EXTCLK -> " + bench.cluster_of(b)->name() + ".OPORT_IOPLL_EXTCLK",
                  pll + ".OPORT_IOPLL_EXTCLK[1] -> " + bench.cluster_of(c)->name() + ".OPORT_IOPLL_EXTCLK",
              }));
    // One restriction per link made.
    EXPECT_EQ(l_restrictions(bench.pll_cell),
              (std::vector<std::string>{"OPORT_IOPLL_EXTCLK ALL_EXTCLK mode=0", "OPORT_IOPLL_EXTCLK ALL_EXTCLK mode=0",
                                        "OPORT_IOPLL_EXTCLK[1] ALL_EXTCLK mode=0"}));
}

TEST(CpllGen6Links, ExternalFeedbackByFamily)
{
    struct EFB_CASE {
        int family;
        std::optional<int> compensation;
        std::optional<int> feedback;
        bool expected;
    };
    // Compensation 7 means external feedback on 15 and 54, and feedback 3 means it on 28 and 52.
    // Two rows set both attributes against each other: family 15 with compensation 6 and feedback
    // 3 expects false, and so does family 29 with compensation 7 and feedback 4.
    const EFB_CASE cases[] = {
        {15, 7, std::nullopt, true}, {15, 6, 3, false},          {54, 7, std::nullopt, true},
        {54, 0, std::nullopt, false}, {28, std::nullopt, 3, true}, {29, 7, 4, false},
        {52, std::nullopt, 3, true},
    };
    for (const EFB_CASE& c : cases) {
        SCOPED_TRACE(c.family);
        link_bench bench(c.family);
        if (c.compensation)
            bench.set_compensation_mode(*c.compensation);
        if (c.feedback)
            bench.set_feedback(*c.feedback);
        // No cells are made here, since the answer comes from the attributes of the PLL atom
        // alone.
        EXPECT_EQ(bench.pll.is_efb_mode(bench.iopll), c.expected);
    }
}

// ---- Internal errors ----

TEST(CpllGen6Links, BrokenExpectationsAreInternalErrors)
{
    const char* source = "periph/cpll/cpll_gen6";
    {
        // The bench has neither cells nor a compensation mode yet, so the null checks must come
        // before anything else that could fail.
        link_bench bench;
        expect_internal_error([&] { bench.pll.create_links_between_all_dedicated_clk_pins_and_iopll(nullptr); },
                              "iopll != NULL", "CPLL", source);
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(nullptr, 0); },
                              "iopll != NULL", "CPLL", source);
        expect_internal_error([&] { bench.pll.create_links_between_zdbfb_pin_and_iopll(nullptr, 0); },
                              "iopll != NULL", "CPLL", source);
        expect_internal_error([&] { bench.pll.create_links_between_all_extclk_pins_and_iopll(nullptr); },
                              "iopll != NULL", "CPLL", source);
        expect_internal_error([&] { bench.pll.create_links_between_extclk_pin_and_iopll(nullptr, 1); },
                              "iopll != NULL", "CPLL", source);
        expect_internal_error([&] { bench.pll.is_efb_mode(nullptr); }, "iopll", "CPLL", source);
        // No compensation mode on the PLL.
        bench.make_cells();
        // The cells exist by now, which leaves the unset mode as the thing this call trips over.
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, 0); },
                              "enum_valid", "CPLL", source);
        // The expected text is the whole failed expression, so it also pins down which attribute
        // family 15 reads.
        expect_internal_error([&] { bench.pll.is_efb_mode(bench.iopll); },
                              "::cga_current_interface()->get_enum_data( iopll, CGA_ENUM_PLL_COMPENSATION_MODE, "
                              "&compensation_mode)",
                              "CPLL", source);
    }
    {
        // Family 28 fails on the feedback attribute instead, with neither attribute set.
        link_bench bench(28);
        expect_internal_error([&] { bench.pll.is_efb_mode(bench.iopll); },
                              "::cga_current_interface()->get_enum_data( iopll, CGA_ENUM_IOPLL_FEEDBACK, &feedback_mode)",
                              "CPLL", source);
    }
    {
        // Pin cells but no PLL cell.
        link_bench bench;
        // Mode 0 asks for no restriction on the reference-clock port, so the link itself is the
        // first step to need the PLL cell.
        bench.set_compensation_mode(0);
        bench.drive(DRIVER::ibuf_in_cluster, DB_IPORT_REFCLK, 0, "clk");
        bench.drive(DRIVER::ibuf_in_cluster, DB_IPORT_ZDB_FBCLK_IN, 0, "fb");
        bench.sink(SINK::obuf_in_cluster, 0, "out");
        bench.make_cells(false);
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, 0); },
                              "destination_cell != NULL", "CPLL", source);
        expect_internal_error([&] { bench.pll.create_links_between_zdbfb_pin_and_iopll(bench.iopll, 0); },
                              "destination_cell != NULL", "CPLL", source);
        // The PLL is the source of an external-clock link and the destination of the other two, so
        // a missing PLL cell is reported under a different name here.
        expect_internal_error([&] { bench.pll.create_links_between_extclk_pin_and_iopll(bench.iopll, 0); },
                              "source_cell != NULL", "CPLL", source);
        // Mode 6 restricts the PLL cell even without a pin: that cell must exist.
        bench.set_compensation_mode(6);
        // Input 1 has no driver, so no link is tried and the error comes from the restriction
        // step, as its different expression shows.
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, 1); },
                              "iopll_cell != NULL", "CPLL", source);
    }
}

} // namespace
