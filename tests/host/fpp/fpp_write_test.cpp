/*
 * Compares the text dumps of a device and a design with expected strings, character by character.
 * Two builders fill small models that together exercise the optional fields, and the constants
 * hold the text those models must give. The builders and the constants have to change together,
 * since ids follow the order of creation. The same models are then written to streams, built twice
 * to show that the text is repeatable, and dumped to files, including a path that cannot be
 * opened.
 */
#include "fpp_test_support.h"

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A bank with one cluster under it, a tile-lock range the cluster shares, three routing nodes.
void l_build_device(FPP_DEVICE& device)
{
    // The last argument is the payload. The cluster below is created without one and prints
    // payload=- instead.
    FPP_LOCATION* bank = device.create_location("WRT_BANK", "bank0", 100);
    bank->set_coordinates(1, 2);
    bank->set_bbox(FPP_BBOX(0, 0, 4, 4));
    // The quotes in the name test escaping: the dump puts a backslash before each of them.
    FPP_LOCATION* cluster = device.create_location("WRT_CLUSTER", "cl \"a\"");
    cluster->set_coordinates(1, 2, 3);
    bank->add_child(cluster);

    FPP_RESOURCE* lock = FPP_RESOURCE::create_range("WRT_LOCK", 0, 7, 1);
    bank->add_resource(lock, true);
    // The flag tells owner from user. One resource object is added to both locations, so it prints
    // as R0 twice, owned under the bank and referenced under the cluster.
    cluster->add_resource(lock, false);
    cluster->add_resource(FPP_RESOURCE::create_constant("WRT_PIN", FPP_VAL(), 10), true);
    cluster->add_resource(FPP_RESOURCE::create_option("WRT_OPT", {FPP_SYMBOL("WRT_A"), FPP_SYMBOL("WRT_B")}, 1),
                          true);
    bank->add_resource(FPP_RESOURCE::create_simple("WRT_TILES", FPP_VAL(3), 1, 1), true);

    // The two flags are internal and routable. This node has the usual pair and prints neither
    // word; the WRT_IN node below has them reversed and prints "internal unroutable".
    FPP_RR_NODE* out = FPP_RR_NODE::create(cluster, "WRT_OUT", false, true);
    out->set_name("OUT");
    FPP_RR_NODE* wire = FPP_RR_NODE::create(&device, true);
    wire->set_payload(55);
    wire->add_attribute("WRT_ATTR");
    out->add_fanout(wire);
    FPP_RR_NODE* inner = FPP_RR_NODE::create(bank, "WRT_IN", true, false);
    wire->add_fanout(inner);
}

// Resource numbers follow the first appearance in the dump and not the order of creation.
// WRT_TILES is created last but gets R1, because the bank is written before the cluster; WRT_PIN
// and WRT_OPT then become R2 and R3.
const char* const k_device_locations =
    "fpp_device locations=2 rr_nodes=3\n"
    "location 0 \"bank0\" types=WRT_BANK payload=100 x=1 y=2 z=0 bbox=0,0,4,4 children=1\n"
    "  resource R0 owned range WRT_LOCK 0..7 capacity=1\n"
    "  resource R1 owned simple WRT_TILES value=#3 capacity=1 weight=1\n"
    "location 1 \"cl \\\"a\\\"\" types=WRT_CLUSTER payload=- x=1 y=2 z=3 children=-\n"
    "  resource R0 referenced range WRT_LOCK 0..7 capacity=1\n"
    "  resource R2 owned constant WRT_PIN value=- count=10\n"
    "  resource R3 owned option WRT_OPT WRT_A|WRT_B capacity=1\n";

// Kept apart from the locations because the second argument of write() decides whether these lines
// are written. Fan-outs are given by node id: node 0 leads to 1 and node 1 to 2.
const char* const k_device_routing =
    "rr_node 0 location=1 port=WRT_OUT name=\"OUT\" payload=- attributes=- fanouts=1\n"
    "rr_node 1 location=- port=- name=\"\" payload=55 attributes=WRT_ATTR fanouts=2\n"
    "rr_node 2 location=0 port=WRT_IN name=\"\" payload=- internal unroutable attributes=- fanouts=-\n";

TEST(FppWrite, DeviceTextForm)
{
    FPP_DEVICE device;
    l_build_device(device);
    std::ostringstream with_routing;
    device.write(with_routing, true);
    EXPECT_EQ(with_routing.str(), std::string(k_device_locations) + k_device_routing);
    std::ostringstream without;
    device.write(without, false);
    // Without routing the header still says rr_nodes=3; only the rr_node lines are left out.
    EXPECT_EQ(without.str(), k_device_locations);
}

// A group holding a pin, and a placed, constrained PLL in merge group 2 with the group.
void l_build_design(FPP_DESIGN& design, FPP_LOCATION* site)
{
    // The cells get ids 0, 1 and 2 in this order, and the expected text uses those ids for
    // parents, link ends and merge groups.
    FPP_CELL* group = design.create_cell("WRT_GROUP", "grp");
    FPP_CELL* pll = design.create_cell("WRT_PLL", "pll_0", 7);
    pll->set_user_name("top|pll_0");
    FPP_CELL* pin = design.create_cell("WRT_PIN", "pin", 3);
    pin->set_parent(group);
    pll->add_requirement(FPP_REQUIREMENT("WRT_USE", FPP_VAL(), 1, 0));
    pll->add_requirement(FPP_REQUIREMENT("WRT_LOCK", FPP_VAL(4), 1, 0));
    pll->add_port_restriction("WRT_REFCLK", "WRT_CORE", 0);
    pll->add_port_qualification("WRT_REFCLK", "WRT_GLOBAL");
    FPP_REGION_CONSTRAINT region;
    // The region has a box and no location, hence "location=-" beside the box in the dump.
    region.add_box(FPP_BBOX(0, 0, 2, 3));
    pin->set_region_constraint(region);
    FPP_LINK::create(pin, "WRT_OUT", pll, "WRT_REFCLK", false);
    // Both ends are the same cell, and the last argument makes the link optional, which adds the
    // word at the end of its line.
    FPP_LINK::create(pll, "WRT_O3", pll, "WRT_I3", true);
    // The PLL joins before the group although its id is higher. The dump keeps the order of
    // joining, so it says cells=1,0.
    design.add_cell_to_merge_group(2, pll);
    design.add_cell_to_merge_group(2, group);
    // The dump shows the location's id, so the site passed in must be location 0 of its device for
    // k_design to match. Both the single site and bank0 meet this.
    pll->set_location(site);
}

const char* const k_design =
    "fpp_design cells=3 links=2\n"
    "cell 0 \"grp\" type=WRT_GROUP payload=- parent=- merge_group=2 location=-\n"
    "cell 1 \"pll_0\" type=WRT_PLL payload=7 user=\"top|pll_0\" parent=- merge_group=2 location=0\n"
    "  requirement WRT_USE value=- count=1 flags=0\n"
    "  requirement WRT_LOCK value=#4 count=1 flags=0\n"
    "  port_restriction WRT_REFCLK WRT_CORE mode=0\n"
    "  port_qualification WRT_REFCLK WRT_GLOBAL\n"
    "cell 2 \"pin\" type=WRT_PIN payload=3 parent=0 merge_group=-1 location=-\n"
    "  region location=- boxes=0,0,2,3\n"
    "link 0 2.WRT_OUT -> 1.WRT_REFCLK\n"
    "link 1 1.WRT_O3 -> 1.WRT_I3 optional\n"
    "merge_group 2 cells=1,0\n";

TEST(FppWrite, DesignTextForm)
{
    FPP_DEVICE device;
    FPP_LOCATION* site = device.create_location("WRT_PLL", "site");
    FPP_DESIGN design;
    l_build_design(design, site);
    std::ostringstream os;
    design.write(os);
    EXPECT_EQ(os.str(), k_design);
}

TEST(FppWrite, EqualModelsGiveEqualText)
{
    std::string texts[2];
    // Each round builds both models afresh, so text that depended on addresses or on counters
    // carried over from the first round could differ.
    for (std::string& text : texts) {
        FPP_DEVICE device;
        l_build_device(device);
        FPP_DESIGN design;
        l_build_design(design, device.locations().front());
        std::ostringstream os;
        device.write(os, true);
        design.write(os);
        text = os.str();
    }
    EXPECT_EQ(texts[0], texts[1]);
}

// A file that cannot be read gives an empty string, so a missing dump shows up as a failed
// comparison.
std::string l_read(const std::string& path)
{
    std::ifstream is(path);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

TEST(FppWrite, FileFormsTruncateAndReportAFileThatCannotBeOpened)
{
    const std::string dev_path = testing::TempDir() + "fpp_write_test_dev.txt";
    const std::string des_path = testing::TempDir() + "fpp_write_test_des.txt";
    {
        // The inner scope closes this stream, so the stale text is on disk before the dump opens
        // the same file.
        std::ofstream stale(dev_path);
        stale << "stale text that the dump replaces\n";
    }
    FPP_DEVICE device;
    l_build_device(device);
    device.write(dev_path.c_str(), true);
    EXPECT_EQ(l_read(dev_path), std::string(k_device_locations) + k_device_routing);
    FPP_DESIGN design;
    l_build_design(design, device.locations().front());
    design.write(des_path.c_str());
    EXPECT_EQ(l_read(des_path), k_design);
    std::remove(dev_path.c_str());
    std::remove(des_path.c_str());

    // The directory does not exist, so opening the file for writing fails.
    const char* unopenable = "/nonexistent-directory-of-fpp-tests/dump.txt";
    // Written out by hand in place of expect_internal_error, which does not check source().
    try {
        device.write(unopenable, true);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        // The text is the checked expression itself, the stream named os. The tag is the test
        // program's own because the check sits in header code, and the source names that header.
        EXPECT_EQ(e.text(), "os");
        EXPECT_EQ(e.tag(), k_test_tag);
        EXPECT_EQ(e.source(), "periph/h/fpp_device_sys");
    }
    // The design has its own file form in another header, so the same failure must report a
    // different source.
    try {
        design.write(unopenable);
        ADD_FAILURE() << "no internal error";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "os");
        EXPECT_EQ(e.tag(), k_test_tag);
        EXPECT_EQ(e.source(), "periph/h/fpp_design_sys");
    }
}

} // namespace
