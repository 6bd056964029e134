// The logical PLL module: its single instance and when it is needed, the wire look-up tables on
// output clocks, the reference-clock detachment and promotion rules, the sites with their
// dedicated reference-clock routes, the cells with their clock-pin links, and the whole run
// placing a logical PLL beside its clock pin. Also the logical-I/O device and the logical I/O
// module stand-in that the module runs on.
//
// Logical PLL atoms: reference-clock inputs 3164[0..3] and 21581[0], output clocks 4550[0..8];
// field 419 counts the output clocks to look at, boolean field 647 keeps the dedicated link off.
#include "gen6_test_support.h"

#include "cpll_logical.h"

#include "cio/cio_gen6.h"
#include "cio/cio_logical.h"
#include "sim/devices/device_file.h"
#include "sim/devices/logical_io.h"
#include "sim/netlist_text.h"
#include "sim/placement_run.h"
#include "sim/promotion_rules.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_lutmask.h>
#include <cga/cga_interface.h>
#include <dev/dev_die_info.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Source path expected in an internal error raised by the module itself. One device-stage case
// fails in another source and names that one instead.
const char* const k_source = "periph/cpll/cpll_logical";
// Both keys count as off unless a test passes them in SETTINGS. The key-off cases below pass an
// empty list and expect an unchanged netlist.
const char* const k_wireluts = "logical_io_insert_wireluts_at_outclks_only";
const char* const k_detach = "cpll_disconnect_tb_iopll_refclks";

using SETTINGS = std::vector<std::pair<std::string, std::string>>;

// Three logical PLL sites on two tiles of one column: sites 0 and 1 on tile 0 fed from pads 0 and
// 1 of cluster 0 (one cluster shared), site 2 on tile 1 fed from pad 0 of cluster 1.
sim::logical_io_params l_three_sites()
{
    // The two tiles come from sites_per_column, and the explicit list of PLL sites replaces the
    // default of one per tile. Each pin pair is {cluster, pad}, so {0, 1} and {0, 0} differ in pad
    // but share cluster 0.
    sim::logical_io_params p;
    p.layout = {.columns = 1, .sites_per_column = 2};
    p.plls = std::vector<sim::logical_pll_site>{
        {.tile = {0, 0}, .refclk_pins = {{0, 0}}},
        {.tile = {0, 0}, .refclk_pins = {{0, 1}}},
        {.tile = {0, 1}, .refclk_pins = {{1, 0}}},
    };
    return p;
}

// A logical-I/O device made current, a netlist, the placer's models, the logical I/O module and
// the logical PLL module (made by its factory), attached as the placement run attaches them.
class logical_bench {
public:
    // The base state for nearly every test: by the time the body runs, the settings are in force
    // and the device is current, so the modules are created and attached under both. The module
    // allows one instance at a time, so two benches must not be alive together.
    explicit logical_bench(const sim::logical_io_params& params = l_three_sites(), const SETTINGS& settings = {})
        : device(params), m_settings(settings), m_scope(device)
    {
        io.reset(CIO::create_logical_module());
        // The factory hands out the general module type. The cast lets tests call single steps of
        // the class directly, such as insert_outclk_wirelut and create_location, besides the
        // stages the host would call.
        pll.reset(static_cast<CPLL_LOGICAL*>(CPLL::create_logical_module()));
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
        // The cast makes both list elements the same pointer type, which the braced list needs for
        // its type to be deduced. Both modules get the same context, device model and design
        // model, so the PLL module finds the locations and cells the I/O module made.
        for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(pll.get())}) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
            m->set_design(&fpp_design);
        }
        // Loaded by the I/O module's device stage; here also for the cases that go without it.
        context.die_info->load_part(DEV_DIE_PART_ROUTE, "");
        // The journal is shared by all tests, so it is emptied last. The counts of events and bins
        // in a test then cover only what the test does after the bench is built.
        sim::journal().reset();
    }
    ~logical_bench()
    {
        // The modules hold pointers to the device and design models of this bench, so they go
        // first, while the models and the current device still exist. Deleting the PLL module also
        // frees the single-instance slot for the next bench, and the promotion rules are global,
        // so they are cleared here too.
        pll.reset();
        io.reset();
        sim::promotion_rules_clear();
    }
    // The modules keep the addresses of this object's own models, so a copied or reassigned bench
    // would leave them bound to the wrong object.
    logical_bench(const logical_bench&) = delete;
    logical_bench& operator=(const logical_bench&) = delete;

    // With no black box given, the atom goes into the top netlist. Otherwise it goes into the
    // child netlist of that black box, which is how tests check that the module's walks descend.
    CDB_ATOM_NODE* add_pll(const std::string& name, CDB_ATOM_BLACKBOX* inside = nullptr)
    {
        return netlist.add_atom(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, name, inside);
    }
    // A clock pin (pad and input buffer) driving input (port, 0) of the PLL; the buffer.
    CDB_ATOM_NODE* add_clock_pin(CDB_ATOM_NODE* pll, const std::string& name, DB_INPUT_PORT_TYPE port = DB_IPORT_REFCLK)
    {
        // Pad and buffer are made in the top netlist wherever the PLL sits, so a PLL inside a
        // black box needs a buffer made beside it by the test. The suffixes matter, since tests
        // look up the buffer later as name plus "_ibuf".
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, name + "_pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, name + "_ibuf");
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, port, 0);
        return ibuf;
    }
    void set_outclk_count(CDB_ATOM_NODE* pll, int count)
    {
        // Storing 0 differs from never calling this: the field then holds a value, where otherwise
        // it stays unset. The look-up table tests cover both.
        EXPECT_TRUE(cga_current_interface()->set_int_data(pll, CGA_INT_IOPLL_OUTCLK_COUNT, count));
    }
    // Payloads tie the models back to their origin: a location carries the global id of its device
    // block, a cell the id of its atom.
    FPP_LOCATION* location_of(uint32_t gid) const { return fpp_device.get_location_by_payload(gid); }
    FPP_CELL* cell_of(const CDB_ATOM_NODE* atom) const { return fpp_design.cell_with_payload(atom->get_id()); }

    sim::logical_io_device device;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> io;
    std::unique_ptr<CPLL_LOGICAL> pll;

private:
    // Declared after the models and modules, so that these two take effect last, just before the
    // constructor body creates the modules. They also end first among the members, but only after
    // the destructor body has deleted the modules.
    settings_scope m_settings;
    sim::current_device_scope m_scope;
};

// The atom driving the input (port, 0) through hierarchy.
const CDB_ATOM_NODE* l_driver_of(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    // Null stands for both a missing input term and an unconnected one. Looking through hierarchy
    // skips the boundary ports of black boxes, so the result is the real driver even when it sits
    // in another netlist.
    const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(port, 0);
    const CDB_ATOM_OTERM* source = in != nullptr ? in->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    return source != nullptr ? source->get_atom() : nullptr;
}

bool l_driven(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port) { return l_driver_of(atom, port) != nullptr; }

// ---- The logical-I/O device ----

TEST(LogicalIoDevice, SitesOfKind2922FedByOneInputBufferEach)
{
    const sim::logical_io_device device(l_three_sites());
    EXPECT_TRUE(device.facts.traits.count(sim::logical_io_trait));
    EXPECT_EQ(device.facts.family, 28);
    EXPECT_EQ(device.facts.tiles, (std::set<int>{2}));
    ASSERT_EQ(device.logical_pll_gids().size(), 3u);
    // Tile 0 lies at Y2 and tile 1 at Y6. The last number counts the PLL sites within a tile, so
    // it starts again and the third site is Y6_0, not Y6_2.
    const char* const names[] = {"LOGICAL_PLL_X1_Y2_0", "LOGICAL_PLL_X1_Y2_1", "LOGICAL_PLL_X1_Y6_0"};
    const sim::gen6_pin pins[] = {{0, 0}, {0, 1}, {1, 0}};
    const unsigned tiles[] = {0, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const sim::block* b = device.find_block(device.logical_pll_gids()[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->name, names[i]);
        EXPECT_EQ(b->element, DEV_ELEMENT_LOGICAL_PLL);
        // The parent is the block of the tile, so the first two PLL sites have the same parent.
        EXPECT_EQ(b->parent, device.site_gid(0, tiles[i]));
        // Pin 0 of 3164, fed from the buffer three steps away: buffer output -> wire -> wire -> pin.
        const uint32_t pin = device.port_re(b->gid, sim::port_direction::input, DB_IPORT_REFCLK, 0);
        ASSERT_NE(pin, sim::no_gid);
        // A site gets one reference-clock input unless its refclk_inputs says otherwise, so index
        // 1 has no routing element.
        EXPECT_EQ(device.port_re(b->gid, sim::port_direction::input, DB_IPORT_REFCLK, 1), sim::no_gid);
        const sim::routing_element* hop = device.find_re(pin);
        ASSERT_EQ(hop->fanin.size(), 1u);
        hop = device.find_re(hop->fanin[0]);
        ASSERT_EQ(hop->fanin.size(), 1u);
        hop = device.find_re(hop->fanin[0]);
        ASSERT_EQ(hop->fanin.size(), 1u);
        EXPECT_EQ(hop->fanin[0], device.port_re(device.ibuf_gid(0, tiles[i], pins[i]), sim::port_direction::output,
                                                DB_OPORT_BUF_OUT, 0));
    }
}

TEST(LogicalIoDevice, OneSitePerTileUnlessTheParametersSayAndBadSitesAreRefused)
{
    // No PLL list is given here, so each tile gets one site: 2 columns times 2 tiles makes 4.
    const sim::logical_io_device device({.family = 52, .layout = {.columns = 2, .sites_per_column = 2}});
    EXPECT_EQ(device.logical_pll_gids().size(), 4u);
    EXPECT_EQ(device.facts.family, 52);
    // Each entry breaks one rule on a device of a single tile. Clusters 0 to 3 and pads 0 and 1
    // exist, so 4 and 2 are the first values out of range; refclk_inputs may be 2, as the
    // design-file test shows, but not 5.
    const std::vector<std::vector<sim::logical_pll_site>> refused = {
        {{.tile = {1, 0}}},                              // no column 1
        {{.tile = {0, 0}, .refclk_pins = {{4, 0}}}},     // no cluster 4
        {{.tile = {0, 0}, .refclk_pins = {{0, 2}}}},     // no pad 2
        {{.tile = {0, 0}, .refclk_inputs = 5}},
    };
    for (const auto& plls : refused)
        EXPECT_THROW(sim::logical_io_device({.layout = {.columns = 1, .sites_per_column = 1}, .plls = plls}),
                     std::invalid_argument);
    EXPECT_THROW(sim::logical_io_device({.family = 15}), std::invalid_argument);
}

TEST(LogicalIoDevice, DesignFilesNameTheGenerator)
{
    std::string error;
    // The third PLL entry leaves out its column and still lands in column 0. It asks for two
    // reference-clock inputs and two pins, which the generator accepts although the device stage
    // of the PLL module later insists on one of each.
    const auto device = sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "logical_io", "family": 29,
        "columns": 1, "sites_per_column": 2,
        "plls": [{"column": 0, "site": 0, "pins": [[0, 0]]}, {"column": 0, "site": 0, "pins": [[0, 1]]},
                 {"site": 1, "pins": [[2, 0], [3, 0]], "refclk_inputs": 2}]})"),
                                         &error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_TRUE(device->facts.traits.count(41));
    EXPECT_NE(device->find_block("LOGICAL_PLL_X1_Y2_1"), nullptr);
    // Pads are numbered through the tile, two to a cluster, so pad 0 of cluster 3 is 3 * 2 + 0 =
    // 6, hence P6. The wire is named after both its ends.
    EXPECT_NE(device->find_re("LOGICAL_PLL_X1_Y6_0|DB_IPORT_REFCLK[0]_FROM_IBUF_P6X1Y6"), nullptr);
    const struct {
        const char* json;
        const char* error;
    } bad[] = {
        {R"({"generator": "logical_io", "plls": 3})", "/device/plls: expected an array of logical PLL sites"},
        {R"({"generator": "logical_io", "plls": [{"pin": 0}]})", "/device/plls/0/pin: unknown key of a logical PLL site"},
        {R"({"generator": "logical_io", "plls": [{"pins": [[0]]}]})", "/device/plls/0/pins/0: expected [cluster, pad]"},
        {R"({"generator": "logical_io", "family": 15})",
         "/device/family: logical-I/O devices are of family 28, 29, 52 or 66"},
    };
    // The message starts with the path of the offending value down to the array index:
    // /device/plls/0/pins/0 is the first pin of the first site, which holds one number where two
    // are expected.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.json);
        EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(b.json), &error), nullptr);
        EXPECT_EQ(error, b.error);
    }
}

// ---- The logical I/O module stand-in ----

TEST(CioLogical, MakesTheLocationsAndCellsOfTheGenerationSixIoModule)
{
    // Runs the device and design stages of one I/O module over a freshly built netlist and returns
    // both models as text, so the two modules can be compared whole. The I/O module of the bench
    // stays idle here; the one under test gets its own empty models.
    const auto models = [](bool logical) {
        logical_bench bench;
        CDB_ATOM_NODE* pll = bench.add_pll("pll");
        bench.add_clock_pin(pll, "clk");
        CDB_ATOM_NODE* obuf = bench.netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, "out");
        bench.netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, obuf, DB_IPORT_OBUF_IN, 0);
        std::unique_ptr<PCC_MODULE> io(logical ? CIO::create_logical_module() : CIO::create_gen6_module());
        io->attach_to_host(PCC_HOST_CONTEXT::for_current_device(bench.netlist.top(), &bench.amm, nullptr));
        FPP_DEVICE device;
        FPP_DESIGN design;
        io->set_device(&device);
        io->set_design(&design);
        EXPECT_TRUE(io->create_device());
        EXPECT_TRUE(io->create_design());
        EXPECT_EQ(io->name(), logical ? "CIO_LOGICAL" : "CIO_GEN6");
        // The buffer cells sit in I/O cluster cells.
        const FPP_CELL* ibuf = design.cell_with_payload(bench.netlist.atom("clk_ibuf")->get_id());
        EXPECT_TRUE(ibuf != nullptr && ibuf->parent_cell() != nullptr &&
                    ibuf->parent_cell()->type() == FPP_SYMBOL::use("IO_CLUSTER"));
        std::ostringstream d, c;
        device.write(d, true);
        design.write(c);
        // The two models were declared after the module and so are destroyed before it. Detaching
        // them first keeps the module from holding pointers to dead objects when its own
        // destructor runs.
        io->set_design(nullptr);
        io->set_device(nullptr);
        return std::make_pair(d.str(), c.str());
    };
    const auto logical = models(true);
    // Guards the comparison below: two empty dumps would also be equal.
    EXPECT_NE(logical.first.find("IO_CLUSTER"), std::string::npos);
    EXPECT_EQ(logical, models(false));
}

// ---- Factory and single instance ----

TEST(CpllLogical, OneModuleAtATimeAndANewOneAfterDeletion)
{
    // No device, netlist or host context is set up here, so creating and deleting the module must
    // work without them.
    std::unique_ptr<PCC_MODULE> first(CPLL::create_logical_module());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "CPLL_LOGICAL");
    // Comparing addresses checks that name() returns a reference to one lasting string and not a
    // new one for each call.
    EXPECT_EQ(&first->name(), &first->name());
    expect_internal_error([] { CPLL::create_logical_module(); }, "s_cpll_logical == NULL", "CPLL", k_source);
    // The refused call made nothing: deleting the one module frees the way for a new one.
    first.reset();
    const std::unique_ptr<PCC_MODULE> second(CPLL::create_logical_module());
    ASSERT_NE(second, nullptr);
    expect_internal_error([] { CPLL::create_logical_module(); }, "s_cpll_logical == NULL", "CPLL", k_source);
}

TEST(CpllLogical, RequiredForALogicalPllOrWhenEveryModuleIs)
{
    const struct {
        const char* name;
        bool logical_pll;   // one in a black box's child netlist
        bool require_all;
        bool expected;
    } cases[] = {
        {"an I/O PLL only", false, false, false},
        {"a logical PLL", true, false, true},
        {"require-all without a logical PLL", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logical_bench bench;
        // Present in every case, so the first row shows that an I/O PLL alone does not call for
        // this module.
        bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "iopll");
        // The PLL sits one level down, so a search of the top netlist alone would miss it.
        if (c.logical_pll)
            bench.add_pll("pll", bench.netlist.add_blackbox("wrap"));
        // This switch belongs to the process-wide environment, so it is put back two lines below.
        // The check between is an EXPECT, which lets the reset run even when it fails; an ASSERT
        // would leave the switch on for later tests.
        PCC_ENV::get()->set_all_modules_required(c.require_all);
        EXPECT_EQ(bench.pll->is_required(), c.expected);
        PCC_ENV::get()->set_all_modules_required(false);
    }
}

// ---- Wire look-up tables ----

// Logical PLL "a" (field 419 = 3): clock 0 drives two output buffers, clock 1 is unconnected,
// clock 2 drives an output buffer and a register. Logical PLL "b" (field 419 = 1): clock 0 drives
// an output buffer inside a black box, through its boundary.
struct LUT_SCENE {
    CDB_ATOM_NODE* a;
    CDB_ATOM_NODE* b;
    CDB_ATOM_NODE* obuf0a;
    CDB_ATOM_NODE* obuf0b;
    CDB_ATOM_NODE* obuf2;
    CDB_ATOM_NODE* reg2;
    CDB_ATOM_NODE* inner;
};

// Must differ from every count a case really stores, including the negative one, or that case
// would silently turn into the unset one.
constexpr int k_unset = -1000;   // the count field left unset

// With a count of 3 the walk looks at clocks 0 to 2 of the first PLL, so the unconnected clock 1
// lies between two connected ones and has to be skipped without ending the walk. The prefix goes
// into the PLL names, from which the LUT names are formed.
LUT_SCENE l_lut_scene(logical_bench& bench, const std::string& prefix, int count_a = 3, int count_b = 1)
{
    sim::netlist_builder& n = bench.netlist;
    LUT_SCENE s{};
    s.a = bench.add_pll(prefix + "_a");
    if (count_a != k_unset)
        bench.set_outclk_count(s.a, count_a);
    s.obuf0a = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, prefix + "_obuf0a");
    s.obuf0b = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, prefix + "_obuf0b");
    s.obuf2 = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, prefix + "_obuf2");
    s.reg2 = n.add_atom(CDB_ATOM_LCELL_COMB_ENUM, prefix + "_reg2");
    n.connect(s.a, DB_OPORT_IOPLL_OUTCLK, 0, s.obuf0a, DB_IPORT_OBUF_IN, 0);
    n.connect(s.a, DB_OPORT_IOPLL_OUTCLK, 0, s.obuf0b, DB_IPORT_OBUF_IN, 0);
    n.connect(s.a, DB_OPORT_IOPLL_OUTCLK, 2, s.obuf2, DB_IPORT_OBUF_IN, 0);
    n.connect(s.a, DB_OPORT_IOPLL_OUTCLK, 2, s.reg2, DB_IPORT_DATAA, 0);

    s.b = bench.add_pll(prefix + "_b");
    if (count_b != k_unset)
        bench.set_outclk_count(s.b, count_b);
    CDB_ATOM_BLACKBOX* wrap = n.add_blackbox(prefix + "_wrap");
    CDB_ATOM_NODE* boundary = n.add_port("clk_in", wrap);
    s.inner = n.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf", wrap);
    // Ties input 0 of the black box to the port inside it. The PLL is then connected to the black
    // box, and its clock reaches the inner buffer only through this boundary.
    n.bind_input(wrap, DB_IPORT_DATAA, 0, boundary);
    n.connect(boundary, DB_OPORT_BOUNDARY_OUT, 0, s.inner, DB_IPORT_OBUF_IN, 0);
    n.connect(s.b, DB_OPORT_IOPLL_OUTCLK, 0, wrap, DB_IPORT_DATAA, 0);
    return s;
}

TEST(CpllLogicalWireLuts, ALutBetweenEachOutputClockAndEachOutputBufferItDrives)
{
    logical_bench bench(l_three_sites(), SETTINGS{{k_wireluts, "on"}});
    const LUT_SCENE s = l_lut_scene(bench, "luts");
    EXPECT_TRUE(bench.pll->netlist_read_assignments());

    // The number in a LUT name counts the LUTs made for one PLL, not its clocks. The first PLL
    // uses 0 and 1 for the two buffers on clock 0, nothing for clock 1, and 2 for the buffer on
    // clock 2, where the register takes no number. The second PLL starts again at 0.
    const struct {
        const CDB_ATOM_NODE* pll;
        const CDB_ATOM_NODE* obuf;
        uint16_t outclk;
        const char* name;   // the name asked of the host, beside the PLL output's instance name
    } rows[] = {
        {s.a, s.obuf0a, 0, "~lcell_0"},
        {s.a, s.obuf0b, 0, "~lcell_1"},
        {s.a, s.obuf2, 2, "~lcell_2"},
        {s.b, s.inner, 0, "~lcell_0"},
    };
    // Two rows share the suffix ~lcell_0, so the full paths are collected to show that the four
    // LUTs are still distinct atoms.
    std::set<std::string> names;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const CDB_ATOM_NODE* lut = l_driver_of(r.obuf, DB_IPORT_OBUF_IN);
        ASSERT_NE(lut, nullptr);
        // Equality would mean that the buffer is still driven straight from the PLL. The checks
        // below make sense only for an atom put in between.
        ASSERT_NE(lut, r.pll);
        EXPECT_EQ(lut->get_atom_type(), CDB_ATOM_LCELL_COMB_ENUM);
        EXPECT_EQ(lut->get_string_hpath(), r.pll->get_string_hpath() + r.name);
        names.insert(lut->get_string_hpath());
        // In the buffer's netlist, also across the boundary.
        EXPECT_EQ(lut->get_parent_netlist(), r.obuf->get_parent_netlist());
        // PLL -> LUT 12[0]; LUT 9[0] -> buffer 9[0].
        EXPECT_EQ(lut->get_input_term_by_type(DB_IPORT_DATAA, 0)->get_source(CDB_TRAVERSE_HIERARCHY),
                  r.pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, r.outclk));
        EXPECT_EQ(r.obuf->get_input_term_by_type(DB_IPORT_OBUF_IN, 0)->get_source(CDB_TRAVERSE_HIERARCHY),
                  lut->get_output_term_by_type(DB_OPORT_COMBOUT, 0));
        // The mask is laid out for six inputs although DATAA is the one input that gets connected,
        // so the input count must be stored with it.
        const std::optional<AMM_LUTMASK_SETTING> mask = amm_get_lutmask(lut);
        ASSERT_TRUE(mask.has_value());
        EXPECT_EQ(mask->mask, CDB_LUTMASK::imask(6, 0));
        EXPECT_EQ(mask->inputs, 6u);
    }
    EXPECT_EQ(names.size(), 4u);
    // The register keeps its direct connection; no LUT is a logical PLL to a later walk.
    EXPECT_EQ(l_driver_of(s.reg2, DB_IPORT_DATAA), s.a);
    // Four LUTs at five edits each make 20 events. The exact total also shows that nothing else
    // was edited, and the connections made by the scene itself are not counted.
    EXPECT_EQ(sim::journal().events_of("netlist").size(), 4u * 5u);   // create, mask, cut, two joins
    // After the first pass clock 0 feeds LUTs where it used to feed buffers. LUTs are the same
    // kind of atom as the register, a sink the walk passes over, so a repeated pass must leave the
    // buffer on its first LUT.
    EXPECT_TRUE(bench.pll->netlist_read_assignments());
    EXPECT_EQ(l_driver_of(s.obuf0a, DB_IPORT_OBUF_IN)->get_string_hpath(), s.a->get_string_hpath() + "~lcell_0");
}

TEST(CpllLogicalWireLuts, NoLutWithoutTheKeyOrWithoutCountedOutputs)
{
    // The first row has a usable count of 3, so only the missing key can stop the insertion. The
    // others have the key on and vary the count: zero, negative and unset all mean that no output
    // is looked at.
    const struct {
        const char* name;
        bool key;
        int count;   // of both PLLs
    } cases[] = {
        {"key off", false, 3}, {"count 0", true, 0}, {"count unset", true, k_unset}, {"count negative", true, -2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logical_bench bench(l_three_sites(), c.key ? SETTINGS{{k_wireluts, "on"}} : SETTINGS{});
        const LUT_SCENE s = l_lut_scene(bench, "none" + std::to_string(n++), c.count, c.count);
        // Comparing the text of the whole netlist catches a stray atom or connection anywhere,
        // where the driver check below sees just one buffer.
        const std::vector<std::string> before = sim::netlist_text(*bench.netlist.top());
        EXPECT_TRUE(bench.pll->netlist_read_assignments());
        EXPECT_EQ(sim::netlist_text(*bench.netlist.top()), before);
        EXPECT_EQ(l_driver_of(s.obuf0a, DB_IPORT_OBUF_IN), s.a);
    }
}

TEST(CpllLogicalWireLuts, ASinkThatIsNoOutputBufferIsAnInternalError)
{
    // The step is called directly because the normal walk passes over sinks that are not output
    // buffers and so would never hand it this one. The key is not set either, as only the walk
    // depends on it.
    logical_bench bench;
    CDB_ATOM_NODE* pll = bench.add_pll("pll");
    CDB_ATOM_NODE* reg = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "reg");
    bench.netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, reg, DB_IPORT_DATAA, 0);
    expect_internal_error(
        [&] {
            bench.pll->insert_outclk_wirelut(0, pll->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 0),
                                             reg->get_input_term_by_type(DB_IPORT_DATAA, 0));
        },
        "dest_node->is_io_obuf()", "CPLL", k_source);
}

// ---- Detachment and promotion rules ----

TEST(CpllLogicalNetlist, TheDetachKeyCutsBothReferenceClocksOfLogicalPllsOnly)
{
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "key on" : "key off");
        // The scene is the same for both key values, so the key-off round shows that each input
        // really was driven before the key-on round cuts it.
        logical_bench bench(l_three_sites(), key ? SETTINGS{{k_detach, "on"}} : SETTINGS{});
        CDB_ATOM_NODE* both = bench.add_pll("both");
        bench.add_clock_pin(both, "both_clk");
        bench.add_clock_pin(both, "both_core", DB_IPORT_LOGICAL_PLL_CORE_REFCLK);
        // A logical PLL in a black box's child netlist, fed from a buffer beside it.
        CDB_ATOM_BLACKBOX* wrap = bench.netlist.add_blackbox("wrap");
        CDB_ATOM_NODE* nested = bench.add_pll("nested", wrap);
        CDB_ATOM_NODE* nested_ibuf = bench.netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "nested_ibuf", wrap);
        bench.netlist.connect(nested_ibuf, DB_OPORT_BUF_OUT, 0, nested, DB_IPORT_REFCLK, 0);
        // Only the core reference clock is connected here. Its other reference input has nothing
        // to cut and must add no event to the count at the end.
        CDB_ATOM_NODE* only_core = bench.add_pll("only_core");
        bench.add_clock_pin(only_core, "core_clk", DB_IPORT_LOGICAL_PLL_CORE_REFCLK);
        CDB_ATOM_NODE* second_refclk = bench.add_pll("second_refclk");
        bench.add_clock_pin(second_refclk, "second_clk");
        // Index 1 of 3164 is not detached.
        bench.netlist.connect(bench.netlist.atom("second_clk_ibuf"), DB_OPORT_BUF_OUT, 0, second_refclk,
                              DB_IPORT_REFCLK, 1);
        // An I/O PLL has the same reference-clock port type, so choosing by port alone would cut
        // this one too. The kind of atom has to decide.
        CDB_ATOM_NODE* iopll = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "iopll");
        bench.add_clock_pin(iopll, "iopll_clk");

        EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
        // With the key on, five inputs are cut: two on "both" and one each on "nested",
        // "only_core" and input 0 of "second_refclk". That is the 5 compared with the journal
        // below.
        EXPECT_EQ(l_driven(both, DB_IPORT_REFCLK), !key);
        EXPECT_EQ(l_driven(both, DB_IPORT_LOGICAL_PLL_CORE_REFCLK), !key);
        EXPECT_EQ(l_driven(nested, DB_IPORT_REFCLK), !key);
        EXPECT_EQ(l_driven(only_core, DB_IPORT_LOGICAL_PLL_CORE_REFCLK), !key);
        EXPECT_EQ(l_driven(second_refclk, DB_IPORT_REFCLK), !key);
        EXPECT_TRUE(second_refclk->get_input_term_by_type(DB_IPORT_REFCLK, 1)->is_connected(false));
        EXPECT_TRUE(l_driven(iopll, DB_IPORT_REFCLK));
        // Only the connected inputs are cut.
        EXPECT_EQ(sim::journal().events_of("netlist").size(), key ? 5u : 0u);
    }
}

TEST(CpllLogicalNetlist, TwoPromotionRulesForLogicalPllSitesWhateverTheNetlist)
{
    for (const bool with_pll : {false, true}) {
        SCOPED_TRACE(with_pll ? "a logical PLL" : "no logical PLL");
        // The detach key is on in both rounds, so the rules must be added even when no reference
        // clock stays connected, and also when there is no logical PLL at all.
        logical_bench bench(l_three_sites(), SETTINGS{{k_detach, "on"}});
        // The rule list is global and the check below expects an exact size, so anything left in
        // it would break the count.
        sim::promotion_rules_clear();
        if (with_pll)
            bench.add_clock_pin(bench.add_pll("pll"), "clk");
        EXPECT_TRUE(bench.pll->netlist_legalize_without_design());
        // An ASSERT, because the lines below index the list. The first rule covers the
        // reference-clock input, term 0 only, and the second the output clocks; both are
        // restricted to the element kind of the logical PLL sites.
        ASSERT_EQ(sim::promotion_rules().size(), 2u);
        EXPECT_EQ(sim::describe_promotion_rule(*sim::promotion_rules()[0]),
                  "owner=CPLL oports=- oport_elements=- iports=3164 iport_elements=2922 iterms=0 flag=true "
                  "clock_types=-1");
        EXPECT_EQ(sim::describe_promotion_rule(*sim::promotion_rules()[1]),
                  "owner=CPLL oports=4550 oport_elements=2922 iports=- iport_elements=- iterms=0 flag=false "
                  "clock_types=-");
    }
}

// ---- Device stage ----

TEST(CpllLogicalDevice, ASiteLocationWithTheRouteFromItsClockPinCluster)
{
    logical_bench bench;
    // The order is required: the PLL stage looks up the location of the input buffer and the
    // cluster above it, both made by the I/O stage. Without them it ends in an internal error, as
    // the broken-device cases show.
    ASSERT_TRUE(bench.io->create_device());
    EXPECT_TRUE(bench.pll->create_device());
    const FPP_SYMBOL type = FPP_SYMBOL::use("LOGICAL_PLL");
    const FPP_SYMBOL refclk = FPP_SYMBOL::use("IPORT_REFCLK");
    const FPP_SYMBOL bufferout = FPP_SYMBOL::use("OPORT_BUFFEROUT");
    const FPP_SYMBOL refclk_pin = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");

    const std::vector<FPP_LOCATION*>& sites = bench.fpp_device.get_locations(type);
    ASSERT_EQ(sites.size(), 3u);
    std::vector<FPP_RR_NODE*> pll_nodes;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sites[i]->payload(), bench.device.logical_pll_gids()[i]);
        // The reference clock is the only port of a site that gets a routing node.
        ASSERT_EQ(sites[i]->rr_nodes().size(), 1u);
        pll_nodes.push_back(sites[i]->rr_node(refclk));
        ASSERT_NE(pll_nodes.back(), nullptr);
    }
    // Cluster 0 of tile 0 feeds sites 0 and 1 through one node; cluster 1 of tile 1 feeds site 2.
    const struct {
        unsigned tile, cluster;
        std::vector<FPP_RR_NODE*> fanouts;   // empty: no route, no resource
    } clusters[] = {
        {0, 0, {pll_nodes[0], pll_nodes[1]}}, {0, 1, {}}, {1, 0, {}}, {1, 1, {pll_nodes[2]}}, {1, 2, {}},
    };
    for (const auto& c : clusters) {
        SCOPED_TRACE("tile " + std::to_string(c.tile) + " cluster " + std::to_string(c.cluster));
        const FPP_LOCATION* cluster = bench.location_of(bench.device.cluster_gid(0, c.tile, c.cluster));
        ASSERT_NE(cluster, nullptr);
        const FPP_RR_NODE* node = cluster->rr_node(bufferout);
        std::vector<const FPP_RESOURCE*> pins;
        for (const FPP_RESOURCE* r : cluster->resources())
            if (r->symbol() == refclk_pin)
                pins.push_back(r);
        if (c.fanouts.empty()) {
            EXPECT_EQ(node, nullptr);
            EXPECT_TRUE(pins.empty());
            continue;
        }
        ASSERT_NE(node, nullptr);
        // Two sites hang on cluster 0 of tile 0, yet it has a single node: the second site reuses
        // the one made for the first.
        EXPECT_EQ(cluster->rr_nodes().size(), 1u);
        // The vectors are compared in order, so the fanouts must also follow the order of the
        // sites.
        EXPECT_EQ(node->fanouts(), c.fanouts);
        // One resource per site the cluster reaches: every site adds its own.
        ASSERT_EQ(pins.size(), c.fanouts.size());
        // Each of these has its own capacity of 10, so a cluster that reaches two sites holds two
        // separate resources under the same symbol.
        for (const FPP_RESOURCE* pin : pins) {
            EXPECT_EQ(pin->kind(), FPP_RESOURCE::CONSTANT);
            EXPECT_TRUE(pin->value().is_null());
            EXPECT_EQ(pin->capacity(), 10);
        }
    }
    // The single bin leaves two journal entries, one for opening and one for closing. The I/O
    // stage above adds none.
    const auto& bins = sim::journal().bins;
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0].name, "CPLL_LOGICAL::create_device");
    EXPECT_EQ(bins[0].tag, "CPLL");
    EXPECT_FALSE(bins[1].open);
}

TEST(CpllLogicalDevice, ADeviceWithoutSitesGetsNoLocation)
{
    // An empty list is not the same as a list left out: it gives a device with no PLL sites, where
    // leaving it out would give one per tile.
    logical_bench bench({.layout = {.columns = 1, .sites_per_column = 1}, .plls = std::vector<sim::logical_pll_site>{}});
    ASSERT_TRUE(bench.io->create_device());
    // Taken after the I/O stage, since that stage makes locations of its own and only additions by
    // the PLL stage would be wrong.
    const size_t before = bench.fpp_device.locations().size();
    EXPECT_TRUE(bench.pll->create_device());
    EXPECT_EQ(bench.fpp_device.locations().size(), before);
}

TEST(CpllLogicalDevice, BrokenDevicesAreInternalErrors)
{
    using SITES = std::vector<sim::logical_pll_site>;
    // How the I/O locations are made: by the I/O module, not at all, the input buffer's alone, or
    // under two nested clusters.
    enum IO { BY_MODULE, NONE, BUFFER_ONLY, TWO_CLUSTERS, CLUSTER_OF_TWO_TYPES };
    // The rows follow the order in which the device stage meets its checks: one reference-clock
    // pin, one input buffer behind it, a location for that buffer, one cluster above it. A default
    // site has one pin fed from pad 0 of cluster 0, so the later rows pass the earlier checks. The
    // last error comes from the device model, hence its own source path.
    const struct {
        const char* name;
        SITES sites;
        IO io;
        const char* error;
        const char* source;
    } cases[] = {
        {"no reference-clock pin", SITES{{.refclk_inputs = 0}}, BY_MODULE, "iopll_re_gid_vec.size() == 1", k_source},
        {"two reference-clock pins", SITES{{.refclk_inputs = 2}}, BY_MODULE, "iopll_re_gid_vec.size() == 1", k_source},
        {"no buffer in reach", SITES{{.refclk_pins = {}}}, BY_MODULE, "gid_vec.size()==1", k_source},
        {"two buffers in reach", SITES{{.refclk_pins = {{0, 0}, {1, 0}}}}, BY_MODULE, "gid_vec.size()==1", k_source},
        {"no buffer location", SITES{{}}, NONE, "ibuf_loc != NULL", k_source},
        {"a buffer outside any cluster", SITES{{}}, BUFFER_ONLY, "io_cluster_locs.size() == 1", k_source},
        {"a buffer in two clusters", SITES{{}}, TWO_CLUSTERS, "io_cluster_locs.size() == 1", k_source},
        {"a cluster of two types", SITES{{}}, CLUSTER_OF_TWO_TYPES, "m_types.size() == 1", "periph/h/fpp_device_sys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logical_bench bench({.layout = {.columns = 1, .sites_per_column = 1}, .plls = c.sites});
        const FPP_SYMBOL cluster_type = FPP_SYMBOL::use("IO_CLUSTER");
        // The buffer that a default site is fed from. The hand-made locations below must be for
        // this one, or the stage would stop earlier for want of a buffer location.
        const uint32_t ibuf = bench.device.ibuf_gid(0, 0, {0, 0});
        switch (c.io) {
        case BY_MODULE:
            ASSERT_TRUE(bench.io->create_device());
            break;
        case NONE:
            break;
        case BUFFER_ONLY:
            // Gives the buffer a location but no parent, so the search for a cluster above it
            // finds none.
            bench.pll->create_location(ibuf);
            break;
        case TWO_CLUSTERS:
        case CLUSTER_OF_TWO_TYPES: {
            FPP_LOCATION* outer = bench.fpp_device.create_location(cluster_type, "outer");
            FPP_LOCATION* buffer = bench.pll->create_location(ibuf);
            // Nesting puts two locations of the cluster type above the buffer, so the search
            // upwards finds two where one is required. In the other branch there is one ancestor,
            // but its second type makes the request for its only type fail.
            if (c.io == TWO_CLUSTERS) {
                FPP_LOCATION* inner = bench.fpp_device.create_location(cluster_type, "inner");
                outer->add_child(inner);
                inner->add_child(buffer);
            } else {
                outer->add_type(FPP_SYMBOL::use("IO_BANK"));
                outer->add_child(buffer);
            }
            break;
        }
        }
        expect_internal_error([&] { bench.pll->create_device(); }, c.error, "CPLL", c.source);
        // The stage opens its bin before these checks. The bin has to be closed even when the
        // stage is left through an error, or later entries would nest under it.
        EXPECT_TRUE(sim::open_bins().empty());
    }
}

// ---- Design stage ----

TEST(CpllLogicalDesign, ACellPerLogicalPllAndTheLinkOfItsDedicatedClockPin)
{
    // LINK expects a cell, one new link and a requirement on the cluster cell; CELL_ONLY expects
    // the cell and neither of the others; ERROR expects the stage to stop before it is done.
    enum { LINK, CELL_ONLY, ERROR };
    const struct {
        const char* name;
        // Builds the PLL's surroundings; the I/O module's design stage has run when it returns.
        std::function<void(logical_bench&, CDB_ATOM_NODE* pll)> build;
        int expected;
    } cases[] = {
        {"driven from a clock pin in a cluster cell", [](logical_bench& b, CDB_ATOM_NODE* p) {
             b.add_clock_pin(p, "clk");
             b.io->create_design();
         }, LINK},
        {"field 647 true", [](logical_bench& b, CDB_ATOM_NODE* p) {
             b.add_clock_pin(p, "clk");
             EXPECT_TRUE(cga_current_interface()->set_bool_data(p, CGA_BOOL_USE_CORE_REFCLK, true));
             b.io->create_design();
         }, CELL_ONLY},
        {"field 647 false", [](logical_bench& b, CDB_ATOM_NODE* p) {
             b.add_clock_pin(p, "clk");
             // Storing false must act like leaving the field unset, as in the first row.
             EXPECT_TRUE(cga_current_interface()->set_bool_data(p, CGA_BOOL_USE_CORE_REFCLK, false));
             b.io->create_design();
         }, LINK},
        {"unconnected", [](logical_bench& b, CDB_ATOM_NODE*) {
             // The clock pin exists and gets its cells but is not joined to the PLL, so a link
             // here would mean that the stage goes by the presence of a pin and not by the
             // connection.
             CDB_ATOM_NODE* pad = b.netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk_pad");
             CDB_ATOM_NODE* ibuf = b.netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk_ibuf");
             b.netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
             b.io->create_design();
         }, CELL_ONLY},
        {"detached", [](logical_bench& b, CDB_ATOM_NODE* p) {
             b.add_clock_pin(p, "clk");
             // Set after the bench and its modules were built, so this works only because the
             // module reads the key when the stage runs. The cut must come before the design
             // stage, which sees the PLL as unconnected.
             sim::settings_set(k_detach, "on");
             b.pll->netlist_legalize_without_design();
             b.io->create_design();
         }, CELL_ONLY},
        {"driver cell without parent", [](logical_bench& b, CDB_ATOM_NODE* p) {
             // The driver is core logic, and its cell is made by hand without running the I/O
             // design stage. Having no parent cell is an accepted state, not an error: the PLL
             // simply gets no dedicated link.
             CDB_ATOM_NODE* core = b.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
             b.netlist.connect(core, DB_OPORT_COMBOUT, 0, p, DB_IPORT_REFCLK, 0);
             b.fpp_design.create_cell(FPP_SYMBOL::use("LCELL_COMB"), "core", core->get_id());
         }, CELL_ONLY},
        {"driver cell in a cell of another type", [](logical_bench& b, CDB_ATOM_NODE* p) {
             CDB_ATOM_NODE* core = b.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
             b.netlist.connect(core, DB_OPORT_COMBOUT, 0, p, DB_IPORT_REFCLK, 0);
             // The driver cell does have a parent here, but of a type other than IO_CLUSTER. The
             // type of the parent decides, not the mere fact that there is one.
             FPP_CELL* bank = b.fpp_design.create_cell(FPP_SYMBOL::use("IO_BANK"), "bank");
             b.fpp_design.create_cell(FPP_SYMBOL::use("LCELL_COMB"), "core", core->get_id())->set_parent(bank);
         }, CELL_ONLY},
        {"driver without cell", [](logical_bench& b, CDB_ATOM_NODE* p) {
             // The I/O design stage is left out on purpose, so the buffer drives the PLL but has
             // no cell. Unlike a driver cell without a parent, this is an internal error.
             b.add_clock_pin(p, "clk");
         }, ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logical_bench bench;
        CDB_ATOM_NODE* pll = bench.add_pll("pll");
        c.build(bench, pll);
        // The design may already hold links from the build step, so only the difference is judged.
        const size_t links_before = bench.fpp_design.links().size();
        if (c.expected == ERROR) {
            expect_internal_error([&] { bench.pll->create_design(); }, "source_cell != NULL", "CPLL", k_source);
            continue;
        }
        EXPECT_TRUE(bench.pll->create_design());
        const FPP_CELL* cell = bench.cell_of(pll);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->type(), FPP_SYMBOL::use("LOGICAL_PLL"));
        EXPECT_EQ(cell->user_name(), pll->get_string_hpath());
        const size_t new_links = bench.fpp_design.links().size() - links_before;
        if (c.expected == CELL_ONLY) {
            EXPECT_EQ(new_links, 0u);
            // Link and requirement go together: a requirement without a link would still tie some
            // cell to a cluster that has a reference-clock route.
            for (const FPP_CELL* other : bench.fpp_design.cells())
                EXPECT_FALSE(other->has_requirement(FPP_SYMBOL::use("IOPLL_REFCLK_PIN")));
            continue;
        }
        ASSERT_EQ(new_links, 1u);
        const FPP_LINK* link = bench.fpp_design.links().back();
        // The link starts at the cluster cell and not at the buffer cell, matching the device
        // stage, which puts the routing node on the cluster location.
        FPP_CELL* cluster = bench.cell_of(bench.netlist.atom("clk_ibuf"))->parent_cell();
        EXPECT_EQ(link->source_cell(), cluster);
        EXPECT_EQ(link->source_port(), FPP_SYMBOL::use("OPORT_BUFFEROUT"));
        EXPECT_EQ(link->destination_cell(), cell);
        EXPECT_EQ(link->destination_port(), FPP_SYMBOL::use("IPORT_REFCLK"));
        EXPECT_FALSE(link->is_optional());
        // The requirement asks for one unit of the resource that the device stage adds only to
        // clusters with a route to a PLL site. The symbols and port names on both sides must stay
        // equal, or the cluster could not be matched to such a location.
        ASSERT_EQ(cluster->requirements().size(), 1u);
        const FPP_REQUIREMENT& r = cluster->requirements()[0];
        EXPECT_EQ(r.symbol(), FPP_SYMBOL::use("IOPLL_REFCLK_PIN"));
        EXPECT_TRUE(r.value().is_null());
        EXPECT_EQ(r.count(), 1);
        EXPECT_EQ(r.flags(), 0);
    }
}

TEST(CpllLogicalDesign, ASecondPassOverTheSameDesignAddsNothing)
{
    logical_bench bench;
    bench.add_clock_pin(bench.add_pll("pll0"), "clk0");
    // A nested PLL without a clock pin, so the repeat is checked for a cell that has no link as
    // well.
    bench.add_pll("pll1", bench.netlist.add_blackbox("wrap"));
    bench.io->create_design();
    EXPECT_TRUE(bench.pll->create_design());
    std::ostringstream first;
    bench.fpp_design.write(first);
    // Makes sure the first pass did create its link, so that the comparison below is not between
    // two designs that both lack it. The full text then shows any cell, link or requirement made
    // twice.
    EXPECT_EQ(bench.fpp_design.links().size(), 1u);
    EXPECT_TRUE(bench.pll->create_design());
    std::ostringstream second;
    bench.fpp_design.write(second);
    EXPECT_EQ(second.str(), first.str());
}

// ---- The whole run ----

// The placer puts each logical PLL on a site that its clock pin's cluster reaches: with the pin's
// pad fixed to a pad of the second tile, the PLL goes to the site of that tile the pad's cluster
// feeds.
TEST(CpllLogicalRun, ALogicalPllIsPlacedBesideItsDedicatedClockPin)
{
    // The route starts at the cluster, not at the pad: both sites that pads of cluster C0 of the
    // first tile feed are reached from the pin on either pad.
    const struct {
        // With two pads to a cluster, P2 is pad 0 of cluster 1, which on the second tile feeds one
        // site. P0 and P1 are both in cluster 0 of the first tile, so either one allows both sites
        // there.
        const char* pad;                 // where the clock pin's pad is fixed
        const char* cluster;             // the cluster cell's location
        std::set<std::string> sites;     // where the PLL may go
    } cases[] = {
        {"P2X1Y6", "IO_CLUSTER_X1_Y6_C1", {"LOGICAL_PLL_X1_Y6_0"}},
        {"P1X1Y2", "IO_CLUSTER_X1_Y2_C0", {"LOGICAL_PLL_X1_Y2_0", "LOGICAL_PLL_X1_Y2_1"}},
        {"P0X1Y2", "IO_CLUSTER_X1_Y2_C0", {"LOGICAL_PLL_X1_Y2_0", "LOGICAL_PLL_X1_Y2_1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad);
        // The bench is not used here: the run takes its modules from the environment, and a bench
        // would already hold the one PLL module that may exist.
        sim::logical_io_device device(l_three_sites());
        sim::current_device_scope scope(device);
        sim::netlist_builder netlist;
        CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_SOLVANY_LOGICAL_PLL_ENUM, "pll");
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk_pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk_ibuf");
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
        // The I/O module is registered first because the PLL stages need its locations and cells.
        // The check on the module list below confirms that the run keeps this order.
        PCC_ENV::get()->register_module(CIO::create_logical_module());
        PCC_ENV::get()->register_module(CPLL::create_logical_module());
        sim::placement_options options;
        options.location_constraints = {{pad->get_string_hpath(), c.pad}};
        const sim::placement_result result = sim::placement_run(*netlist.top(), options);
        // No bench clears the global rules here. This is done before the first ASSERT, which could
        // leave the test early.
        sim::promotion_rules_clear();
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_TRUE(result.placed);
        EXPECT_EQ(result.modules, (std::vector<std::string>{"CIO_LOGICAL", "CPLL_LOGICAL"}));
        const FPP_CELL* pll_cell = result.design->cell_with_payload(pll->get_id());
        ASSERT_NE(pll_cell, nullptr);
        ASSERT_NE(pll_cell->location(), nullptr);
        EXPECT_TRUE(c.sites.count(pll_cell->location()->name())) << pll_cell->location()->name();
        // The cluster cell has no atom to look it up by, so it is reached as the parent of the
        // buffer cell. Checking its location shows that fixing the pad also fixed the cluster from
        // which the link to the PLL starts.
        const FPP_CELL* cluster = result.design->cell_with_payload(ibuf->get_id())->parent_cell();
        ASSERT_NE(cluster->location(), nullptr);
        EXPECT_EQ(cluster->location()->name(), c.cluster);
        // The run deleted its module: the factory makes a new one.
        delete CPLL::create_logical_module();
    }
}

} // namespace
