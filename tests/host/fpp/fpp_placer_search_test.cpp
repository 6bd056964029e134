// The placer's search at scale: the counting checks that refuse an impossible design before any
// search, a placement that first-fit alone would miss, linked cells that follow their partner, a
// dead end that goes back only to the unit that caused it, and the explanation it then gives.
#include "fpp_test_support.h"

#include <fpp/fpp.h>
#include <fpp/fpp_placer.h>
#include <fpp/fpp_route.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct models {
    std::unique_ptr<FPP_DEVICE> device = std::make_unique<FPP_DEVICE>();
    std::unique_ptr<FPP_DESIGN> design = std::make_unique<FPP_DESIGN>();

    FPP_LOCATION* site(const std::string& name, const char* type = "SITE")
    {
        return device->create_location(FPP_SYMBOL(type), name);
    }
    FPP_CELL* cell(const std::string& name, const char* type = "SITE")
    {
        return design->create_cell(FPP_SYMBOL(type), name);
    }
    FPP_PLACER_RESULT place(const FPP_PLACER_OPTIONS& options = {}) { return fpp_place(*device, *design, options); }
};

std::string where(const FPP_CELL* cell) { return cell->location() ? cell->location()->name() : "-"; }

FPP_REQUIREMENT req(const char* symbol, FPP_VAL value = FPP_VAL()) { return FPP_REQUIREMENT(symbol, value, 1, 0); }

// Gives each site the simple resources named, so that a cell requiring one of them may only go to
// the sites that have it.
void offer(FPP_LOCATION* site, const std::vector<const char*>& symbols)
{
    for (const char* s : symbols)
        site->add_resource(FPP_RESOURCE::create_simple(s, FPP_VAL(), 1, 1), true);
}

TEST(FppPlacerCounts, OneCellMoreThanLocationsIsRefusedBeforeAnySearch)
{
    // Backtracking over 300 alike cells on 299 sites would never end; the count answers at once.
    models m;
    for (int i = 0; i < 299; ++i)
        m.site("s" + std::to_string(i));
    for (int i = 0; i < 300; ++i)
        m.cell("c" + std::to_string(i));
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_FALSE(r.limit_reached);
    EXPECT_EQ(r.tries, 0u);
    EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::REQUIREMENT);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("SITE"));
    EXPECT_EQ(r.failure.mark, FPP_MARK_LOCATIONS_HELD);
    EXPECT_EQ(r.failure.cell, m.design->cells().back());   // the first that cannot fit with those before it
    EXPECT_EQ(r.failure.locations.size(), 299u);
    EXPECT_EQ(r.message, "Cannot place cell \"c299\": every location it may take holds other cells");
}

struct HALL_CASE {
    const char* what;
    std::vector<std::vector<const char*>> sites;   // the resources of each site
    std::vector<const char*> cells;                // the requirement of each cell ("" none)
    int failing;                                   // the cell reported, -1: the design places
};

TEST(FppPlacerCounts, EveryGroupOfCellsNeedsAsManyLocationsAsItHasCells)
{
    const HALL_CASE cases[] = {
        // Three cells need the two top sites; the free cells do not help them.
        {"one kind, one cell too many",
         {{}, {"TOP"}, {}, {"TOP"}, {}, {}},
         {"", "TOP", "TOP", "", "TOP"},
         4},
        // Each kind alone fits its two sites, but both kinds want the same two.
        {"two kinds over the same locations",
         {{"A", "B"}, {"A", "B"}, {}},
         {"A", "A", "B"},
         2},
        // The cells of the smaller set go first: the third cell of A is the first that cannot fit.
        {"the smaller kind is counted first",
         {{"A", "B"}, {"A", "B"}, {"B"}},
         {"B", "A", "A", "A"},
         3},
        {"as many as there are locations", {{"A"}, {"A", "B"}, {"B"}}, {"A", "A", "B"}, -1},
    };
    for (const HALL_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        models m;
        for (size_t i = 0; i < c.sites.size(); ++i)
            offer(m.site("s" + std::to_string(i)), c.sites[i]);
        for (size_t i = 0; i < c.cells.size(); ++i) {
            FPP_CELL* cell = m.cell("c" + std::to_string(i));
            if (*c.cells[i] != '\0')
                cell->add_requirement(req(c.cells[i]));
        }
        const FPP_PLACER_RESULT r = m.place();
        ASSERT_EQ(r.ok, c.failing < 0) << r.message;
        if (c.failing < 0)
            continue;
        EXPECT_EQ(r.tries, 0u);
        EXPECT_EQ(r.failure.mark, FPP_MARK_LOCATIONS_HELD);
        EXPECT_EQ(r.failure.cell, m.design->cells()[size_t(c.failing)]);
    }
}

TEST(FppPlacerCounts, APlacementThatFirstFitWouldMissIsFound)
{
    // u1..u3 may take their own site or d; u4 only a, b or c. Taking the first free site in
    // turn leaves u4 nothing; the search moves u3 to d, which is all it takes.
    models m;
    offer(m.site("a"), {"U1", "U4"});
    offer(m.site("b"), {"U2", "U4"});
    offer(m.site("c"), {"U3", "U4"});
    offer(m.site("d"), {"U1", "U2", "U3"});
    FPP_CELL* u[4];
    for (int i = 0; i < 4; ++i) {
        u[i] = m.cell("u" + std::to_string(i + 1));
        u[i]->add_requirement(req(("U" + std::to_string(i + 1)).c_str()));
    }
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(where(u[0]), "a");
    EXPECT_EQ(where(u[1]), "b");
    EXPECT_EQ(where(u[2]), "d");
    EXPECT_EQ(where(u[3]), "c");
}

TEST(FppPlacerCounts, AParentLocationMustHoldAllItsChildren)
{
    // Cluster k has k + 1 pads below it; a cluster cell with three pad cells fits only a cluster
    // with three pads.
    struct {
        int clusters;
        const char* placed;   // null: no cluster has room
    } cases[] = {{3, "cluster2"}, {2, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clusters);
        models m;
        for (int k = 0; k < c.clusters; ++k) {
            FPP_LOCATION* cluster = m.site("cluster" + std::to_string(k), "CLUSTER");
            for (int p = 0; p <= k; ++p)
                cluster->add_child(m.site("pad" + std::to_string(k) + "_" + std::to_string(p), "PAD"));
        }
        FPP_CELL* cluster = m.cell("c", "CLUSTER");
        for (int p = 0; p < 3; ++p)
            cluster->add_child(m.cell("p" + std::to_string(p), "PAD"));
        const FPP_PLACER_RESULT r = m.place();
        ASSERT_EQ(r.ok, c.placed != nullptr) << r.message;
        if (c.placed != nullptr) {
            EXPECT_EQ(where(cluster), c.placed);
            continue;
        }
        EXPECT_EQ(r.tries, 0u);
        EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("PARENT"));
        EXPECT_EQ(r.failure.mark, FPP_MARK_TREE);
        EXPECT_EQ(r.failure.cell, cluster);
        EXPECT_EQ(r.failure.locations.size(), 2u);
    }
}

// Sites in pairs: cluster k's output reaches only PLL site k's input.
struct paired_models : models {
    std::vector<FPP_LOCATION*> clusters, plls;
    explicit paired_models(int pairs)
    {
        for (int k = 0; k < pairs; ++k)
            clusters.push_back(site("cluster" + std::to_string(k), "CLUSTER"));
        for (int k = 0; k < pairs; ++k)
            plls.push_back(site("pll" + std::to_string(k), "PLL"));
        for (int k = 0; k < pairs; ++k)
            FPP_RR_NODE::create(clusters[size_t(k)], "OUT", false, true)
                ->add_fanout(FPP_RR_NODE::create(plls[size_t(k)], "REF", false, true));
    }
};

TEST(FppPlacerSearch, ALinkedCellFollowsItsPartnerWithoutTryingOtherLocations)
{
    // Each clock pin's cluster is linked to its own PLL. Once a cluster is placed its PLL has one
    // site left and goes next: one try per cell and one per link, however many pairs.
    const int pairs = 40;
    paired_models m(pairs);
    std::vector<FPP_CELL*> pins, plls;
    for (int k = 0; k < pairs; ++k)
        pins.push_back(m.cell("pin" + std::to_string(k), "CLUSTER"));
    for (int k = 0; k < pairs; ++k) {
        plls.push_back(m.cell("p" + std::to_string(k), "PLL"));
        FPP_LINK::create(pins[size_t(k)], "OUT", plls.back(), "REF", false);
    }
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.tries, size_t(3 * pairs));
    for (int k = 0; k < pairs; ++k) {
        EXPECT_EQ(where(pins[size_t(k)]), "cluster" + std::to_string(k));
        EXPECT_EQ(where(plls[size_t(k)]), "pll" + std::to_string(k));
    }
}

TEST(FppPlacerSearch, OnePinForTwoPllsIsExplainedByTheLinkThatCannotBeRouted)
{
    // The pin's cluster reaches one PLL site only, so its two PLLs cannot both be reached. The
    // second PLL's only free sites are those its link rules out: the link is the failure.
    paired_models m(3);
    FPP_CELL* pin = m.cell("pin", "CLUSTER");
    FPP_CELL* p = m.cell("p", "PLL");
    FPP_CELL* q = m.cell("q", "PLL");
    FPP_LINK::create(pin, "OUT", p, "REF", false);
    FPP_LINK::create(pin, "OUT", q, "REF", false);
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.failure.kind, FPP_FAILED_CONSTRAINT::LINK);
    EXPECT_EQ(r.failure.source_cell, pin);
    EXPECT_EQ(r.failure.destination_cell, q);
    EXPECT_EQ(r.failure.cell, q);
    EXPECT_EQ(r.failure.mark, FPP_MARK_CONFLICT);
    EXPECT_EQ(r.failure.locations.size(), 3u);
    EXPECT_EQ(r.message, "Cannot place cell \"q\": the link from \"pin\" port OUT to \"q\" port REF cannot be routed "
                         "together with the other cells and links");
}

TEST(FppPlacerSearch, ADeadEndGoesBackToItsCauseNotOverIndependentCells)
{
    // Forty cells with two sites each, placed first, have nothing to do with the conflict of b and
    // x over one option (b needs A, x needs B, and the object serves one value): trying all 2^40
    // arrangements of the forty is not needed to see that b and x never fit together.
    models m;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        m.site("f" + n + "a", ("FREE" + n).c_str());
        m.site("f" + n + "b", ("FREE" + n).c_str());
        m.cell("free" + n, ("FREE" + n).c_str());
    }
    FPP_RESOURCE* option = FPP_RESOURCE::create_option("O", {FPP_SYMBOL("A"), FPP_SYMBOL("B")}, 1);
    for (const char* name : {"b1", "b2", "b3"})
        m.site(name, "B")->add_resource(option, std::string(name) == "b1");
    for (const char* name : {"x1", "x2", "x3"})
        m.site(name, "X")->add_resource(option, false);
    FPP_CELL* b = m.cell("b", "B");
    b->add_requirement(req("O", FPP_SYMBOL("A")));
    FPP_CELL* x = m.cell("x", "X");
    x->add_requirement(req("O", FPP_SYMBOL("B")));
    const FPP_PLACER_RESULT r = m.place();
    ASSERT_FALSE(r.ok);
    EXPECT_FALSE(r.limit_reached);
    EXPECT_LT(r.tries, 100u);
    EXPECT_EQ(r.failure.cell, x);
    EXPECT_EQ(r.failure.symbol, FPP_SYMBOL("O"));
    EXPECT_EQ(r.failure.mark, FPP_MARK_CONFLICT);
    EXPECT_EQ(r.message, "Cannot place cell \"x\": the requirement O cannot be met together with the other cells");
}

} // namespace
