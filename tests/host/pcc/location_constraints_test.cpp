// The design's location constraints in the placement run: after the device stages each pins its
// atom to the device model's location of that name, the placer keeps to it, and one naming no
// location or no atom is left out and said. With the I/O module on a generation-6 device, also
// what unbonded pads leave of the bonded clusters.
#include "pcc_test_support.h"

#include "cio/cio_gen6.h"
#include "sim/design_file.h"
#include "sim/devices/device_file.h"
#include "sim/devices/gen6.h"
#include "sim/journal.h"
#include "sim/placement_run.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the store held when the module's device and design stages ran.
struct store_seen {
    size_t at_create_device = 99;
    size_t at_create_design = 99;
};

class store_watcher : public PCC_MODULE {
public:
    explicit store_watcher(store_seen& seen) : m_seen(&seen) {}
    const std::string& name() const override
    {
        static const std::string s_name("WATCHER");
        return s_name;
    }
    bool create_device() override
    {
        m_seen->at_create_device = get_location_constraints()->size();
        return true;
    }
    bool create_design() override
    {
        m_seen->at_create_design = get_location_constraints()->size();
        return true;
    }

private:
    store_seen* m_seen;
};

// One column of two sites of one bank of four clusters of two pads: pad P<n>X1Y<y> is pad n % 2
// of cluster C<n / 2> of site y (2 or 6).
constexpr const char* k_device = R"({"generator": "gen6", "columns": 1, "sites_per_column": 2})";

class LocationConstraints : public ::testing::Test {
protected:
    LocationConstraints() { sim::journal().reset(); }
    ~LocationConstraints() override
    {
        PCC_ENV::get()->clear();
        sim::set_current_device(nullptr);
    }

    // Loads the design (its atoms JSON) on the device, runs the I/O module and the watcher with
    // the file's location constraints, plus `extra` ones.
    sim::placement_result run(const std::string& atoms, const char* device = k_device,
                              std::vector<std::pair<std::string, std::string>> extra = {})
    {
        std::string error;
        const std::string text = std::string(R"({"device": )") + device + R"(, "atoms": )" + atoms + "}";
        EXPECT_TRUE(sim::load_design_text(text, &m_design, &error)) << error;
        m_device = sim::make_device(m_design.device, &error);
        EXPECT_NE(m_device, nullptr) << error;
        sim::set_current_device(m_device.get());
        PCC_ENV::get()->register_module(CIO::create_gen6_module());
        PCC_ENV::get()->register_module(new store_watcher(m_seen));
        sim::placement_options options;
        options.location_constraints = m_design.locations;
        options.location_constraints.insert(options.location_constraints.end(), extra.begin(), extra.end());
        return sim::placement_run(*m_design.netlist.top(), options);
    }

    static std::string where(const sim::placement_result& result, const std::string& cell)
    {
        for (const FPP_CELL* c : result.design->cells())
            if (c->name() == cell)
                return c->location() != nullptr ? c->location()->name() : "not placed";
        return "no cell";
    }

    sim::loaded_design m_design;
    std::unique_ptr<sim::device> m_device;
    store_seen m_seen;
};

TEST_F(LocationConstraints, AnUnconstrainedPadTakesTheFirstPadLocation)
{
    const sim::placement_result result = run(R"([{"name": "pin", "type": "IO_PAD"}])");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(where(result, "pin"), "P0X1Y2");
    EXPECT_EQ(where(result, "pin|IO_CLUSTER"), "IO_CLUSTER_X1_Y2_C0");
    EXPECT_EQ(m_seen.at_create_design, 0u);
}

TEST_F(LocationConstraints, AtomsArePinnedToTheLocationsTheyName)
{
    // A pad of the top netlist and one inside a blackbox (path "wrap|inner").
    const sim::placement_result result = run(R"([
        {"name": "pin", "type": "IO_PAD", "location": "P5X1Y2"},
        {"name": "wrap", "type": "BLACKBOX", "atoms": [{"name": "inner", "type": "IO_PAD", "location": "P2X1Y6"}]}
    ])");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.ignored_location_constraints.empty());
    // P5: pad 1 of cluster C2; P2: pad 0 of cluster C1; their cluster cells follow them.
    EXPECT_EQ(where(result, "pin"), "P5X1Y2");
    EXPECT_EQ(where(result, "pin|IO_CLUSTER"), "IO_CLUSTER_X1_Y2_C2");
    EXPECT_EQ(where(result, "wrap|inner"), "P2X1Y6");
    EXPECT_EQ(where(result, "wrap|inner|IO_CLUSTER"), "IO_CLUSTER_X1_Y6_C1");
    // In the store after the device stages, before the design stages.
    EXPECT_EQ(m_seen.at_create_device, 0u);
    EXPECT_EQ(m_seen.at_create_design, 2u);
    const std::vector<std::string> notes = sim::journal().events_of("placement");
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0], "location constraint \"pin\" -> \"P5X1Y2\"");
    EXPECT_EQ(notes[1], "location constraint \"wrap|inner\" -> \"P2X1Y6\"");
}

TEST_F(LocationConstraints, OneNamingNoLocationOrNoAtomIsLeftOutAndSaid)
{
    const sim::placement_result result = run(R"([{"name": "pin", "type": "IO_PAD", "location": "CLK_GATE_X2_Y3"},
                                                {"name": "other", "type": "IO_PAD", "location": "P3X1Y2"}])",
                                             k_device, {{"nobody", "P1X1Y2"}});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.ignored_location_constraints,
              (std::vector<std::string>{"pin -> CLK_GATE_X2_Y3: the device model has no location of that name",
                                        "nobody -> P1X1Y2: no atom of that path"}));
    EXPECT_EQ(m_seen.at_create_design, 1u);
    EXPECT_EQ(where(result, "other"), "P3X1Y2");
    EXPECT_EQ(where(result, "pin"), "P0X1Y2");   // unconstrained: the first pad location
    const std::vector<std::string> notes = sim::journal().events_of("placement");
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[0], "location constraint \"pin\" -> \"CLK_GATE_X2_Y3\" ignored: the device model has no "
                        "location of that name");
    EXPECT_EQ(notes[1], "location constraint \"other\" -> \"P3X1Y2\"");
    EXPECT_EQ(notes[2], "location constraint \"nobody\" -> \"P1X1Y2\" ignored: no atom of that path");
}

TEST_F(LocationConstraints, ALocationOfAnotherTypeLeavesTheCellNowhere)
{
    const sim::placement_result result =
        run(R"([{"name": "pin", "type": "IO_PAD", "location": "IO_CLUSTER_X1_Y2_C0"}])");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failed_stage, "placement");
    ASSERT_TRUE(result.failed_constraint.has_value());
    EXPECT_EQ(result.failed_constraint->kind, 0);
    EXPECT_EQ(result.failed_constraint->symbol.text(), "LOCATION_CONSTRAINT");
    EXPECT_EQ(result.failed_constraint->mark, 4);
    EXPECT_EQ(result.error, "Cannot place cell \"pin\": its location constraint leaves no location of its type");
}

TEST_F(LocationConstraints, UnbondedPadsLeaveTheirClustersWithoutBondedIoPad)
{
    // Four clusters of one pad per site; the second site's pads are all unbonded.
    const sim::placement_result result =
        run("[]", R"({"generator": "gen6", "columns": 1, "sites_per_column": 2, "pads_per_cluster": 1,
                      "unbonded_pads": ["P0X1Y6", "P1X1Y6", "P2X1Y6", "P3X1Y6"]})");
    ASSERT_TRUE(result.ok) << result.error;
    const FPP_DEVICE& device = *result.device;
    EXPECT_EQ(sim::journal().events_of("module").front(), "CIO_GEN6 create_device: 2 banks, 8 clusters, 8 pads, 16 buffers");
    for (const char* y : {"2", "6"})
        for (int k = 0; k < 4; ++k) {
            const std::string name = std::string("IO_CLUSTER_X1_Y") + y + "_C" + std::to_string(k);
            SCOPED_TRACE(name);
            const FPP_LOCATION* cluster = nullptr;
            for (const FPP_LOCATION* l : device.get_locations(FPP_SYMBOL("IO_CLUSTER")))
                if (l->name() == name)
                    cluster = l;
            ASSERT_NE(cluster, nullptr);
            EXPECT_EQ(cluster->has_resource(FPP_SYMBOL("BONDED_IO_PAD")), std::string(y) == "2");
            // The unbonded pad keeps its location.
            EXPECT_NE(cluster->child(FPP_SYMBOL("IO_PAD")), nullptr);
        }
}

} // namespace
