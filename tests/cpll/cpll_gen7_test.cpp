// The generation-7 I/O PLL module: its factory and single instance, the rotation defaults, when it
// is required, the longer chain of netlist checks, the dedicated-pin links under the I/O PLL
// feedback mode and the VCO band fields after placement.
//
// I/O PLL atoms are of the fixed form: reference-clock inputs 3164[0..3], output clocks
// 4550[0..8], external-clock outputs 14856[0..1]. Feedback mode (field 1655) 2 is outside the
// compensated-clock check, modes 0 and 1 inside it.
#include "gen6_test_support.h"

#include "cpll_gen7.h"

#include "cio/cio_gen6.h"
#include "sim/devices/device_file.h"
#include "sim/devices/gen7.h"
#include "sim/placement_run.h"

#include <cga/cga_interface.h>
#include <cut/cut_atom_util.h>
#include <amm/amm_atom_mod_utility.h>
#include <fpp/fpp.h>
#include <pcc/pcc_env.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// Builds small netlists of PLL, buffer, pad and core atoms, runs CPLL_GEN7 on them and compares
// its results, message ids, written atom fields and internal errors with the expected ones.
// gen7_bench supplies a current device, a netlist and attached modules; vco_bench adds placed
// cells, link_bench does without a device and run_bench goes through a whole placement run. Atom
// fields pass through the current CGA interface, and messages and bins land in one shared journal,
// so tests reset it between building the netlist and the call they measure. Settings go in before
// the module is constructed.
const char* const k_source = "periph/cpll/cpll_gen7";

using SETTINGS = std::vector<std::pair<std::string, std::string>>;

// The module with its protected state in view.
class GEN7_PROBE : public CPLL_GEN7 {
public:
    using CPLL_GEN7::m_disable_oport_rotation;
    using CPLL_GEN7::m_disable_outclk_oport_rotation;
};

// I/O standards of the test devices (device-database numbers) and their descriptors' bools
// 14 (differential) and 15 (true differential).
enum : int {
    k_std_pseudo_diff = 101,      // 14 true, 15 false: not allowed on an external clock
    k_std_true_diff = 102,        // 14 true, 15 true
    k_std_single_ended = 103,     // 14 false
    k_std_without_bool14 = 104,   // 14 not valid, 15 false
    k_std_without_bool15 = 105,   // 14 true, 15 not valid: not allowed
    k_std_without_desc = 106,     // no descriptor
};

// A bool left out of a descriptor stands for "not valid", which is a different case from false,
// and k_std_without_desc gets no entry at all. ExternalClockPadsNeedTrueDifferentialStandards
// depends on these differences: 105, with 14 true and 15 absent, is refused, while 104, with 14
// absent, passes.
void l_add_io_standards(sim::device& device)
{
    device.facts.io_standard_descs[k_std_pseudo_diff] = {{14, true}, {15, false}};
    device.facts.io_standard_descs[k_std_true_diff] = {{14, true}, {15, true}};
    device.facts.io_standard_descs[k_std_single_ended] = {{14, false}, {15, false}};
    device.facts.io_standard_descs[k_std_without_bool14] = {{15, false}};
    device.facts.io_standard_descs[k_std_without_bool15] = {{14, true}};
}

// The standards are added before the device is made current: the benches call this in their
// initializer lists and open the device scope on the finished member.
sim::gen7_device l_device(const sim::gen7_params& params = {})
{
    sim::gen7_device device(params);
    l_add_io_standards(device);
    return device;
}

// A generation-7 device made current, a netlist, the placer's models, the I/O module and the PLL
// module, attached as the placement run attaches them.
class gen7_bench {
public:
    // Members are initialised in declaration order, not in the order written here, so device is
    // complete before m_scope makes it current. The modules are created in the body, when the
    // scope is already in force.
    explicit gen7_bench(const sim::gen7_params& params = {})
        : device(l_device(params)), m_scope(device)
    {
        io.reset(CIO::create_gen6_module());
        // Constructed directly and not through the factory, which cannot return the probe type the
        // rotation members are read through.
        pll = std::make_unique<GEN7_PROBE>();
        const PCC_HOST_CONTEXT context = PCC_HOST_CONTEXT::for_current_device(netlist.top(), &amm, nullptr);
        // The cast gives both list elements the type PCC_MODULE*, without which the element type
        // could not be deduced. The I/O module comes first, and the host context is attached
        // before the device and the design are set.
        for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(pll.get())}) {
            m->attach_to_host(context);
            m->set_device(&fpp_device);
            m->set_design(&fpp_design);
        }
        // Whatever construction and attachment record is dropped, so a test that looks at the
        // journal straight after building starts from an empty one.
        sim::journal().reset();
    }
    // Destroys the modules while the device is still current. Left to the members' own order,
    // m_scope, declared last of the objects, would end first and the modules would be destroyed
    // after it.
    ~gen7_bench()
    {
        pll.reset();
        io.reset();
    }
    // The modules hold pointers to this object's own members, such as the device model, the design
    // and amm, so a copy would point into the original.
    gen7_bench(const gen7_bench&) = delete;
    gen7_bench& operator=(const gen7_bench&) = delete;

    // The default mode 2 keeps the PLL out of the compensated-clock check, so tests of other
    // checks need not connect the clock to compensate. EXPECT_TRUE is used because the bare return
    // in ASSERT_TRUE does not compile in a function that returns a value.
    CDB_ATOM_NODE* add_pll(const std::string& name, int feedback = 2)
    {
        CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, name);
        EXPECT_TRUE(cga_current_interface()->set_enum_data(atom, CGA_ENUM_IOPLL_FEEDBACK, feedback));
        return atom;
    }
    // Takes an int, wider than the 16-bit port index, so that a test can also pass a value with
    // high bits set, such as 0x10000.
    void set_clock_to_compensate(CDB_ATOM_NODE* atom, int index)
    {
        EXPECT_TRUE(cga_current_interface()->set_int_data(atom, CGA_INT_CLOCK_TO_COMPENSATE, index));
    }
    // Output clock i drives a core cell.
    CDB_ATOM_NODE* use_outclk(CDB_ATOM_NODE* atom, uint16_t index)
    {
        CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, next_name("core"));
        netlist.connect(atom, DB_OPORT_IOPLL_OUTCLK, index, lut, DB_IPORT_DATAA, 0);
        return lut;
    }
    // A pad of that I/O standard, driven by an output buffer; the buffer.
    CDB_ATOM_NODE* add_obuf_and_pad(int standard, CDB_ATOM_NODE** pad_out = nullptr)
    {
        // The buffer is returned because callers connect its input next. The pad is handed out
        // through pad_out for tests that look for its name in a message.
        CDB_ATOM_NODE* obuf = netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, next_name("obuf"));
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, next_name("pad"));
        netlist.connect(obuf, DB_OPORT_BUF_OUT, 0, pad, DB_IPORT_PAD_IN, 0);
        EXPECT_TRUE(cga_current_interface()->set_enum_data(pad, CGA_ENUM_IO_STANDARD, standard));
        if (pad_out)
            *pad_out = pad;
        return obuf;
    }
    // External clock output i drives an output buffer and its pad directly.
    CDB_ATOM_NODE* extclk_to_pad(CDB_ATOM_NODE* atom, uint16_t index, int standard)
    {
        // Returns the pad, since the message of the I/O standard check names the pad and not the
        // PLL.
        CDB_ATOM_NODE* pad = nullptr;
        CDB_ATOM_NODE* obuf = add_obuf_and_pad(standard, &pad);
        netlist.connect(atom, DB_OPORT_IOPLL_EXTCLK, index, obuf, DB_IPORT_OBUF_IN, 0);
        return pad;
    }
    // External clock output i drives a pseudo-differential output, which drives an output buffer
    // and its pad.
    CDB_ATOM_NODE* extclk_to_pseudo_diff_pad(CDB_ATOM_NODE* atom, uint16_t index, int standard)
    {
        CDB_ATOM_NODE* pdo = netlist.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, next_name("pdo"));
        netlist.connect(atom, DB_OPORT_IOPLL_EXTCLK, index, pdo, DB_IPORT_BUF_IN, 0);
        CDB_ATOM_NODE* pad = nullptr;
        CDB_ATOM_NODE* obuf = add_obuf_and_pad(standard, &pad);
        netlist.connect(pdo, DB_OPORT_BUF_OUT, 0, obuf, DB_IPORT_OBUF_IN, 0);
        return pad;
    }
    // The reference clock 3164[0] comes from a new atom of that type through its output.
    CDB_ATOM_NODE* drive_refclk(CDB_ATOM_NODE* atom, CDB_ATOM_TYPE type, DB_OUTPUT_PORT_TYPE port)
    {
        // The port has to be an output that the driver's type has: the callers pair a core cell
        // with DB_OPORT_COMBOUT and an internal oscillator with DB_OPORT_CLKOUT.
        CDB_ATOM_NODE* driver = netlist.add_atom(type, next_name("driver"));
        netlist.connect(driver, port, 0, atom, DB_IPORT_REFCLK, 0);
        return driver;
    }

    // One counter serves all base names, so names differ even between kinds: use_outclk followed
    // by add_obuf_and_pad on a new bench gives core1, obuf2 and pad3.
    std::string next_name(const std::string& base) { return base + std::to_string(++m_count); }

    sim::gen7_device device;
    sim::netlist_builder netlist;
    AMM_ATOM_MOD_UTILITY amm;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> io;
    std::unique_ptr<GEN7_PROBE> pll;

private:
    // Must stay below device, which it is constructed from: it is then opened after the device is
    // built and closed before the device is destroyed.
    sim::current_device_scope m_scope;
    int m_count = 0;
};

std::vector<unsigned> l_message_ids() { return sim::journal().message_ids(); }

// ---- The generated device ----

TEST(Gen7Device, GenerationSevenFactsOverTheGenerationSixLayout)
{
    for (int family : {28, 29, 52, 66}) {
        SCOPED_TRACE(family);
        // Two columns of three sites give 2 * 3 = 6 PLL sites, the number expected both from
        // pll_gids() and in the resource count under key 10. Device and part numbers follow the
        // family unless given: family 28 gives 7028 and 7128.
        const sim::gen7_device device({.family = family, .layout = {.columns = 2, .sites_per_column = 3}});
        EXPECT_EQ(device.facts.family, family);
        EXPECT_EQ(device.facts.base_family, family);
        EXPECT_EQ(device.facts.tiles, (std::set<int>{2}));
        EXPECT_EQ(device.facts.device, 7000 + family);
        EXPECT_EQ(device.facts.part, 7100 + family);
        EXPECT_EQ(device.pll_gids().size(), 6u);
        EXPECT_EQ(device.facts.resource_counts.at(10), 6u);
    }
    // Explicit numbers replace the derived ones, which would have been 7029 and 7129 for this
    // family.
    const sim::gen7_device given({.family = 29, .layout = {.device = 1234, .part = 4321}});
    EXPECT_EQ(given.facts.device, 1234);
    EXPECT_EQ(given.facts.part, 4321);
}

TEST(Gen7Device, OtherFamiliesAndBadLayoutsAreRefused)
{
    for (int family : {15, 54, 44, 0}) {
        SCOPED_TRACE(family);
        EXPECT_THROW(sim::gen7_device({.family = family}), std::invalid_argument);
    }
    // The family is a valid one here, so the exception can come only from the layout.
    EXPECT_THROW(sim::gen7_device({.family = 28, .layout = {.pads_per_cluster = 0}}), std::invalid_argument);
}

TEST(Gen7Device, DesignFilesNameTheGenerator)
{
    std::string error;
    const auto device = sim::make_device(
        nlohmann::ordered_json::parse(R"({"generator": "gen7", "family": 52, "columns": 1, "sites_per_column": 4})"),
        &error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->facts.family, 52);
    EXPECT_EQ(device->facts.tiles, (std::set<int>{2}));
    // One column of four sites gives 1 * 4 = 4 PLLs, which shows that the layout keys of the JSON
    // text reach the generator.
    EXPECT_EQ(dynamic_cast<const sim::gen7_device&>(*device).pll_gids().size(), 4u);

    // A refused description yields a null pointer and no exception. The error text begins with the
    // path of the offending key, here /device/family, then says what is wrong with it.
    EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen7", "family": 15})"), &error),
              nullptr);
    EXPECT_EQ(error, "/device/family: generation-7 devices are of family 28, 29, 52 or 66");
    EXPECT_EQ(sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen7", "rows": 2})"), &error), nullptr);
    EXPECT_EQ(error, "/device/rows: unknown key for generator \"gen7\"");
    // Without a family the generator's default, 28.
    const auto by_default = sim::make_device(nlohmann::ordered_json::parse(R"({"generator": "gen7"})"), &error);
    ASSERT_NE(by_default, nullptr) << error;
    EXPECT_EQ(by_default->facts.family, 28);
}

// ---- Factory and single instance ----

TEST(CpllGen7Factory, OneModuleAtATime)
{
    // The factory returns an owning raw pointer and remembers the instance until that is
    // destroyed. A second call in the meantime is an internal error.
    PCC_MODULE* first = CPLL::create_gen7_module();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<CPLL_GEN7*>(first), nullptr);
    // The name is the generation-6 one.
    EXPECT_EQ(first->name(), "CPLL_GEN6");
    expect_internal_error([] { CPLL::create_gen7_module(); }, "s_cpll_gen7 == NULL", "CPLL", k_source);

    // The placement environment owns it; once it is gone a new one can be made.
    PCC_ENV::get()->register_module(first);
    // Clearing the environment destroys the module registered above, so first must not be used
    // after this line.
    PCC_ENV::get()->clear();
    PCC_MODULE* second = CPLL::create_gen7_module();
    ASSERT_NE(second, nullptr);
    // A plain delete frees the place just as clearing the environment does, which the third
    // creation shows.
    delete second;
    PCC_MODULE* third = CPLL::create_gen7_module();
    EXPECT_NE(third, nullptr);
    delete third;
}

TEST(CpllGen7Factory, TheGeneration6PointerIsNotSetButIsClearedOnDestruction)
{
    // A generation-7 module does not hold the generation-6 factory's place...
    PCC_MODULE* gen7 = CPLL::create_gen7_module();
    // Succeeds while gen7 is alive, since the two factories test separate pointers. The failing
    // call below then shows that this module does hold the generation-6 place.
    PCC_MODULE* gen6 = CPLL::create_gen6_module();
    ASSERT_NE(gen6, nullptr);
    expect_internal_error([] { CPLL::create_gen6_module(); }, "s_cpll_gen6 == NULL");
    // ...but destroying it ends in the generation-6 destructor, which frees that place.
    delete gen7;
    PCC_MODULE* another_gen6 = CPLL::create_gen6_module();
    EXPECT_NE(another_gen6, nullptr);
    // Both remaining modules are deleted, so that tests which follow find the factories' places
    // free.
    delete another_gen6;
    delete gen6;
}

// ---- Rotation defaults ----

struct ROTATION_CASE {
    SETTINGS settings;
    bool outclk_disabled;
    bool oport_disabled;
};

TEST(CpllGen7Module, MainOutputClocksRotateOnlyOnRequest)
{
    // The two flags are independent. outclk_disabled is true unless
    // cpll_enable_outclk_oport_rotation is on, and oport_disabled is true only if
    // cpll_disable_oport_rotation is on. With both settings on, the result is therefore false and
    // true.
    const ROTATION_CASE cases[] = {
        {{}, true, false},
        {{{"cpll_enable_outclk_oport_rotation", "on"}}, false, false},
        {{{"cpll_disable_oport_rotation", "on"}}, true, true},
        {{{"cpll_disable_oport_rotation", "on"}, {"cpll_enable_outclk_oport_rotation", "on"}}, false, true},
    };
    for (const ROTATION_CASE& c : cases) {
        SCOPED_TRACE(c.settings.size());
        // The settings must be in place before the module is made: nothing is attached or run
        // afterwards, so the flags checked below are those the constructor left.
        settings_scope settings(c.settings);
        GEN7_PROBE module;
        EXPECT_EQ(module.m_disable_outclk_oport_rotation, c.outclk_disabled);
        EXPECT_EQ(module.m_disable_oport_rotation, c.oport_disabled);
    }
}

// ---- is_required ----

struct REQUIRED_CASE {
    const char* what;
    std::vector<CDB_ATOM_TYPE> atoms;
    bool all_required;
    bool required;
};

TEST(CpllGen7Module, RequiredOnlyWithPllAuxMasterOrReferenceClockAtoms)
{
    const REQUIRED_CASE cases[] = {
        {"an empty netlist", {}, false, false},
        {"core cells and I/O only", {CDB_ATOM_LCELL_COMB_ENUM, CDB_ATOM_IO_PAD_ENUM, CDB_ATOM_IO_OBUF_ENUM}, false, false},
        {"one reference-clock input atom", {CDB_ATOM_LCELL_COMB_ENUM, CDB_ATOM_REFCLK_INPUT_ENUM}, false, true},
        {"one auxiliary master", {CDB_ATOM_AUX_MASTER_ENUM}, false, true},
        {"one I/O PLL", {CDB_ATOM_LCELL_COMB_ENUM, CDB_ATOM_TAMBERLIN_IOPLL_ENUM}, false, true},
        {"an empty netlist, every module required", {}, true, true},
    };
    for (const REQUIRED_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        sim::netlist_builder netlist;
        int n = 0;
        for (CDB_ATOM_TYPE type : c.atoms)
            netlist.add_atom(type, "a" + std::to_string(++n));
        GEN7_PROBE module;
        // A context with nothing but the netlist is enough here: is_required looks at atom types
        // and at the environment's flag, and no device or design is set.
        PCC_HOST_CONTEXT context;
        context.netlist = netlist.top();
        module.attach_to_host(context);
        // The flag belongs to the shared environment and outlives this module, so it is put back
        // below. EXPECT_EQ does not leave the loop on a mismatch, which keeps the reset reachable.
        PCC_ENV::get()->set_all_modules_required(c.all_required);
        EXPECT_EQ(module.is_required(), c.required);
        PCC_ENV::get()->set_all_modules_required(false);
    }
}

TEST(CpllGen7Module, AnAtomInsideAHierarchyCounts)
{
    sim::netlist_builder netlist;
    CDB_ATOM_BLACKBOX* wrap = netlist.add_blackbox("wrap");
    // The third argument places the atom inside wrap. The context still holds the top of the
    // netlist, so the module finds the atom only by going down into the hierarchy.
    netlist.add_atom(CDB_ATOM_REFCLK_INPUT_ENUM, "refclk", wrap);
    GEN7_PROBE module;
    PCC_HOST_CONTEXT context;
    context.netlist = netlist.top();
    module.attach_to_host(context);
    EXPECT_TRUE(module.is_required());
}

// ---- The netlist check chain ----

// One I/O PLL set up so that a check of the chain fails first and, were the chain not stopped,
// later ones would fail too.
struct CHAIN_CASE {
    const char* what;
    // The setting decides which check meets an internal oscillator first: on gives warning 19241,
    // off gives 19461.
    bool core_refclk_checks;   // "pll_enable_refclk_connectivity_checks"
    std::function<CDB_ATOM_NODE*(gen7_bench&)> make_bad_pll;
    // Ids posted for the PLLs that make_bad_pll builds, without the 19252 that the loop adds for
    // the extra PLL.
    std::vector<unsigned> expected;
};

TEST(CpllGen7Netlist, EachPllStopsAtItsFirstFailedCheck)
{
    const CHAIN_CASE cases[] = {
        {"core reference clock (warning 19241)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad", 0);
             b.drive_refclk(p, CDB_ATOM_LCELL_COMB_ENUM, DB_OPORT_COMBOUT);
             b.set_clock_to_compensate(p, 1);   // unconnected: 19309 would follow
             b.extclk_to_pad(p, 0, k_std_pseudo_diff);   // 23160 would follow
             return p;
         },
         {19241}},
        {"driven by its own output clock (19258)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad", 0);
             // The core reference-clock check is on here as well, yet the expected id is 19258 and
             // not 19241: a PLL's own output clock does not count as a core driver.
             b.netlist.connect(p, DB_OPORT_IOPLL_OUTCLK, 0, p, DB_IPORT_REFCLK, 0);
             b.set_clock_to_compensate(p, 1);
             b.extclk_to_pad(p, 0, k_std_pseudo_diff);
             return p;
         },
         {19258}},
        {"driven by an internal oscillator (19461)", false,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad", 0);
             // The setting is off for this case because the same driver would otherwise be stopped
             // earlier by 19241, as the next case shows.
             b.drive_refclk(p, CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, DB_OPORT_CLKOUT);
             b.set_clock_to_compensate(p, 1);
             b.extclk_to_pad(p, 0, k_std_pseudo_diff);
             return p;
         },
         {19461}},
        {"an internal oscillator under the core reference-clock check (warning 19241)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad", 0);
             // No output is connected either, so a chain that went on would post a 19252 for this
             // PLL in addition to the one from the extra PLL.
             b.drive_refclk(p, CDB_ATOM_INTERNAL_OSCILLATOR_ENUM, DB_OPORT_CLKOUT);
             return p;
         },
         {19241}},
        {"no output in use (19252)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad", 0);   // output clock 0 is to be compensated, unused
             return p;
         },
         {19252}},
        {"the clock to compensate is unused (19309)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad", 1);
             // Using clock 0 takes the PLL past the 19252 check, so the chain gets as far as clock
             // 1, which is to be compensated and drives nothing. The pad on external clock 0 would
             // fail the later standard check.
             b.use_outclk(p, 0);
             b.set_clock_to_compensate(p, 1);
             b.extclk_to_pad(p, 0, k_std_pseudo_diff);
             return p;
         },
         {19309}},
        {"the third PLL of a cascade (19063)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* first = b.add_pll("first");
             CDB_ATOM_NODE* second = b.add_pll("second");
             CDB_ATOM_NODE* p = b.add_pll("bad");
             // The chain is first, second, bad. A cascade of two is accepted, so second posts
             // nothing, and first and second avoid 19252 because their output clock 0 drives the
             // next PLL.
             b.netlist.connect(first, DB_OPORT_IOPLL_OUTCLK, 0, second, DB_IPORT_REFCLK, 0);
             b.netlist.connect(second, DB_OPORT_IOPLL_OUTCLK, 0, p, DB_IPORT_REFCLK, 0);
             // Gives the last PLL an output in use; otherwise it could stop at 19252 before the
             // cascade is looked at.
             b.use_outclk(p, 0);
             b.extclk_to_pad(p, 0, k_std_pseudo_diff);
             return p;
         },
         {19063}},
        {"external clock 0 on a pseudo-differential standard (23160)", true,
         [](gen7_bench& b) {
             CDB_ATOM_NODE* p = b.add_pll("bad");
             b.extclk_to_pad(p, 0, k_std_pseudo_diff);
             b.extclk_to_pad(p, 1, k_std_pseudo_diff);   // a second 23160 would follow
             return p;
         },
         {23160}},
    };
    for (const CHAIN_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new settings scope and a new bench for each case, with the scope opened first so that
        // the module is built under the case's setting.
        settings_scope settings(SETTINGS{{"pll_enable_refclk_connectivity_checks", c.core_refclk_checks ? "on" : "off"}});
        gen7_bench bench;
        c.make_bad_pll(bench);
        // The walk goes on: the next I/O PLL, which has no output in use, is checked too.
        bench.add_pll("next");
        sim::journal().reset();
        // The stage returns false if a PLL fails, but only after the walk has reached the PLLs
        // behind it.
        EXPECT_FALSE(bench.pll->netlist_read_assignments());
        std::vector<unsigned> expected = c.expected;
        // The ids come in the order the PLLs were added, so this one goes last. For the 19309 case
        // the whole list is 19309, 19252: a single id for the bad PLL, then the one for "next".
        expected.push_back(19252);
        EXPECT_EQ(l_message_ids(), expected);
    }
}

TEST(CpllGen7Netlist, CleanPllsPassAndTheStageRunsInItsBin)
{
    gen7_bench bench;
    // Mode 0 is inside the compensated-clock check. No index is set, so clock 0 is the one to
    // compensate, and the next line puts it in use.
    CDB_ATOM_NODE* a = bench.add_pll("a", 0);
    bench.use_outclk(a, 0);
    CDB_ATOM_NODE* b = bench.add_pll("b");
    // An external clock output alone counts as an output in use: this PLL has no output clock
    // connected and still does not post 19252.
    bench.extclk_to_pseudo_diff_pad(b, 1, k_std_true_diff);
    bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core");
    sim::journal().reset();
    EXPECT_TRUE(bench.pll->netlist_read_assignments());
    EXPECT_TRUE(l_message_ids().empty());
    // One stage gives two bin events, an open and a close. A further bin opened inside the stage
    // would change this count.
    ASSERT_EQ(sim::journal().bins.size(), 2u);
    EXPECT_TRUE(sim::journal().bins[0].open);
    EXPECT_EQ(sim::journal().bins[0].name, "CPLL_GEN7::netlist_read_assignments");
    EXPECT_EQ(sim::journal().bins[0].tag, "CPLL");
    EXPECT_FALSE(sim::journal().bins[1].open);
}

TEST(CpllGen7Netlist, WireLutsFollowTheChecksOnRequest)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        settings_scope settings(SETTINGS{{"cpll_insert_wireluts_on_outclks", on ? "on" : "off"}});
        gen7_bench bench;
        CDB_ATOM_NODE* p = bench.add_pll("p");
        ASSERT_TRUE(cga_current_interface()->set_int_data(p, CGA_INT_IOPLL_OUTCLK_COUNT, 1));
        CDB_ATOM_NODE* obuf = bench.add_obuf_and_pad(k_std_single_ended);
        bench.netlist.connect(p, DB_OPORT_IOPLL_OUTCLK, 0, obuf, DB_IPORT_OBUF_IN, 0);
        EXPECT_TRUE(bench.pll->netlist_read_assignments());
        // Looks up the atom that now drives the buffer's input. With the setting off it is still
        // the PLL; with it on the stage has put a combinational cell between the two.
        const CDB_ATOM_NODE* driver =
            CUT_ATOM_UTIL::get_atom_via_atom_iterm(obuf, DB_IPORT_OBUF_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver == p, !on);
        EXPECT_EQ(driver->is_lcell_comb(), on);
    }
}

// ---- The compensated-clock check ----

struct COMPENSATE_CASE {
    const char* what;
    int feedback;
    int clock_to_compensate;
    bool disabled;
    bool passes;
};

TEST(CpllGen7Netlist, TheClockToCompensateMustBeUsedInNormalAndSourceSynchronousModes)
{
    // Clock 0 is the one in use in each case. Modes 0 and 1 fail on clock 2, modes 2 and 4 skip
    // the check, and the disabling setting makes it pass. The index 0x10000 is 0 in its low 16
    // bits, so it means clock 0 and passes.
    const COMPENSATE_CASE cases[] = {
        {"normal, clock 2 unused", 0, 2, false, false},
        {"source-synchronous, clock 2 unused", 1, 2, false, false},
        {"normal, clock 0 used", 0, 0, false, true},
        {"mode 2, clock 2 unused", 2, 2, false, true},
        {"mode 4, clock 2 unused", 4, 2, false, true},
        {"normal, clock 2 unused, checks disabled", 0, 2, true, true},
        {"normal, the high bits of the index ignored", 0, 0x10000, false, true},
    };
    for (const COMPENSATE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        settings_scope settings(SETTINGS{{"pll_disable_compensation_settings_checks", c.disabled ? "on" : "off"}});
        gen7_bench bench;
        CDB_ATOM_NODE* p = bench.add_pll("p", c.feedback);
        bench.use_outclk(p, 0);
        bench.set_clock_to_compensate(p, c.clock_to_compensate);
        sim::initialize_messages();
        // Level 2 debug output of CPLL has to be on for the check's debug line to reach the
        // journal, where it is compared below.
        sim::debug_enable("CPLL", 2);
        sim::journal().reset();
        // The check is called directly and not through the stage, so nothing from the other checks
        // gets into the journal.
        EXPECT_EQ(bench.pll->pll_clock_to_compensate_not_connected_check(p), c.passes);
        if (c.passes) {
            EXPECT_TRUE(l_message_ids().empty());
            continue;
        }
        ASSERT_EQ(sim::journal().messages.size(), 1u);
        const sim::posted_message& m = sim::journal().messages[0];
        EXPECT_EQ(m.id, 19309u);
        // Index 2 is fixed because both failing cases compensate clock 2.
        const std::string clock = p->get_output_term_by_type(DB_OPORT_IOPLL_OUTCLK, 2)->get_string_hpath();
        // The quotes are part of the search, so the PLL's name cannot match as a mere piece of a
        // longer path such as that of its output terminal.
        EXPECT_NE(m.text.find("\"" + p->get_string_hpath() + "\""), std::string::npos) << m.text;
        EXPECT_NE(m.text.find("\"" + clock + "\""), std::string::npos) << m.text;
        ASSERT_EQ(sim::journal().debug.size(), 1u);
        EXPECT_EQ(sim::journal().debug[0].level, 2);
        EXPECT_EQ(sim::journal().debug[0].text,
                  "clock_to_compensate (" + clock + ") of a PLL in NORMAL or SS modes is not used/connected");
        sim::debug_disable_all();
    }
}

TEST(CpllGen7Netlist, AnUnreadableFeedbackModeIsAnInternalError)
{
    gen7_bench bench;
    // Added without add_pll, which would set the feedback mode. With the field unset, reading it
    // fails and the check stops on its "success" condition instead of assuming a mode.
    CDB_ATOM_NODE* p = bench.netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "p");
    expect_internal_error([&] { bench.pll->pll_clock_to_compensate_not_connected_check(p); }, "success", "CPLL",
                          k_source);
}

// ---- The I/O standard of external clock pads ----

struct IOSTD_CASE {
    const char* what;
    uint16_t index;
    bool pseudo_diff;   // through a pseudo-differential output
    int standard;
    bool passes;
};

TEST(CpllGen7Netlist, ExternalClockPadsNeedTrueDifferentialStandards)
{
    // A standard is refused when bool 14 is valid and true while bool 15 is not a valid true. So
    // 101 (true, false) and 105 (true, not valid) fail, 102 (true, true) passes, and 103, 104 and
    // 106 pass because 14 is false, not valid or without a descriptor.
    const IOSTD_CASE cases[] = {
        {"output 1 through a pseudo-differential output, differential only", 1, true, k_std_pseudo_diff, false},
        {"output 1 through a pseudo-differential output, true differential", 1, true, k_std_true_diff, true},
        {"output 1 through a pseudo-differential output, single-ended", 1, true, k_std_single_ended, true},
        {"output 0 to a buffer, differential only", 0, false, k_std_pseudo_diff, false},
        {"output 0 to a buffer, bool 15 not valid", 0, false, k_std_without_bool15, false},
        {"output 0 to a buffer, bool 14 not valid", 0, false, k_std_without_bool14, true},
        {"output 0 to a buffer, no descriptor", 0, false, k_std_without_desc, true},
    };
    for (const IOSTD_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        gen7_bench bench;
        CDB_ATOM_NODE* p = bench.add_pll("p");
        CDB_ATOM_NODE* pad = c.pseudo_diff ? bench.extclk_to_pseudo_diff_pad(p, c.index, c.standard)
                                           : bench.extclk_to_pad(p, c.index, c.standard);
        sim::journal().reset();
        // The other output drives nothing: it passes.
        EXPECT_TRUE(bench.pll->ext_clk_io_standards_check(p, static_cast<uint16_t>(1 - c.index)));
        EXPECT_EQ(bench.pll->ext_clk_io_standards_check(p, c.index), c.passes);
        if (c.passes) {
            EXPECT_TRUE(l_message_ids().empty());
            continue;
        }
        ASSERT_EQ(sim::journal().messages.size(), 1u);
        EXPECT_EQ(sim::journal().messages[0].id, 23160u);
        // The message names the pad, reached through the buffer and, where there is one, the
        // pseudo-differential output.
        EXPECT_NE(sim::journal().messages[0].text.find("\"" + pad->get_string_hpath() + "\""), std::string::npos);
    }
}

TEST(CpllGen7Netlist, OtherExternalClockSinksAndMissingPadsPass)
{
    gen7_bench bench;
    CDB_ATOM_NODE* p = bench.add_pll("p");
    // A core cell on output 0; an output buffer without a pad on output 1.
    CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    bench.netlist.connect(p, DB_OPORT_IOPLL_EXTCLK, 0, lut, DB_IPORT_DATAA, 0);
    CDB_ATOM_NODE* obuf = bench.netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf");
    bench.netlist.connect(p, DB_OPORT_IOPLL_EXTCLK, 1, obuf, DB_IPORT_OBUF_IN, 0);
    // The check follows a path only through buffers and pseudo-differential outputs. A core cell
    // ends it without a finding, and so does a buffer that drives nothing, while a buffer that
    // drives an atom other than a pad is an internal error, as the next test shows.
    EXPECT_TRUE(bench.pll->ext_clk_io_standards_check(p, 0));
    EXPECT_TRUE(bench.pll->ext_clk_io_standards_check(p, 1));
    EXPECT_TRUE(l_message_ids().empty());
}

TEST(CpllGen7Netlist, BrokenExternalClockPathsAreInternalErrors)
{
    {
        gen7_bench bench;
        expect_internal_error([&] { bench.pll->ext_clk_io_standards_check(nullptr, 0); }, "atom!=nullptr", "CPLL",
                              k_source);
    }
    {
        // A pseudo-differential output that drives no output buffer.
        gen7_bench bench;
        CDB_ATOM_NODE* p = bench.add_pll("p");
        CDB_ATOM_NODE* pdo = bench.netlist.add_atom(CDB_ATOM_PSEUDO_DIFF_OUT_ENUM, "pdo");
        bench.netlist.connect(p, DB_OPORT_IOPLL_EXTCLK, 0, pdo, DB_IPORT_BUF_IN, 0);
        CDB_ATOM_NODE* lut = bench.netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
        bench.netlist.connect(pdo, DB_OPORT_BUF_OUT, 0, lut, DB_IPORT_DATAA, 0);
        // Behind a pseudo-differential output an output buffer is mandatory, although the same
        // core cell connected directly to the external clock output passes.
        expect_internal_error([&] { bench.pll->ext_clk_io_standards_check(p, 0); }, "obuf->is_io_obuf()", "CPLL",
                              k_source);
    }
    {
        // An output buffer whose pad input is on an atom that is no pad.
        gen7_bench bench;
        CDB_ATOM_NODE* p = bench.add_pll("p");
        CDB_ATOM_NODE* obuf = bench.netlist.add_atom(CDB_ATOM_IO_OBUF_ENUM, "obuf");
        bench.netlist.connect(p, DB_OPORT_IOPLL_EXTCLK, 0, obuf, DB_IPORT_OBUF_IN, 0);
        CDB_ATOM_NODE* other = bench.netlist.add_atom(CDB_ATOM_GENERIC_ENUM, "other");
        bench.netlist.connect(obuf, DB_OPORT_BUF_OUT, 0, other, DB_IPORT_PAD_IN, 0);
        expect_internal_error([&] { bench.pll->ext_clk_io_standards_check(p, 0); }, "pad_atom->is_io_pad()", "CPLL",
                              k_source);
    }
}

// ---- Dedicated reference-clock pins ----

std::vector<std::string> l_restrictions(const FPP_CELL* cell)
{
    // An entry reads like "IPORT_REFCLK[2] CORE_ROUTING mode=0". The cell's own order is kept, so
    // comparing the vectors checks the order as well as the contents.
    std::vector<std::string> restrictions;
    for (const FPP_PORT_RESTRICTION& r : cell->port_restrictions())
        restrictions.push_back(r.port.text() + " " + r.attribute.text() + " mode=" + std::to_string(r.mode));
    return restrictions;
}

std::vector<std::string> l_links(const FPP_DESIGN& design)
{
    // An entry reads "source.PORT -> destination.PORT", with cell names and port texts, in the
    // order in which the design holds the links.
    std::vector<std::string> links;
    for (const FPP_LINK* link : design.links())
        links.push_back(link->source_cell()->name() + "." + link->source_port().text() + " -> " +
                        link->destination_cell()->name() + "." + link->destination_port().text());
    return links;
}

// A netlist, the design model, the I/O module and the PLL module (the links need no device).
class link_bench {
public:
    link_bench()
    {
        PCC_HOST_CONTEXT context;
        context.netlist = netlist.top();
        // The family is set by hand because no device is made current here from which a context
        // could be taken.
        context.family = DEV_FAMILY_ENUM(28);
        io.reset(CIO::create_gen6_module());
        for (PCC_MODULE* m : {io.get(), static_cast<PCC_MODULE*>(&pll)}) {
            m->attach_to_host(context);
            m->set_design(&design);
        }
        iopll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll");
    }
    ~link_bench()
    {
        // Runs before the members are destroyed, so neither module refers to the design any longer
        // when the design itself goes.
        pll.set_design(nullptr);
        io->set_design(nullptr);
    }

    // A clock pin (pad and input buffer) on reference-clock input index; the buffer.
    CDB_ATOM_NODE* add_pin(uint16_t index)
    {
        // The names carry the index, as in pin2_pad and pin2_ibuf, so a bench should get at most
        // one pin per reference-clock input.
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "pin" + std::to_string(index) + "_pad");
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "pin" + std::to_string(index) + "_ibuf");
        netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
        netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, iopll, DB_IPORT_REFCLK, index);
        return ibuf;
    }
    // Call this after the pins are added: create_design makes the I/O cells from the netlist as it
    // stands, and a pin added later would have no cluster for a link to start from.
    void make_cells()
    {
        io->create_design();
        pll_cell = pll.create_cell(FPP_SYMBOL("IOPLL"), iopll);
    }

    sim::netlist_builder netlist;
    FPP_DESIGN design;
    std::unique_ptr<PCC_MODULE> io;
    GEN7_PROBE pll;
    CDB_ATOM_NODE* iopll = nullptr;
    FPP_CELL* pll_cell = nullptr;
};

struct PIN_CASE {
    const char* what;
    bool pin;
    uint16_t index;
    int feedback;
    int compensation;   // the generation-6 field, which does not count here
    bool restricted;
};

TEST(CpllGen7Links, FeedbackMode4RestrictsTheInputToCoreRouting)
{
    // The restriction follows feedback mode 4 alone. It appears with a pin and without one, and
    // stays away for modes 0, 2 and 6 even where the compensation mode is 6.
    const PIN_CASE cases[] = {
        {"a pin, feedback 4", true, 2, 4, 0, true},
        {"no pin, feedback 4", false, 1, 4, 0, true},
        {"a pin, feedback 0", true, 0, 0, 0, false},
        {"no pin, feedback 6, compensation mode 6", false, 3, 6, 6, false},
        {"no pin, feedback 2, compensation mode 6", false, 0, 2, 6, false},
    };
    for (const PIN_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        link_bench bench;
        // Set in each case, mode 0 included, since an unset feedback mode is an internal error and
        // not a zero.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(bench.iopll, CGA_ENUM_IOPLL_FEEDBACK, c.feedback));
        ASSERT_TRUE(cga_current_interface()->set_enum_data(bench.iopll, CGA_ENUM_PLL_COMPENSATION_MODE, c.compensation));
        CDB_ATOM_NODE* ibuf = c.pin ? bench.add_pin(c.index) : nullptr;
        bench.make_cells();
        bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, c.index);

        // Input 0 is written without brackets, the others with them: index 0 gives IPORT_REFCLK
        // and index 2 gives IPORT_REFCLK[2].
        const std::string port = c.index == 0 ? std::string("IPORT_REFCLK") : "IPORT_REFCLK[" + std::to_string(c.index) + "]";
        std::vector<std::string> links;
        if (c.pin) {
            // The link starts at the parent cluster and not at the input buffer's own cell, so the
            // expected source name is taken from the parent.
            const FPP_CELL* cluster = bench.design.cell_with_payload(ibuf->get_id())->parent_cell();
            ASSERT_NE(cluster, nullptr);
            links.push_back(cluster->name() + ".OPORT_BUFFEROUT -> " + bench.pll_cell->name() + "." + port);
            // Creating the link also puts exactly one requirement on the cluster, a symbol with a
            // null value.
            ASSERT_EQ(cluster->requirements().size(), 1u);
            EXPECT_EQ(cluster->requirements()[0].symbol().text(), "IOPLL_REFCLK_PIN");
            EXPECT_TRUE(cluster->requirements()[0].value().is_null());
        }
        // Without a pin the expected list is empty, so this also checks that no link appears.
        EXPECT_EQ(l_links(bench.design), links);
        std::vector<std::string> restrictions;
        if (c.restricted)
            restrictions.push_back(port + " CORE_ROUTING mode=0");
        EXPECT_EQ(l_restrictions(bench.pll_cell), restrictions);
    }
}

TEST(CpllGen7Links, TheGeneration6LoopUsesTheGeneration7Rule)
{
    link_bench bench;
    ASSERT_TRUE(cga_current_interface()->set_enum_data(bench.iopll, CGA_ENUM_IOPLL_FEEDBACK, 4));
    ASSERT_TRUE(cga_current_interface()->set_enum_data(bench.iopll, CGA_ENUM_PLL_COMPENSATION_MODE, 0));
    bench.make_cells();
    // The inherited loop goes over inputs 0 to 3 and calls the per-input method for each. Four
    // restrictions with compensation mode 0 show that the generation-7 version of that method is
    // the one called.
    bench.pll.create_links_between_all_dedicated_clk_pins_and_iopll(bench.iopll);
    EXPECT_EQ(l_restrictions(bench.pll_cell),
              (std::vector<std::string>{"IPORT_REFCLK CORE_ROUTING mode=0", "IPORT_REFCLK[1] CORE_ROUTING mode=0",
                                        "IPORT_REFCLK[2] CORE_ROUTING mode=0", "IPORT_REFCLK[3] CORE_ROUTING mode=0"}));
}

TEST(CpllGen7Links, BrokenExpectationsAreInternalErrors)
{
    {
        link_bench bench;
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(nullptr, 0); },
                              "iopll != NULL", "CPLL", k_source);
    }
    {
        link_bench bench;   // no feedback mode
        bench.make_cells();
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, 0); },
                              "enum_valid", "CPLL", k_source);
    }
    {
        link_bench bench;   // feedback 4 and no cell of the PLL
        // Mode 4 is what leads to the restriction, and the restriction is what needs the PLL's
        // cell. The error names iopll_cell because no make_cells call has made one.
        ASSERT_TRUE(cga_current_interface()->set_enum_data(bench.iopll, CGA_ENUM_IOPLL_FEEDBACK, 4));
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, 0); },
                              "iopll_cell != NULL", "CPLL", k_source);
    }
    {
        link_bench bench;   // a clock pin with its cells, and no cell of the PLL it drives
        bench.add_pin(0);
        // Only the I/O cells are made, so the link has a source and no destination. The feedback
        // mode is unset too, yet the error is not enum_valid: the link is created before the mode
        // is read.
        bench.io->create_design();
        expect_internal_error([&] { bench.pll.create_links_between_dedicated_clk_pin_and_iopll(bench.iopll, 0); },
                              "destination_cell != NULL", "CPLL", k_source);
    }
}

// ---- VCO bands after placement ----

// A generated device with two I/O PLL sites, its locations, one cell per I/O PLL atom placed on
// its site, and the flow environment's netlist.
class vco_bench : public gen7_bench {
public:
    // The base has already attached the modules when this body runs. create_device then makes the
    // locations that placed_pll looks up, and the flow environment gets the netlist in which the
    // post-placement step finds its atoms.
    vco_bench() : gen7_bench(sim::gen7_params{.family = 29, .layout = {.columns = 1, .sites_per_column = 2}})
    {
        io->create_device();
        pll->create_device();
        PFLOW_ENV::get()->set_atom_netlist(netlist.top());
    }
    // The flow environment is shared and does not own the netlist. This body runs before the
    // base's members are destroyed, so the pointer is cleared while the netlist still exists.
    ~vco_bench() { PFLOW_ENV::get()->set_atom_netlist(nullptr); }

    // site is 0 or 1, as the device has one column of two sites. Setting a location on the cell is
    // what makes the PLL count as placed; a cell without one is passed over when the bands are
    // written.
    CDB_ATOM_NODE* placed_pll(const std::string& name, unsigned site)
    {
        CDB_ATOM_NODE* atom = add_pll(name);
        FPP_CELL* cell = pll->create_cell(FPP_SYMBOL("IOPLL"), atom);
        FPP_LOCATION* location = fpp_device.get_location_by_payload(device.pll_gid(0, site));
        EXPECT_NE(location, nullptr);
        cell->set_location(location);
        return atom;
    }
};

std::optional<int> l_band(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field)
{
    // The holder is of the band 0 type but is used for both fields, which works because only the
    // integer value is compared. A field that was not written gives nullopt, distinct from band 0,
    // which gives 0.
    ZTL_ENUM_TYPE<CDB_IOPLL_PLL_VCO_FREQ_BAND_0_ENUM> holder;
    if (!cga_current_interface()->get_enum_data(atom, field, &holder))
        return std::nullopt;
    return holder.get_int_value();
}

struct VCO_CASE {
    const char* what;
    std::optional<std::string> band;   // "pll_vco_frequency_in_fpp"
    int expected;
};

TEST(CpllGen7PostPlacement, EveryPlacedPllGetsBothVcoBands)
{
    // A known name gives its own number, BAND3 giving 3 and BAND0 giving 0. Without a name, or
    // with one that is not a known band, the result is 19 and no failure.
    const VCO_CASE cases[] = {
        {"no band named", std::nullopt, 19},
        {"BAND3", std::string("BAND3"), 3},
        {"BAND0", std::string("BAND0"), 0},
        {"a band neither enumeration knows", std::string("BAND20"), 19},
        {"a value that is no band", std::string("FAST"), 19},
    };
    for (const VCO_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        SETTINGS settings;
        // With no band in the case the setting is left out entirely, so the first case tests an
        // absent setting and not an empty text.
        if (c.band)
            settings.emplace_back("pll_vco_frequency_in_fpp", *c.band);
        settings_scope scope(settings);
        vco_bench bench;
        CDB_ATOM_NODE* a = bench.placed_pll("a", 0);
        CDB_ATOM_NODE* b = bench.placed_pll("b", 1);
        CDB_ATOM_NODE* unplaced = bench.add_pll("unplaced");
        // This PLL has a cell but no location. It must be skipped without turning the result to
        // false, and its band field must stay unwritten.
        bench.pll->create_cell(FPP_SYMBOL("IOPLL"), unplaced);
        EXPECT_TRUE(bench.pll->set_pll_vco_freq_iopll_parameter());
        for (const CDB_ATOM_NODE* atom : {a, b}) {
            EXPECT_EQ(l_band(atom, CGA_ENUM_PLL_VCO_FREQ_BAND_0), c.expected);
            EXPECT_EQ(l_band(atom, CGA_ENUM_PLL_VCO_FREQ_BAND_1), c.expected);
        }
        EXPECT_EQ(l_band(unplaced, CGA_ENUM_PLL_VCO_FREQ_BAND_0), std::nullopt);
    }
}

TEST(CpllGen7PostPlacement, NoPlacedPllIsNothingToDo)
{
    vco_bench bench;
    // The device and its locations exist but no PLL cell does, and the method still reports
    // success.
    EXPECT_TRUE(bench.pll->set_pll_vco_freq_iopll_parameter());
}

TEST(CpllGen7PostPlacement, ACellWhoseAtomIsGoneIsAnInternalError)
{
    vco_bench bench;
    bench.placed_pll("a", 0);
    // The flow environment's netlist does not hold the placed atom.
    sim::netlist_builder other;
    // The cell is still in the design and placed, so the method reaches it, but looking up its
    // atom in this empty netlist finds nothing.
    PFLOW_ENV::get()->set_atom_netlist(other.top());
    expect_internal_error([&] { bench.pll->set_pll_vco_freq_iopll_parameter(); }, "iopll_atom != NULL", "CPLL",
                          k_source);
}

TEST(CpllGen7PostPlacement, TheStageWritesTheBandsUnlessSwitchedOff)
{
    for (bool off : {false, true}) {
        SCOPED_TRACE(off);
        // The bands are written by default: with no setting at all the stage writes them, and only
        // an explicit "off" leaves both fields unset.
        settings_scope scope(off ? SETTINGS{{"set_pll_vco_frequency_in_fpp", "off"}} : SETTINGS{});
        vco_bench bench;
        CDB_ATOM_NODE* a = bench.placed_pll("a", 0);
        bench.use_outclk(a, 0);
        sim::journal().reset();
        EXPECT_TRUE(bench.pll->post_process_legal_placement());
        EXPECT_EQ(l_band(a, CGA_ENUM_PLL_VCO_FREQ_BAND_0), off ? std::nullopt : std::optional<int>(19));
        EXPECT_EQ(l_band(a, CGA_ENUM_PLL_VCO_FREQ_BAND_1), off ? std::nullopt : std::optional<int>(19));
        ASSERT_FALSE(sim::journal().bins.empty());
        // Checked for both settings: the stage opens its bin even when the writing of the bands is
        // switched off.
        EXPECT_EQ(sim::journal().bins[0].name, "CPLL_GEN7::post_process_legal_placement");
    }
}

// ---- Whole placement runs ----

// Two I/O PLLs, each fed by its own clock pin and driving a core cell, on a device of two sites,
// with the I/O module and the generation-7 module registered as the roster registers them.
struct run_bench {
    // device is declared before scope, so it is complete when the scope makes it current. The
    // atoms are added in the body, under that current device.
    run_bench() : device(l_device({.family = 28, .layout = {.columns = 1, .sites_per_column = 2}})), scope(device)
    {
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_IO_PAD_ENUM, "clk" + n + "_pad");
            CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_IO_IBUF_ENUM, "clk" + n + "_ibuf");
            CDB_ATOM_NODE* pll = netlist.add_atom(CDB_ATOM_TAMBERLIN_IOPLL_ENUM, "pll" + n);
            // The name is used later: the failing run finds "core1" by it in order to disconnect
            // the second PLL.
            CDB_ATOM_NODE* core = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "core" + n);
            // Mode 2 keeps both PLLs out of the compensated-clock check, and output clock 0
            // driving the core cell keeps them clear of 19252.
            EXPECT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_IOPLL_FEEDBACK, 2));
            EXPECT_TRUE(cga_current_interface()->set_enum_data(pll, CGA_ENUM_PLL_COMPENSATION_MODE, 2));
            netlist.connect(pad, DB_OPORT_PAD_OUT, 0, ibuf, DB_IPORT_BUF_IN, 0);
            netlist.connect(ibuf, DB_OPORT_BUF_OUT, 0, pll, DB_IPORT_REFCLK, 0);
            netlist.connect(pll, DB_OPORT_IOPLL_OUTCLK, 0, core, DB_IPORT_DATAA, 0);
            plls.push_back(pll);
        }
    }
    sim::placement_result run()
    {
        // The environment takes ownership of both modules, which is why they are not kept here.
        // The journal is reset afterwards, so that it covers the placement run alone.
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        PCC_ENV::get()->register_module(CPLL::create_gen7_module());
        sim::journal().reset();
        return sim::placement_run(*netlist.top());
    }

    sim::gen7_device device;
    sim::current_device_scope scope;
    sim::netlist_builder netlist;
    std::vector<CDB_ATOM_NODE*> plls;
};

TEST(CpllGen7PlacementRun, BothPllsArePlacedAndGetTheDefaultBands)
{
    settings_scope settings;
    run_bench bench;
    const sim::placement_result result = bench.run();
    ASSERT_TRUE(result.ok) << result.failed_stage << " " << result.failed_module << " " << result.error;
    EXPECT_TRUE(result.placed);
    ASSERT_NE(result.design, nullptr);
    // A set, so the comparison below asks for two different sites but not for which PLL goes to
    // which: two PLLs on one site would leave a single name.
    std::set<std::string> locations;
    for (const CDB_ATOM_NODE* pll : bench.plls) {
        const FPP_CELL* cell = result.design->cell_with_payload(pll->get_id());
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->location(), nullptr);
        locations.insert(cell->location()->name());
        EXPECT_EQ(l_band(pll, CGA_ENUM_PLL_VCO_FREQ_BAND_0), 19);
        EXPECT_EQ(l_band(pll, CGA_ENUM_PLL_VCO_FREQ_BAND_1), 19);
    }
    EXPECT_EQ(locations, (std::set<std::string>{"IOPLL_X1_Y2", "IOPLL_X1_Y6"}));
    // The module's own stages run in its bins, the inherited ones in the generation-6 bins.
    std::vector<std::string> opened;
    // Close events and the bins of other modules are left out, so the list holds the names of the
    // CPLL stages that were entered.
    for (const sim::bin_event& b : sim::journal().bins)
        if (b.open && b.tag == "CPLL")
            opened.push_back(b.name);
    // Looks for the presence of each name and not for its position, so the order of the stages is
    // not fixed by this test.
    for (const char* name : {"CPLL_GEN7::netlist_read_assignments", "CPLL_GEN6::netlist_legalize_without_design",
                             "CPLL_GEN6::create_device", "CPLL_GEN6::create_design",
                             "CPLL_GEN7::post_process_legal_placement"})
        EXPECT_NE(std::find(opened.begin(), opened.end(), name), opened.end()) << name;
    // The generation-7 netlist stage replaces the generation-6 one and does not call it, so that
    // bin must not appear.
    EXPECT_EQ(std::find(opened.begin(), opened.end(), "CPLL_GEN6::netlist_read_assignments"), opened.end());
}

TEST(CpllGen7PlacementRun, AFailedCheckStopsTheRunAtTheNetlistStage)
{
    settings_scope settings;
    run_bench bench;
    // The second PLL drives nothing any more.
    CDB_ATOM_NODE* core = bench.netlist.atom("core1");
    // The PLL's only sink goes while the PLL and its clock pin stay, so the no-output check is the
    // one that fails, with 19252.
    cdb_disconnect(core->get_input_term_by_type(DB_IPORT_DATAA, 0));
    const sim::placement_result result = bench.run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "netlist_read_assignments");
    // The generation-7 module reports itself under the generation-6 name, so that is the name in
    // the result.
    EXPECT_EQ(result.failed_module, "CPLL_GEN6");
    // A single id: the first PLL is still connected and posts nothing.
    EXPECT_EQ(l_message_ids(), (std::vector<unsigned>{19252}));
    EXPECT_FALSE(result.placed);
}

} // namespace
