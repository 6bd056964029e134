// The placer: types, requirements against each kind of resource, merge groups, the cell tree,
// location constraints, links under port restrictions, the failed constraint and determinism.
#include "fpp_test_support.h"

#include <fpp/fpp.h>
#include <fpp/fpp_placer.h>
#include <fpp/fpp_route.h>
#include <pcc/pcc_port_rotation_util.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One device and one design for a test to fill and place. The order in which a test creates sites
// and cells is part of its input: the expected placements rely on earlier sites being preferred.
// The design is declared last and so destroyed first, while the locations its cells may point to
// still exist.
struct models {
    std::unique_ptr<FPP_DEVICE> device = std::make_unique<FPP_DEVICE>();
    std::unique_ptr<FPP_DESIGN> design = std::make_unique<FPP_DESIGN>();

    // The default type is the same for sites and cells, so those made without a type match each
    // other.
    FPP_LOCATION* site(const std::string& name, const char* type = "SITE")
    {
        return device->create_location(FPP_SYMBOL(type), name);
    }
    FPP_CELL* cell(const std::string& name, const char* type = "SITE")
    {
        return design->create_cell(FPP_SYMBOL(type), name);
    }
    // Works on the models as they stand and may be called more than once on them, with other
    // options each time.
    FPP_PLACER_RESULT place(const FPP_PLACER_OPTIONS& options = {}) { return fpp_place(*device, *design, options); }
};

// An unplaced cell reads as "-", so a failed expectation prints a name instead of following a null
// location.
std::string where(const FPP_CELL* cell) { return cell->location() ? cell->location()->name() : "-"; }

// Without a value the requirement carries an empty FPP_VAL, which is met by resources created with
// an empty FPP_VAL.
FPP_REQUIREMENT req(const char* symbol, FPP_VAL value = FPP_VAL()) { return FPP_REQUIREMENT(symbol, value, 1, 0); }

TEST(FppPlacer, ACellGoesToTheFirstFreeLocationOfItsType)
{
    models m;
    // Created before the sites of the right type, so a placer that ignored types would put a cell
    // here.
    m.site("other", "OTHER");
    m.site("s0");
    m.site("s1");
    FPP_CELL* a = m.cell("a");
    FPP_CELL* b = m.cell("b");
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(where(a), "s0");
    EXPECT_EQ(where(b), "s1");
    EXPECT_TRUE(r.message.empty());
}

TEST(FppPlacer, ALocationWithSeveralTypesServesEachType)
{
    models m;
    // The site keeps its first type SITE and gains PAD, and the cell asks for the added one.
    m.site("s0")->add_type("PAD");
    FPP_CELL* a = m.cell("a", "PAD");
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(a), "s0");
}

TEST(FppPlacer, NoLocationOfTheTypeIsTheFailure)
{
    models m;
    m.site("s0");
    // This cell could go to s0 on its own. It is here to show that a failure elsewhere leaves it
    // unplaced too.
    m.cell("a");
    FPP_CELL* b = m.cell("b", "PLL");
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::REQUIREMENT);
    EXPECT_EQ(r.failure.cell, b);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("PLL"));
    EXPECT_EQ(r.failure.mark, FPP_MARK_NO_TYPE);
    EXPECT_EQ(r.message, "Cannot place cell \"b\": no location has its type PLL");
    // Nothing is left placed.
    EXPECT_EQ(m.design->cells()[0]->location(), nullptr);
}

TEST(FppPlacer, MoreCellsThanLocationsIsAConflict)
{
    models m;
    m.site("s0");
    m.site("s1");
    m.cell("a");
    m.cell("b");
    // The cells have no requirements, so the failure names their type, SITE, as the symbol. The
    // mark is the one for locations held by other cells, not FPP_MARK_CONFLICT, which stands for a
    // requirement or link that clashes.
    FPP_CELL* c = m.cell("c");
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.mark, FPP_MARK_LOCATIONS_HELD);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("SITE"));
    EXPECT_EQ(r.failure.cell, c);   // the deepest dead end: the third cell
    EXPECT_EQ(r.failure.locations.size(), 2u);
    EXPECT_EQ(r.message, "Cannot place cell \"c\": every location it may take holds other cells");
}

// Requirement against resource: which of the two cells (both asking the same) can be placed.
struct POOL_CASE {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing. Each call makes a
    // new resource, which gives every case an object of its own for its own device.
    FPP_RESOURCE* (*make)();
    bool both_fit;
};

TEST(FppPlacer, SimpleAndConstantResourcesAreOnePoolOverTheLocationsSharingThem)
{
    const POOL_CASE cases[] = {
        {"simple, capacity 1", [] { return FPP_RESOURCE::create_simple("R", FPP_VAL(), 1, 1); }, false},
        {"simple, capacity 2", [] { return FPP_RESOURCE::create_simple("R", FPP_VAL(), 2, 1); }, true},
        {"constant, count 1", [] { return FPP_RESOURCE::create_constant("R", FPP_VAL(), 1); }, false},
        {"constant, count 2", [] { return FPP_RESOURCE::create_constant("R", FPP_VAL(), 2); }, true},
    };
    for (const POOL_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        models m;
        FPP_RESOURCE* shared = c.make();
        // Both locations get the same object, so its capacity is counted once over the two. With
        // capacity 1, a uses it up on one site and b finds nothing left on the other, though that
        // site is free. Throughout these tests the second argument is true for exactly one of the
        // locations sharing an object.
        m.site("s0")->add_resource(shared, true);
        m.site("s1")->add_resource(shared, false);
        FPP_CELL* a = m.cell("a");
        FPP_CELL* b = m.cell("b");
        a->add_requirement(req("R"));
        b->add_requirement(req("R"));
        const FPP_PLACER_RESULT r = m.place();
        EXPECT_EQ(r.ok, c.both_fit);
        if (!c.both_fit) {
            EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::REQUIREMENT);
            EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("R"));
            EXPECT_EQ(r.failure.cell, b);
            EXPECT_EQ(r.failure.mark, FPP_MARK_CONFLICT);
        }
    }
}

TEST(FppPlacer, ARequirementGoesWhereAResourceOffersItsValue)
{
    models m;
    // s0 comes first and has the right symbol with the wrong value, so matching on the symbol
    // alone would choose it.
    m.site("s0")->add_resource(FPP_RESOURCE::create_simple("R", FPP_SYMBOL("X"), 1, 1), true);
    m.site("s1")->add_resource(FPP_RESOURCE::create_simple("R", FPP_SYMBOL("Y"), 1, 1), true);
    FPP_CELL* a = m.cell("a");
    a->add_requirement(req("R", FPP_SYMBOL("Y")));
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(a), "s1");
}

TEST(FppPlacer, ARequirementNoLocationOffersIsNamedWithMarkOne)
{
    models m;
    m.site("s0")->add_resource(FPP_RESOURCE::create_range("LOCK", 0, 5, 1), true);
    FPP_CELL* a = m.cell("a");
    // The order of the three requirements decides the failure. LOCK 3 lies in 0 to 5 and keeps s0,
    // LOCK 7 then leaves nothing, and ELSE, which no site offers, comes too late to be the one
    // named.
    a->add_requirement(req("LOCK", FPP_VAL(3)));
    a->add_requirement(req("LOCK", FPP_VAL(7)));   // outside the range
    a->add_requirement(req("ELSE"));
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("LOCK"));   // the first that leaves no location
    EXPECT_EQ(r.failure.mark, FPP_MARK_NOT_OFFERED);
    EXPECT_EQ(r.failure.cell, a);
    EXPECT_EQ(r.message, "Cannot place cell \"a\": no location it may take offers the requirement LOCK");
}

TEST(FppPlacer, ARangeTakesOneValuePerLocation)
{
    struct {
        int first, second;
        bool fits;
    } cases[] = {{2, 2, true}, {2, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        models m;
        // The same range is on both sites, so moving the pair from s0 to s1 cannot settle a
        // disagreement: 2 and 2 fit on s0, 2 and 3 fit nowhere.
        FPP_RESOURCE* range = FPP_RESOURCE::create_range("LOCK", 0, 9, 1);
        m.site("s0")->add_resource(range, true);
        m.site("s1")->add_resource(range, false);
        // Merged cells share a location, so they must agree on its value.
        FPP_CELL* a = m.cell("a");
        FPP_CELL* b = m.cell("b");
        a->add_requirement(req("LOCK", FPP_VAL(c.first)));
        b->add_requirement(req("LOCK", FPP_VAL(c.second)));
        // The group is what forces the two cells onto one location. Without it they could take a
        // site each, and the values 2 and 3 would both fit, as the next test shows.
        m.design->add_cell_to_merge_group(0, a);
        m.design->add_cell_to_merge_group(0, b);
        const FPP_PLACER_RESULT r = m.place();
        EXPECT_EQ(r.ok, c.fits);
        if (c.fits)
            EXPECT_EQ(where(a), "s0");
        else
            EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("LOCK"));
    }
}

TEST(FppPlacer, OneRangeObjectOnSeveralLocationsTakesItsValuesApart)
{
    models m;
    // A range keeps a value for each location, unlike an option, which has one value for all the
    // locations that share it. So 1 on s0 and 2 on s1 go together although the object is the same.
    FPP_RESOURCE* range = FPP_RESOURCE::create_range("LOCK", 0, 9, 1);
    m.site("s0")->add_resource(range, true);
    m.site("s1")->add_resource(range, false);
    FPP_CELL* a = m.cell("a");
    FPP_CELL* b = m.cell("b");
    a->add_requirement(req("LOCK", FPP_VAL(1)));
    b->add_requirement(req("LOCK", FPP_VAL(2)));
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(a), "s0");
    EXPECT_EQ(where(b), "s1");
}

TEST(FppPlacer, AnOptionTakesOneValueAcrossTheLocationsSharingIt)
{
    struct {
        const char* b_value;
        bool fits;
    } cases[] = {{"ZDB_IO", true}, {"ZDB_FBR", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b_value);
        models m;
        // Each cell has a single site of its type, so there is no other place to try. Once a sets
        // the shared option to ZDB_IO, b can be placed only if it asks for ZDB_IO as well.
        FPP_RESOURCE* option = FPP_RESOURCE::create_option("ZDB", {FPP_SYMBOL("ZDB_IO"), FPP_SYMBOL("ZDB_FBR")}, 1);
        m.site("io")->add_resource(option, true);
        m.site("fbr", "FBR")->add_resource(option, false);
        FPP_CELL* a = m.cell("a");
        FPP_CELL* b = m.cell("b", "FBR");
        a->add_requirement(req("ZDB", FPP_SYMBOL("ZDB_IO")));
        b->add_requirement(req("ZDB", FPP_SYMBOL(c.b_value)));
        const FPP_PLACER_RESULT r = m.place();
        EXPECT_EQ(r.ok, c.fits) << r.message;
        if (!c.fits) {
            EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("ZDB"));
            EXPECT_EQ(r.failure.mark, FPP_MARK_CONFLICT);
        }
    }
}

TEST(FppPlacer, AnOptionConflictMovesTheCellToALocationWithItsOwnOption)
{
    models m;
    FPP_RESOURCE* shared = FPP_RESOURCE::create_option("ZDB", {FPP_SYMBOL("A"), FPP_SYMBOL("B")}, 1);
    // s0 and the FIXED site share one option, while s1 has a separate object with the same values.
    // Cell f has one possible site and needs B there, so the shared option must be B. Cell a needs
    // A, which rules out s0 and leaves s1, although s0 comes first and is free.
    m.site("s0")->add_resource(shared, true);
    m.site("fixed", "FIXED")->add_resource(shared, false);
    m.site("s1")->add_resource(FPP_RESOURCE::create_option("ZDB", {FPP_SYMBOL("A"), FPP_SYMBOL("B")}, 1), true);
    FPP_CELL* a = m.cell("a");
    FPP_CELL* f = m.cell("f", "FIXED");
    a->add_requirement(req("ZDB", FPP_SYMBOL("A")));
    f->add_requirement(req("ZDB", FPP_SYMBOL("B")));
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(f), "fixed");
    EXPECT_EQ(where(a), "s1");
}

TEST(FppPlacer, AMergeGroupSharesOneLocationAndTwoGroupsDoNot)
{
    models m;
    // Both sites serve SITE and GRP, because a merge group needs a location that has the types of
    // all its cells.
    m.site("s0")->add_type("GRP");
    m.site("s1")->add_type("GRP");
    FPP_CELL* a = m.cell("a");
    FPP_CELL* g = m.cell("g", "GRP");
    FPP_CELL* b = m.cell("b");
    // The group numbers are just labels and need not start at 0. Cells a and g share group 4 and
    // so s0; b is in group 5 and has to take the next site.
    m.design->add_cell_to_merge_group(4, a);
    m.design->add_cell_to_merge_group(4, g);
    m.design->add_cell_to_merge_group(5, b);
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(a), "s0");
    EXPECT_EQ(where(g), "s0");
    EXPECT_EQ(where(b), "s1");
    // The location's own list of cells must agree with what the cells say about their location.
    EXPECT_EQ(m.device->locations()[0]->get_cells().size(), 2u);
}

TEST(FppPlacer, AMergeGroupWithoutACommonLocationIsReported)
{
    models m;
    m.site("s0");
    m.site("t0", "T");
    FPP_CELL* a = m.cell("a");
    FPP_CELL* t = m.cell("t", "T");
    // Each cell has a site of its own type, so neither fails alone. Group 0 starts with a, which
    // allows s0; t allows only t0, so t is the cell that leaves the group without a location and
    // is the one reported.
    m.design->add_cell_to_merge_group(0, a);
    m.design->add_cell_to_merge_group(0, t);
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.mark, FPP_MARK_MERGE_GROUP);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("MERGE_GROUP"));
    EXPECT_EQ(r.failure.cell, t);
}

// Two clusters, each with a pad below it.
struct cluster_models : models {
    // The base is built before these members, so site() already has a device to work on. cluster0
    // is created before cluster1 and is the one a free choice would take.
    FPP_LOCATION* cluster0 = site("cluster0", "CLUSTER");
    FPP_LOCATION* cluster1 = site("cluster1", "CLUSTER");
    FPP_LOCATION* pad0 = site("pad0", "PAD");
    FPP_LOCATION* pad1 = site("pad1", "PAD");
    cluster_models()
    {
        cluster0->add_child(pad0);
        cluster1->add_child(pad1);
    }
};

TEST(FppPlacer, AChildCellSitsInsideItsParentsLocation)
{
    cluster_models m;
    FPP_CELL* cluster = m.cell("c", "CLUSTER");
    FPP_CELL* pad = m.cell("p", "PAD");
    cluster->add_child(pad);
    // Only the child is constrained. pad1 lies below cluster1, so the parent has to go to cluster1
    // even though cluster0 comes first.
    pad->set_region_constraint(FPP_REGION_CONSTRAINT(m.pad1));
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(pad), "pad1");
    EXPECT_EQ(where(cluster), "cluster1");
}

TEST(FppPlacer, TheParentsRequirementIsWhatFailsWhenTheChildPinsItToALocationWithoutIt)
{
    cluster_models m;
    // Only cluster0 offers REFCLK_PIN, and the pad's constraint rules cluster0 out before the
    // requirement is looked at.
    m.cluster0->add_resource(FPP_RESOURCE::create_constant("REFCLK_PIN", FPP_VAL(), 10), true);
    FPP_CELL* cluster = m.cell("c", "CLUSTER");
    FPP_CELL* pad = m.cell("p", "PAD");
    cluster->add_child(pad);
    cluster->add_requirement(req("REFCLK_PIN"));
    pad->set_region_constraint(FPP_REGION_CONSTRAINT(m.pad1));
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::REQUIREMENT);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("REFCLK_PIN"));
    EXPECT_EQ(r.failure.mark, FPP_MARK_NOT_OFFERED);
    EXPECT_EQ(r.failure.cell, cluster);
    // The failure lists the locations that were still open when the requirement was checked, not
    // every location of the type. That is cluster1 alone, and it explains why the mark says not
    // offered although cluster0 has the resource.
    ASSERT_EQ(r.failure.locations.size(), 1u);
    EXPECT_EQ(*r.failure.locations.begin(), m.cluster1);
}

TEST(FppPlacer, LocationConstraintsFixOrBoxTheCell)
{
    models m;
    m.site("s0")->set_coordinates(1, 1);
    m.site("s1")->set_coordinates(5, 5);
    m.site("s2")->set_coordinates(9, 9);
    FPP_CELL* boxed = m.cell("boxed");
    FPP_REGION_CONSTRAINT box;
    // The box from 4,4 to 10,10 takes in s1 at 5,5 and s2 at 9,9 but not s0 at 1,1. The boxed cell
    // comes first and would take s1, yet has to end on s2 because by_caller can go nowhere else.
    box.add_box(FPP_BBOX(4, 4, 10, 10));
    boxed->set_region_constraint(box);
    FPP_CELL* by_caller = m.cell("by_caller");
    FPP_PLACER_OPTIONS options;
    // Returning true replaces the region for that cell. Returning false leaves the cell's own
    // constraint in force: were it dropped, the boxed cell could go to s0. The lambda refers to m
    // and by_caller, which must live until place() returns.
    options.region_of = [&](const FPP_CELL& cell, FPP_REGION_CONSTRAINT& region) {
        if (&cell != by_caller)
            return false;
        region = FPP_REGION_CONSTRAINT(m.device->locations()[1]);
        return true;
    };
    ASSERT_TRUE(m.place(options).ok);
    EXPECT_EQ(where(by_caller), "s1");
    EXPECT_EQ(where(boxed), "s2");
}

TEST(FppPlacer, AConstraintThatLeavesNoLocationIsReported)
{
    models m;
    m.site("s0")->set_coordinates(1, 1);
    m.site("other", "OTHER")->set_coordinates(5, 5);
    FPP_CELL* a = m.cell("a");
    // The constraint names a real location, but one of type OTHER. Type and constraint each allow
    // a site, and no site passes both, so the mark is the one for the region and not the one for a
    // missing type.
    a->set_region_constraint(FPP_REGION_CONSTRAINT(m.device->locations()[1]));
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.mark, FPP_MARK_REGION);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("LOCATION_CONSTRAINT"));
    EXPECT_EQ(r.failure.cell, a);
}

// A clock pin's cluster feeding a PLL's reference-clock ports 0 and 1 (one group), through a wire.
struct link_models : models {
    // The order of the members matters: the nodes need the locations above them, and the
    // constructor body joins nodes that already exist. Cell c is created before p.
    FPP_LOCATION* cluster = site("cluster", "CLUSTER");
    FPP_LOCATION* pll = site("pll", "PLL");
    FPP_RR_NODE* out = FPP_RR_NODE::create(cluster, "OUT", false, true);
    FPP_RR_NODE* wire = FPP_RR_NODE::create(device.get(), true);
    FPP_RR_NODE* ref0 = FPP_RR_NODE::create(pll, "REF0", false, true);
    FPP_RR_NODE* ref1 = FPP_RR_NODE::create(pll, "REF1", false, true);
    FPP_CELL* c = cell("c", "CLUSTER");
    FPP_CELL* p = cell("p", "PLL");
    link_models()
    {
        out->add_fanout(wire);
        wire->add_fanout(ref0);
        wire->add_fanout(ref1);
        // The group makes the two ports interchangeable: a link that names REF0 may be moved to
        // REF1 if REF0 is restricted or taken.
        fpp_add_port_group({ref0, ref1});
    }
};

TEST(FppPlacer, ALinkIsRoutedFromSourceToDestination)
{
    link_models m;
    FPP_LINK* link = FPP_LINK::create(m.c, "OUT", m.p, "REF0", false);
    ASSERT_TRUE(m.place().ok);
    // A route lists its nodes from the source port to the destination port, both ends included.
    EXPECT_EQ(fpp_get_routes(*link), (std::vector<std::vector<FPP_RR_NODE*>>{{m.out, m.wire, m.ref0}}));
    EXPECT_EQ(fpp_get_source_node(*link), m.out);
    EXPECT_EQ(fpp_get_destination_node(*link), m.ref0);
}

TEST(FppPlacer, PortRestrictionsChooseThePortALinkLandsOn)
{
    // Each row restricts REF0, the port the link names. Restricting it from REF0 moves the link to
    // REF1, and restricting it from REF1 changes nothing, as REF0 is still open. With
    // SOURCE_ROTATOR the link must stay on REF0, so ruling out REF0 as well leaves no port. Ruling
    // out both ports does the same without it.
    struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> restrictions;   // on the PLL's REF0
        const char* lands_on;                                            // null: no placement
    } cases[] = {
        {"no restriction", {}, "REF0"},
        {"restricted from itself: rotated", {{"REF0", "REF0"}}, "REF1"},
        {"restricted from the other port", {{"REF0", "REF1"}}, "REF0"},
        {"kept by the source rotator, then from itself", {{"REF0", "SOURCE_ROTATOR"}, {"REF0", "REF0"}}, nullptr},
        {"from both ports", {{"REF0", "REF0"}, {"REF0", "REF1"}}, nullptr},
    };
    // The table spells this symbol as text. If the utility used another one, the row with the
    // source rotator would no longer test what it says, so the match is checked first.
    ASSERT_EQ(PCC_PORT_ROTATION_UTIL::source_rotator(), FPP_SYMBOL("SOURCE_ROTATOR"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link_models m;
        FPP_LINK* link = FPP_LINK::create(m.c, "OUT", m.p, "REF0", false);
        for (const auto& [port, symbol] : c.restrictions)
            m.p->add_port_restriction(port, symbol, 0);
        const FPP_PLACER_RESULT r = m.place();
        ASSERT_EQ(r.ok, c.lands_on != nullptr) << r.message;
        if (c.lands_on != nullptr) {
            EXPECT_EQ(fpp_get_destination_node(*link)->port(), FPP_SYMBOL(c.lands_on));
        } else {
            // The restriction sits on p, but the message names c, the source of the link. The
            // ports reported are those the link was created with, not one it was rotated to. The
            // mark is not offered, since the link fails by itself and no other cell or link stands
            // in its way.
            EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::LINK);
            EXPECT_EQ(r.failure.source_cell, m.c);
            EXPECT_EQ(r.failure.source_port, FPP_SYMBOL("OUT"));
            EXPECT_EQ(r.failure.destination_cell, m.p);
            EXPECT_EQ(r.failure.destination_port, FPP_SYMBOL("REF0"));
            EXPECT_EQ(r.failure.mark, FPP_MARK_NOT_OFFERED);
            EXPECT_EQ(r.message, "Cannot place cell \"c\": the link from \"c\" port OUT to \"p\" port REF0 "
                                 "cannot be routed");
        }
    }
}

TEST(FppPlacer, ARouteKeepsOffNodesWithARestrictedAttribute)
{
    link_models m;
    // A second way round the wire.
    FPP_RR_NODE* core = FPP_RR_NODE::create(m.device.get(), true);
    m.out->add_fanout(core);
    core->add_fanout(m.ref0);
    // Here the restriction names an attribute of a node and not a port. The way through the wire
    // was added first and is the one taken without the restriction; with it, the route has to go
    // through core, and the link stays on REF0.
    m.wire->add_attribute("ALL_EXTCLK");
    FPP_LINK* link = FPP_LINK::create(m.c, "OUT", m.p, "REF0", false);
    m.p->add_port_restriction("REF0", "ALL_EXTCLK", 0);
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(fpp_get_routes(*link), (std::vector<std::vector<FPP_RR_NODE*>>{{m.out, core, m.ref0}}));
}

TEST(FppPlacer, TwoSignalsNeverShareANodeAndOneSignalDoes)
{
    link_models m;
    FPP_LOCATION* cluster2 = m.site("cluster2", "CLUSTER");
    FPP_RR_NODE* out2 = FPP_RR_NODE::create(cluster2, "OUT", false, true);
    // The second cluster reaches both ports directly, without the wire. The first link holds out,
    // wire and ref0, so the second signal cannot end on ref0 and takes ref1, which the port group
    // allows.
    out2->add_fanout(m.ref0);
    out2->add_fanout(m.ref1);
    FPP_CELL* c2 = m.cell("c2", "CLUSTER");
    // Both name REF0; the second signal is rotated onto REF1.
    FPP_LINK* first = FPP_LINK::create(m.c, "OUT", m.p, "REF0", false);
    FPP_LINK* second = FPP_LINK::create(c2, "OUT", m.p, "REF0", false);
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(fpp_get_destination_node(*first), m.ref0);
    EXPECT_EQ(fpp_get_destination_node(*second), m.ref1);
    EXPECT_EQ(fpp_get_routes(*second), (std::vector<std::vector<FPP_RR_NODE*>>{{out2, m.ref1}}));
}

TEST(FppPlacer, AnUnroutableInnerNodeIsNotPassedThrough)
{
    link_models m;
    FPP_RR_NODE* dead = FPP_RR_NODE::create(m.device.get(), false);
    FPP_LOCATION* far = m.site("far", "FAR");
    FPP_RR_NODE* in = FPP_RR_NODE::create(far, "IN", false, true);
    // The way through dead is the only one from a cluster to IN, as the wire leads just to the
    // PLL's ports. With dead closed, the link has no route at all.
    m.out->add_fanout(dead);
    dead->add_fanout(in);
    FPP_CELL* f = m.cell("f", "FAR");
    FPP_LINK::create(m.c, "OUT", f, "IN", false);
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::LINK);
}

TEST(FppPlacer, LinksChooseAmongLocations)
{
    // Two PLL sites; only the second is reachable from the cluster.
    link_models m;
    FPP_LOCATION* pll2 = m.site("pll2", "PLL");
    FPP_RR_NODE* ref0_2 = FPP_RR_NODE::create(pll2, "REF0", false, true);
    (void)ref0_2;
    // Both ports of the first PLL site lie behind the wire, so blocking it cuts that site off, and
    // rotating to REF1 would not help. The restriction belongs to cell p and still applies on
    // pll2, where the direct route does not touch the wire.
    m.wire->add_attribute("BLOCKED");
    m.out->add_fanout(ref0_2);
    FPP_LINK::create(m.c, "OUT", m.p, "REF0", false);
    m.p->add_port_restriction("REF0", "BLOCKED", 0);
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(where(m.p), "pll2");
}

TEST(FppPlacer, ThePortOfAnAncestorCarriesTheLink)
{
    models m;
    FPP_LOCATION* tile = m.site("tile", "TILE");
    FPP_LOCATION* pll = m.site("pll", "PLL");
    tile->add_child(pll);
    FPP_LOCATION* src = m.site("src", "SRC");
    FPP_RR_NODE* out = FPP_RR_NODE::create(src, "OUT", false, true);
    // The port is on the tile, and the PLL location below it has no IN of its own. The link to the
    // PLL cell therefore ends on the tile's node.
    FPP_RR_NODE* in = FPP_RR_NODE::create(tile, "IN", false, true);
    out->add_fanout(in);
    FPP_LINK* link = FPP_LINK::create(m.cell("s", "SRC"), "OUT", m.cell("p", "PLL"), "IN", false);
    ASSERT_TRUE(m.place().ok);
    EXPECT_EQ(fpp_get_destination_node(*link), in);
}

// Writes the whole result as text: each cell as "c0@s0 ", then the node ids of each route. Ids are
// used because node pointers would differ between two models that were built alike.
std::string placement_text(models& m)
{
    std::string text;
    for (const FPP_CELL* cell : m.design->cells())
        text += cell->name() + "@" + where(cell) + " ";
    for (const FPP_LINK* link : m.design->links())
        for (const auto& route : fpp_get_routes(*link))
            for (const FPP_RR_NODE* n : route)
                text += std::to_string(n->id()) + ",";
    return text;
}

// Builds a design with one possible placement. Five linked cells on a chain of six sites can start
// at s0 or s1, which puts c4 on s4 or s5. c4 also needs option O, which is on the even sites s0,
// s2 and s4, so the chain has to start at s0.
void build_mixed(models& m)
{
    FPP_RESOURCE* option = FPP_RESOURCE::create_option("O", {FPP_SYMBOL("A"), FPP_SYMBOL("B")}, 1);
    for (int i = 0; i < 6; ++i) {
        FPP_LOCATION* l = m.site("s" + std::to_string(i));
        // Each site gets a range of its own, so the LOCK values 0 to 4 do not limit which cell
        // goes where.
        l->add_resource(FPP_RESOURCE::create_range("LOCK", 0, 99, 1), true);
        if (i % 2 == 0)
            l->add_resource(option, i == 0);
        FPP_RR_NODE::create(l, "IN", false, true);
        FPP_RR_NODE* out = FPP_RR_NODE::create(l, "OUT", false, true);
        (void)out;
    }
    // Joins each site's OUT to the next site's IN, five joins for six sites; the last OUT leads
    // nowhere. Writing i + 1 < size() avoids size() - 1, which would wrap round to a huge number
    // for an empty list.
    for (size_t i = 0; i + 1 < m.device->locations().size(); ++i)
        m.device->locations()[i]->rr_node("OUT")->add_fanout(m.device->locations()[i + 1]->rr_node("IN"));
    std::vector<FPP_CELL*> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back(m.cell("c" + std::to_string(i)));
        cells.back()->add_requirement(req("LOCK", FPP_VAL(i)));
    }
    cells[4]->add_requirement(req("O", FPP_SYMBOL("B")));
    for (size_t i = 0; i + 1 < cells.size(); ++i)
        FPP_LINK::create(cells[i], "OUT", cells[i + 1], "IN", false);
}

TEST(FppPlacer, TheSameModelsGiveTheSamePlacement)
{
    models a;
    models b;
    build_mixed(a);
    build_mixed(b);
    const FPP_PLACER_RESULT ra = a.place();
    const FPP_PLACER_RESULT rb = b.place();
    ASSERT_TRUE(ra.ok) << ra.message;
    ASSERT_TRUE(rb.ok);
    EXPECT_EQ(placement_text(a), placement_text(b));
    // Equal tries show that the two searches took the same number of steps, which equal placements
    // alone would not.
    EXPECT_EQ(ra.tries, rb.tries);
    // Placing again gives the same answer.
    const std::string first = placement_text(a);
    // This run starts with cells already placed and links already routed. The same text shows that
    // the earlier result does not hold sites or nodes against the new one.
    ASSERT_TRUE(a.place().ok);
    EXPECT_EQ(placement_text(a), first);
    // A chain c0 -> c1 -> ... along the chain of sites, every cell on its own site.
    EXPECT_EQ(where(a.design->cells()[0]), "s0");
    EXPECT_EQ(where(a.design->cells()[4]), "s4");
}

TEST(FppPlacer, TheSearchBacktracksOverEarlierChoices)
{
    // a and b may each take s0 or s1, a first. From s0 a's only route holds the wire w, which b
    // needs from s1: a must give s0 up.
    models m;
    FPP_LOCATION* s0 = m.site("s0");
    FPP_LOCATION* s1 = m.site("s1");
    FPP_LOCATION* pll = m.site("pll", "PLL");
    FPP_RR_NODE* in_a = FPP_RR_NODE::create(pll, "IN_A", false, true);
    FPP_RR_NODE* in_b = FPP_RR_NODE::create(pll, "IN_B", false, true);
    FPP_RR_NODE* w = FPP_RR_NODE::create(m.device.get(), true);
    FPP_RR_NODE* out0 = FPP_RR_NODE::create(s0, "OUT", false, true);
    FPP_RR_NODE* out1 = FPP_RR_NODE::create(s1, "OUT", false, true);
    out0->add_fanout(w);
    w->add_fanout(in_a);
    w->add_fanout(in_b);
    // From s1 there is a direct way to in_a that leaves the wire free. So a on s1 uses out1 and
    // in_a, and b on s0 uses out0, w and in_b, with no node in common. The ports are not in a
    // group, so the links cannot swap them instead.
    out1->add_fanout(in_a);
    out1->add_fanout(w);
    FPP_CELL* a = m.cell("a");
    FPP_CELL* b = m.cell("b");
    FPP_CELL* p = m.cell("p", "PLL");
    FPP_LINK* la = FPP_LINK::create(a, "OUT", p, "IN_A", false);
    FPP_LINK* lb = FPP_LINK::create(b, "OUT", p, "IN_B", false);
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(where(a), "s1");
    EXPECT_EQ(where(b), "s0");
    EXPECT_EQ(fpp_get_routes(*la), (std::vector<std::vector<FPP_RR_NODE*>>{{out1, in_a}}));
    EXPECT_EQ(fpp_get_routes(*lb), (std::vector<std::vector<FPP_RR_NODE*>>{{out0, w, in_b}}));
}

TEST(FppPlacer, ASearchThatReachesItsLimitSaysSoApartFromNoPlacement)
{
    // Twenty cells for twenty sites place in twenty tries; a limit of ten stops the search at the
    // eleventh cell, though a placement exists.
    models m;
    for (int i = 0; i < 20; ++i)
        m.site("s" + std::to_string(i));
    for (int i = 0; i < 20; ++i)
        m.cell("c" + std::to_string(i));
    FPP_PLACER_OPTIONS options;
    // The limit counts tries. The sites are alike and nothing has to be undone, so each of the
    // cells c0 to c9 uses one try, and c10, at index 10, is where the search stops.
    options.budget = 10;
    const FPP_PLACER_RESULT r = m.place(options);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.limit_reached);
    EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::REQUIREMENT);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("PLACER_BUDGET"));
    EXPECT_EQ(r.failure.mark, FPP_MARK_BUDGET);
    EXPECT_EQ(r.failure.cell, m.design->cells()[10]);
    // Stopping at the limit proves nothing about any location, so none is listed.
    EXPECT_TRUE(r.failure.locations.empty());
    EXPECT_EQ(r.message, "Search limit reached at cell \"c10\": the placer stopped after 10 tries (its limit) "
                         "before finding a placement or proving that none exists");
    // The text made from the failure alone cannot give the number of tries, while the message of
    // the result does.
    EXPECT_EQ(fpp_failure_text(r.failure), "Search limit reached at cell \"c10\": the placer stopped after its "
                                           "limit of tries before finding a placement or proving that none exists");
    // The ten cells placed before the stop must be taken back as well. This has to be checked
    // before the next run, which places the same cells.
    for (const FPP_CELL* cell : m.design->cells())
        EXPECT_EQ(cell->location(), nullptr);
    // With the default limit the same design places, one try per cell.
    const FPP_PLACER_RESULT placed = m.place();
    ASSERT_TRUE(placed.ok) << placed.message;
    EXPECT_FALSE(placed.limit_reached);
    EXPECT_EQ(placed.tries, 20u);
}

} // namespace
