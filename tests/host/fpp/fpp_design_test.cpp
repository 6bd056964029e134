/*
 * Checks the design side of the FPP model: cells, their tree, the links between their ports, merge
 * groups, requirements, placement and region constraints. Each test builds its own FPP_DESIGN,
 * creates cells through it and compares the pointers that come back, so no cell or link passes
 * from one test to another. Lists are compared as whole vectors, so the order of creation,
 * linking, joining or distance is part of what is checked. Refused calls go through
 * expect_internal_error, which is given the text of the violated condition. Two structs hold
 * ready-made data: TREE a hierarchy and LINKED a link graph.
 */
#include "fpp_test_support.h"

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include <memory>

namespace {

using CELLS = std::vector<FPP_CELL*>;
using LINKS = std::vector<FPP_LINK*>;

// Payload 0 is an ordinary payload, so a cell created with 0 must differ from one created without
// the argument.
TEST(FppDesign, CellsInCreationOrderAndFoundByPayload)
{
    FPP_DESIGN design;
    FPP_CELL* pll = design.create_cell("DEST_IOPLL", "pll_a", 7);
    // Without a third argument the cell has no payload, but it still takes the next id, which is
    // why pin gets id 2.
    FPP_CELL* group = design.create_cell("DEST_GROUP", "REFCLK_GRP");
    FPP_CELL* pin = design.create_cell("DEST_PIN", "pin", 0);
    EXPECT_EQ(design.cells(), (CELLS{pll, group, pin}));
    EXPECT_EQ(pll->id(), 0u);
    EXPECT_EQ(pin->id(), 2u);
    EXPECT_EQ(pll->type(), FPP_SYMBOL::use("DEST_IOPLL"));
    EXPECT_EQ(pll->design(), &design);

    struct CASE {
        unsigned payload;
        FPP_CELL* cell;
    };
    // FPP_NO_PAYLOAD must find nothing although group has no payload; a lookup that simply
    // compared stored payloads could answer group here.
    const CASE cases[] = {{7, pll}, {0, pin}, {8, nullptr}, {FPP_NO_PAYLOAD, nullptr}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(design.cell_with_payload(c.payload), c.cell);
    }
    EXPECT_FALSE(group->has_payload());
    // pll already holds payload 7, so the new name does not help: a payload identifies one cell of
    // a design.
    expect_internal_error([&] { design.create_cell("DEST_IOPLL", "again", 7); },
                          "cell_with_payload(payload) == NULL", "FPP");
}

// The user name falls back to the cell name until it is set, and setting it must leave name() as
// it was.
TEST(FppCell, UserNameIsTheCellNameUnlessSet)
{
    FPP_DESIGN design;
    FPP_CELL* cell = design.create_cell("DEST_IOPLL", "pll_a", 1);
    EXPECT_STREQ(cell->user_cname(false), "pll_a");
    cell->set_user_name("top|sub|pll_a");
    // Both values of the flag return this name whole, with its bars.
    EXPECT_STREQ(cell->user_cname(false), "top|sub|pll_a");
    EXPECT_STREQ(cell->user_cname(true), "top|sub|pll_a");
    EXPECT_EQ(cell->name(), "pll_a");
}

// A reference-clock group: group -> {cluster -> pad, refclk}, and a lane group dq -> {lane0, lane1}.
struct TREE {
    // Declared first because members are initialized in declaration order and the initializers
    // below create their cells through it.
    FPP_DESIGN design;
    FPP_CELL* group = design.create_cell("DEST_REFCLK_GROUP", "REFCLK_GRP");
    FPP_CELL* cluster = design.create_cell("DEST_IO_CLUSTER", "cluster");
    FPP_CELL* pad = design.create_cell("DEST_IO_PAD", "pad");
    FPP_CELL* refclk = design.create_cell("DEST_REFCLK", "refclk");
    FPP_CELL* dq = design.create_cell("DEST_DQ_GRP", "dq");
    FPP_CELL* lane0 = design.create_cell("DEST_IO_LANE", "lane0");
    FPP_CELL* lane1 = design.create_cell("DEST_IO_LANE", "lane1");

    // The order of attachment shows in the tests: children are expected as cluster before refclk
    // and lane0 before lane1.
    TREE()
    {
        group->add_child(cluster);
        cluster->add_child(pad);
        // Attaches from the child's side; group's list of children must grow just as it does with
        // add_child.
        refclk->set_parent(group);
        dq->add_child(lane0);
        dq->add_child(lane1);
    }
};

// Reads one tree upward and downward. ancestor() may answer the starting cell itself, while
// get_descendants leaves the starting cell out.
TEST(FppCell, TheTreeOfCells)
{
    TREE t;
    EXPECT_EQ(t.cluster->parent(), t.group);
    EXPECT_EQ(t.pad->parent_cell(), t.cluster);
    EXPECT_EQ(t.group->parent(), nullptr);
    EXPECT_EQ(t.group->children(), (std::vector<FPP_DESIGN_ELEMENT*>{t.cluster, t.refclk}));

    EXPECT_EQ(t.pad->ancestor("DEST_REFCLK_GROUP"), t.group);
    EXPECT_EQ(t.pad->ancestor("DEST_IO_CLUSTER"), t.cluster);
    EXPECT_EQ(t.pad->ancestor("DEST_IO_PAD"), t.pad);   // the cell itself has the type
    EXPECT_EQ(t.lane0->ancestor("DEST_REFCLK_GROUP"), nullptr);

    EXPECT_EQ(t.group->descendant("DEST_IO_PAD"), t.pad);
    EXPECT_EQ(t.group->descendant("DEST_IO_LANE"), nullptr);
    // Filled with an unrelated cell so that the comparison also shows that the output is emptied
    // first.
    CELLS result{t.lane0};
    // An empty symbol means any type. The walk goes level by level: cluster and refclk at depth 1,
    // then pad at depth 2, where a depth-first walk would put pad before refclk.
    t.group->get_descendants(result, FPP_SYMBOL());
    EXPECT_EQ(result, (CELLS{t.cluster, t.refclk, t.pad}));   // nearest first
    // result still holds the three cells of the previous call, which must be replaced and not
    // added to.
    t.dq->get_children(result, "DEST_IO_LANE");
    EXPECT_EQ(result, (CELLS{t.lane0, t.lane1}));
    t.group->get_children(result, "DEST_IO_PAD");
    EXPECT_TRUE(result.empty());   // a grandchild is no child
}

// A move changes three things together: the cell's parent, the old parent's list and the new
// parent's list.
TEST(FppCell, SetParentMovesTheCellAndRefusesCycles)
{
    TREE t;
    // refclk must leave group's list without an explicit removal and go to the end of dq's, after
    // lane1.
    t.refclk->set_parent(t.dq);
    EXPECT_EQ(t.group->children(), (std::vector<FPP_DESIGN_ELEMENT*>{t.cluster}));
    EXPECT_EQ(t.dq->children(), (std::vector<FPP_DESIGN_ELEMENT*>{t.lane0, t.lane1, t.refclk}));
    t.dq->add_child(t.refclk);   // already its child: nothing changes
    EXPECT_EQ(t.dq->children().size(), 3u);
    // A null parent detaches the cell and makes it a root again, so dq falls from three children
    // to two.
    t.refclk->set_parent(nullptr);
    EXPECT_EQ(t.refclk->parent(), nullptr);
    EXPECT_EQ(t.dq->children().size(), 2u);

    // pad lies below group through cluster, so this parent would close a loop. The next call fails
    // on the same condition because a cell counts as its own ancestor here.
    expect_internal_error([&] { t.group->set_parent(t.pad); }, "!is_ancestor_of(parent)", "FPP");
    expect_internal_error([&] { t.group->set_parent(t.group); }, "!is_ancestor_of(parent)", "FPP");
    FPP_DESIGN other;
    // Parent and child must belong to one design, so a tree cannot span two.
    FPP_CELL* foreign = other.create_cell("DEST_X", "foreign");
    expect_internal_error([&] { foreign->set_parent(t.group); }, "parent->design() == design()", "FPP");
    expect_internal_error([&] { t.group->add_child(nullptr); }, "child != NULL", "FPP");
}

// Two cells are enough for the cases that matter: a plain link, a link from a cell to itself, and
// two links that share a source port.
TEST(FppLink, LinksAndTheirEnds)
{
    FPP_DESIGN design;
    FPP_CELL* cluster = design.create_cell("DEST_IO_CLUSTER", "cluster");
    FPP_CELL* pll = design.create_cell("DEST_IOPLL", "pll");
    FPP_LINK* refclk = FPP_LINK::create(cluster, "DEST_OPORT_BUFFEROUT", pll, "DEST_REFCLK0", false);
    // Both ends lie on pll, so a search that gathers outgoing and incoming links separately would
    // meet this one twice.
    FPP_LINK* loop = FPP_LINK::create(pll, "DEST_OUT3", pll, "DEST_IN3", false);
    FPP_LINK* feedback = FPP_LINK::create(cluster, "DEST_OPORT_BUFFEROUT", pll, "DEST_FBCLK", true);

    EXPECT_EQ(refclk->source_cell(), cluster);
    EXPECT_EQ(refclk->source_port(), FPP_SYMBOL::use("DEST_OPORT_BUFFEROUT"));
    EXPECT_EQ(refclk->destination_cell(), pll);
    EXPECT_EQ(refclk->destination_port(), FPP_SYMBOL::use("DEST_REFCLK0"));
    EXPECT_FALSE(refclk->is_optional());
    EXPECT_TRUE(feedback->is_optional());
    // Either end may be passed and the opposite one comes back, so a caller can cross a link
    // without knowing its direction.
    EXPECT_EQ(refclk->other_cell(pll), cluster);
    EXPECT_EQ(refclk->other_cell(cluster), pll);

    EXPECT_EQ(design.links(), (LINKS{refclk, loop, feedback}));
    EXPECT_EQ(pll->get_links(), (LINKS{refclk, loop, feedback}));   // the loop once
    EXPECT_EQ(cluster->get_links(), (LINKS{refclk, feedback}));
    EXPECT_EQ(cluster->get_links("DEST_OPORT_BUFFEROUT"), (LINKS{refclk, feedback}));
    // The port filter looks at the end that lies on the asked cell, whichever it is: DEST_FBCLK is
    // a destination port of pll, while DEST_OPORT_BUFFEROUT above is a source port of cluster.
    EXPECT_EQ(pll->get_links("DEST_FBCLK"), (LINKS{feedback}));
    EXPECT_EQ(pll->get_links("DEST_IN3"), (LINKS{loop}));
    // Filled beforehand because a port without links must empty the output, not leave it
    // untouched.
    LINKS on_port{refclk};
    pll->get_links(on_port, "DEST_NO_PORT");
    EXPECT_TRUE(on_port.empty());

    // A null end is no error, unlike the foreign cell below: create answers null and adds nothing.
    EXPECT_EQ(FPP_LINK::create(nullptr, "DEST_A", pll, "DEST_B", false), nullptr);
    EXPECT_EQ(FPP_LINK::create(pll, "DEST_A", nullptr, "DEST_B", false), nullptr);
    FPP_DESIGN other;
    FPP_CELL* foreign = other.create_cell("DEST_X", "foreign");
    expect_internal_error([&] { FPP_LINK::create(foreign, "DEST_A", pll, "DEST_B", false); },
                          "from->design() == to->design()", "FPP");
    // None of the failed attempts above, null or foreign, may leave a link in the design.
    EXPECT_EQ(design.links().size(), 3u);
}

// A link is identified by four things: source cell, source port, destination cell and destination
// port.
TEST(FppLink, CreateUnlessExistsMakesEachLinkOnce)
{
    FPP_DESIGN design;
    FPP_CELL* up = design.create_cell("DEST_IOPLL", "up");
    FPP_CELL* down = design.create_cell("DEST_IOPLL", "down");
    FPP_LINK* first = FPP_LINK::create_unless_exists(up, "DEST_CASCADE_OUT", down, "DEST_CASCADE_IN", false);
    // Only the optional flag differs, and it is not part of the identity, so the first link comes
    // back.
    EXPECT_EQ(FPP_LINK::create_unless_exists(up, "DEST_CASCADE_OUT", down, "DEST_CASCADE_IN", true), first);
    FPP_LINK* other_port = FPP_LINK::create_unless_exists(up, "DEST_CASCADE_OUT", down, "DEST_REFCLK0", false);
    // The same cells and ports with their roles swapped make a new link, because direction counts.
    FPP_LINK* reverse = FPP_LINK::create_unless_exists(down, "DEST_CASCADE_IN", up, "DEST_CASCADE_OUT", false);
    EXPECT_NE(other_port, first);
    EXPECT_NE(reverse, first);
    EXPECT_EQ(design.links(), (LINKS{first, other_port, reverse}));
    EXPECT_EQ(FPP_LINK::find(up, "DEST_CASCADE_OUT", down, "DEST_REFCLK0"), other_port);
    // The cells and the destination port fit other_port, but one part that differs is enough for
    // no match.
    EXPECT_EQ(FPP_LINK::find(up, "DEST_NONE", down, "DEST_REFCLK0"), nullptr);
}

// src -> pin; pin -> pll1, pin -> pll2, pin -> buf; pll1 -> pll3.
struct LINKED {
    FPP_DESIGN design;
    FPP_CELL* src = design.create_cell("DEST_OTHER", "src");
    FPP_CELL* pin = design.create_cell("DEST_PIN", "pin");
    FPP_CELL* pll1 = design.create_cell("DEST_IOPLL", "pll1");
    FPP_CELL* pll2 = design.create_cell("DEST_IOPLL", "pll2");
    FPP_CELL* buf = design.create_cell("DEST_OTHER", "buf");
    FPP_CELL* pll3 = design.create_cell("DEST_IOPLL", "pll3");

    // The expected neighbour lists follow the order of these calls, so moving one of them can
    // change the answers.
    LINKED()
    {
        FPP_LINK::create(src, "DEST_O", pin, "DEST_I", false);
        FPP_LINK::create(pin, "DEST_O", pll1, "DEST_REFCLK0", false);
        FPP_LINK::create(pin, "DEST_O", pll2, "DEST_REFCLK2", false);
        FPP_LINK::create(pin, "DEST_O", pll2, "DEST_REFCLK3", false);   // pll2 twice, answered once
        FPP_LINK::create(pin, "DEST_O", buf, "DEST_I", false);
        FPP_LINK::create(pll1, "DEST_CASCADE_OUT", pll3, "DEST_CASCADE_IN", false);
        FPP_LINK::create(pin, "DEST_LOOP_OUT", pin, "DEST_LOOP_IN", false);   // never answers itself
    }
};

// Covers the three choices of get_linked_cells: which directions to follow, whether to go beyond
// direct neighbours, and which type to report.
TEST(FppCell, LinkedCellsByDirectionReachAndType)
{
    LINKED g;
    struct CASE {
        const char* what;
        bool fanin;
        bool fanout;
        bool transitive;
        const char* type;
        CELLS expected;
    };
    // A null type stands for any type. With both directions off there is nothing to follow, so
    // even the transitive walk ends up empty.
    const CASE cases[] = {
        {"PLLs the pin feeds", false, true, false, "DEST_IOPLL", {g.pll1, g.pll2}},
        {"everything the pin feeds", false, true, false, nullptr, {g.pll1, g.pll2, g.buf}},
        {"what feeds the pin", true, false, false, nullptr, {g.src}},
        {"both ways, in link order", true, true, false, nullptr, {g.src, g.pll1, g.pll2, g.buf}},
        {"PLLs downstream, transitively", false, true, true, "DEST_IOPLL", {g.pll1, g.pll2, g.pll3}},
        {"nothing of that type", false, true, false, "DEST_NO_SUCH_TYPE", {}},
        {"no direction", false, false, true, nullptr, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // src is put in beforehand: wherever it is not expected, it would reveal an output that
        // was not emptied.
        CELLS result{g.src};
        g.pin->get_linked_cells(result, c.fanin, c.fanout, c.transitive, c.type);
        EXPECT_EQ(result, c.expected);
    }
    CELLS upstream;
    // Going upstream the distance grows from pll1 to pin to src. The link from pin to itself is
    // also a fan-in of pin, and it must neither repeat pin nor keep the walk from ending.
    g.pll3->get_linked_cells(upstream, true, false, true, FPP_SYMBOL());
    EXPECT_EQ(upstream, (CELLS{g.pll1, g.pin, g.src}));
}

// Group numbers are chosen by the caller and may have gaps, -1 means no group, and a cell is in
// one group at a time.
TEST(FppDesign, MergeGroups)
{
    FPP_DESIGN design;
    FPP_CELL* a = design.create_cell("DEST_IOPLL", "a");
    FPP_CELL* b = design.create_cell("DEST_IOPLL", "b");
    FPP_CELL* refclk = design.create_cell("DEST_REFCLK", "refclk");
    EXPECT_EQ(a->merge_group(), -1);
    EXPECT_TRUE(design.merge_groups().empty());

    // b joins before a although a was created first, so the expected {b, a} tells joining order
    // from creation order.
    design.add_cell_to_merge_group(3, b);
    design.add_cell_to_merge_group(3, a);
    design.add_cell_to_merge_group(0, refclk);
    EXPECT_EQ(a->merge_group(), 3);
    EXPECT_EQ(design.merge_group_cells(3), (CELLS{b, a}));   // in the order they joined
    EXPECT_EQ(design.merge_group_cells(0), (CELLS{refclk}));
    // A number nobody has used gives an empty list and not an error.
    EXPECT_TRUE(design.merge_group_cells(1).empty());

    design.add_cell_to_merge_group(3, refclk);   // leaves group 0, which is then gone
    EXPECT_EQ(design.merge_group_cells(3), (CELLS{b, a, refclk}));
    // There were groups 3 and 0. refclk was the only cell of 0, so its move leaves one group and
    // not an empty second one.
    EXPECT_EQ(design.merge_groups().size(), 1u);
    // Joining -1 means leaving: b drops out of {b, a, refclk} and the others keep their order.
    design.add_cell_to_merge_group(-1, b);
    EXPECT_EQ(b->merge_group(), -1);
    EXPECT_EQ(design.merge_group_cells(3), (CELLS{a, refclk}));

    FPP_DESIGN other;
    FPP_CELL* foreign = other.create_cell("DEST_X", "foreign");
    expect_internal_error([&] { design.add_cell_to_merge_group(1, foreign); }, "cell->design() == this", "FPP");
    expect_internal_error([&] { design.add_cell_to_merge_group(1, nullptr); }, "cell != NULL", "FPP");
}

// Lookup takes a symbol and a value, where a default FPP_VAL asks for any value.
TEST(FppCell, RequirementsAreLookedUpBySymbolAndValue)
{
    FPP_DESIGN design;
    FPP_CELL* lane = design.create_cell("DEST_IO_LANE", "lane");
    lane->add_requirement(FPP_REQUIREMENT("DEST_LANE_TYPE", FPP_SYMBOL::use("DEST_ADDR_CMD_LANE"), 1, 0));
    // The trailing 1 and 0 are read back below as count() and flags().
    lane->add_requirement(FPP_REQUIREMENT("DEST_RDATA_EN_SRC_ID", FPP_VAL(5), 1, 0));
    lane->add_requirement(FPP_REQUIREMENT("DEST_USEABLE", FPP_SYMBOL::NULL_VALUE(), 1, 0));
    // Repeats are not merged, so the cell ends with four requirements and not three.
    lane->add_requirement(FPP_REQUIREMENT("DEST_USEABLE", FPP_SYMBOL::NULL_VALUE(), 1, 0));   // kept twice

    struct CASE {
        const char* what;
        const char* symbol;
        FPP_VAL value;
        bool found;
    };
    // The wildcard works in the question only: FPP_VAL() finds the stored lane type, but
    // FPP_VAL(1) does not find DEST_USEABLE, which was stored with the null value.
    const CASE cases[] = {
        {"symbol value", "DEST_LANE_TYPE", FPP_VAL(FPP_SYMBOL::use("DEST_ADDR_CMD_LANE")), true},
        {"another symbol value", "DEST_LANE_TYPE", FPP_VAL(FPP_SYMBOL::use("DEST_DATA_LANE")), false},
        {"any value of it", "DEST_LANE_TYPE", FPP_VAL(), true},
        {"integer value", "DEST_RDATA_EN_SRC_ID", FPP_VAL(5), true},
        {"another integer", "DEST_RDATA_EN_SRC_ID", FPP_VAL(6), false},
        {"null value", "DEST_USEABLE", FPP_VAL(), true},
        {"a value the null requirement lacks", "DEST_USEABLE", FPP_VAL(1), false},
        {"no such requirement", "DEST_NUM_TILES", FPP_VAL(), false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lane->has_requirement(c.symbol, c.value), c.found);
        // Both lookups must agree: a requirement comes back exactly where has_requirement answers
        // true.
        EXPECT_EQ(lane->requirement(c.symbol, c.value) != nullptr, c.found);
    }
    const FPP_REQUIREMENT* src = lane->requirement("DEST_RDATA_EN_SRC_ID", FPP_VAL());
    // Stops the test on null, since the lines below dereference src.
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->values().front().as_int(), 5);
    EXPECT_EQ(src->count(), 1);
    EXPECT_EQ(src->flags(), 0);
    EXPECT_EQ(lane->requirements().size(), 4u);
}

// Restrictions and qualifications are asked for separately, each by port and attribute together.
TEST(FppCell, PortRestrictionsAndQualifications)
{
    FPP_DESIGN design;
    FPP_CELL* pll = design.create_cell("DEST_IOPLL", "pll");
    pll->add_port_restriction("DEST_REFCLK0", "DEST_REFTREE_NOT_BAL", 0);
    pll->add_port_restriction("DEST_REFCLK0", "DEST_REFTREE_BUFFER", 0);
    pll->add_port_restriction("DEST_OUTCLK0", "DEST_SOURCE_ROTATOR", 0);
    pll->add_port_restriction("DEST_OUTCLK0", "DEST_SOURCE_ROTATOR", 1);   // kept twice, as given
    pll->add_port_qualification("DEST_REFCLK1", "DEST_CAN_USE_GLOBAL_NETWORK");

    struct CASE {
        const char* port;
        const char* attribute;
        bool restricted;
    };
    // DEST_REFCLK1 has a qualification but no restriction, so it must answer false here.
    // DEST_REFCLK0 has two restrictions, and each must be found by itself.
    const CASE cases[] = {
        {"DEST_REFCLK0", "DEST_REFTREE_NOT_BAL", true},
        {"DEST_REFCLK0", "DEST_REFTREE_BUFFER", true},
        {"DEST_REFCLK0", "DEST_REFTREE_BAL", false},
        {"DEST_REFCLK1", "DEST_REFTREE_NOT_BAL", false},
        {"DEST_OUTCLK0", "DEST_SOURCE_ROTATOR", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.attribute);
        EXPECT_EQ(pll->has_port_restriction(c.port, c.attribute), c.restricted);
    }
    // Must stop the test on failure, because the next line indexes entry 3. Four entries mean that
    // both DEST_SOURCE_ROTATOR restrictions were kept, one with mode 0 and one with mode 1.
    ASSERT_EQ(pll->port_restrictions().size(), 4u);
    EXPECT_EQ(pll->port_restrictions()[3].mode, 1);
    EXPECT_TRUE(pll->has_port_qualification("DEST_REFCLK1", "DEST_CAN_USE_GLOBAL_NETWORK"));
    // The attribute is known to the cell, but for another port, so it must not match.
    EXPECT_FALSE(pll->has_port_qualification("DEST_REFCLK0", "DEST_CAN_USE_GLOBAL_NETWORK"));
}

// A placement is recorded twice, as the cell's location and in the location's list of cells, and
// set_location must update both.
TEST(FppCell, PlacementKeepsTheLocationsListInStep)
{
    FPP_DEVICE device;
    FPP_LOCATION* site_a = device.create_location("DEST_IOPLL", "a");
    FPP_LOCATION* site_b = device.create_location("DEST_IOPLL", "b");
    FPP_DESIGN design;
    FPP_CELL* pll = design.create_cell("DEST_IOPLL", "pll");
    FPP_CELL* refclk = design.create_cell("DEST_REFCLK", "refclk");
    EXPECT_EQ(pll->location(), nullptr);

    pll->set_location(site_a);
    // A location can hold several cells, and the types of cell and location differ here without an
    // error.
    refclk->set_location(site_a);
    EXPECT_EQ(pll->location(), site_a);
    EXPECT_EQ(site_a->get_cells(), (CELLS{pll, refclk}));
    // There is no separate removal from site_a: the move itself must take pll out of that list and
    // leave refclk there.
    pll->set_location(site_b);
    EXPECT_EQ(site_a->get_cells(), (CELLS{refclk}));
    EXPECT_EQ(site_b->get_cells(), (CELLS{pll}));
    // A null location takes the cell off its site, and the list of site_a must lose it too.
    refclk->set_location(nullptr);
    EXPECT_TRUE(site_a->get_cells().empty());
}

// Cells and locations refer to each other, so the model destroyed first must clear what the other
// one holds; otherwise a dangling pointer would remain.
TEST(FppModels, EitherModelMayBeDestroyedFirst)
{
    {
        // Held by pointer so that reset() can destroy it while design is still alive.
        auto device = std::make_unique<FPP_DEVICE>();
        FPP_LOCATION* site = device->create_location("DEST_IOPLL", "site");
        FPP_DESIGN design;
        FPP_CELL* cell = design.create_cell("DEST_IOPLL", "pll");
        cell->set_location(site);
        device.reset();
        EXPECT_EQ(cell->location(), nullptr);
    }
    {
        FPP_DEVICE device;
        FPP_LOCATION* site = device.create_location("DEST_IOPLL", "site");
        auto design = std::make_unique<FPP_DESIGN>();
        // The cell's pointer is not kept, because after the reset only the location's side can
        // still be asked.
        design->create_cell("DEST_IOPLL", "pll")->set_location(site);
        design.reset();
        EXPECT_TRUE(site->get_cells().empty());
    }
}

// A new cell starts with an empty constraint. One that is set carries a location and a list of
// boxes, and both must be readable from the cell.
TEST(FppCell, RegionConstraint)
{
    FPP_DEVICE device;
    FPP_LOCATION* site = device.create_location("DEST_IO_PAD", "pad");
    FPP_DESIGN design;
    FPP_CELL* pad = design.create_cell("DEST_IO_PAD", "pad");
    EXPECT_TRUE(pad->region_constraint().is_empty());
    FPP_REGION_CONSTRAINT pinned(site);
    // The box is added before the constraint is handed over, so the check does not depend on
    // whether the cell would see later changes to pinned.
    pinned.add_box(FPP_BBOX(0, 0, 4, 8));
    pad->set_region_constraint(pinned);
    EXPECT_EQ(pad->region_constraint().location(), site);
    EXPECT_EQ(pad->region_constraint().boxes(), (std::vector<FPP_BBOX>{FPP_BBOX(0, 0, 4, 8)}));
}

} // namespace
