/*
 * Checks the device side of the FPP model: locations with their types, payloads, resources and
 * coordinates, and routing nodes with their edges. Locations form a directed graph without cycles
 * and not a tree, so one location can have several parents and a search may reach it by several
 * paths, yet must answer it once. Each test creates locations and nodes through its own FPP_DEVICE
 * and compares the pointers that come back, mostly as vectors in which order counts. Resources are
 * created on their own and then added to locations. Refused calls are checked by the text of the
 * violated condition.
 */
#include "fpp_test_support.h"

#include <fpp/fpp_device_sys.h>

#include <memory>

namespace {

using LOCATIONS = std::vector<FPP_LOCATION*>;

// A location may carry several types, but type() is only for one that has exactly one; with none
// or several it raises an internal error.
TEST(FppLocation, TypeAnswersTheOneTypeAndChecksThereIsExactlyOne)
{
    struct CASE {
        const char* what;
        std::vector<const char*> types;
        bool ok;
    };
    // A repeated type is stored once, so giving DEVT_IOPLL twice still leaves a size of 1 and
    // passes, while sizes 0 and 2 both fail.
    const CASE cases[] = {
        {"no type", {}, false},
        {"one type", {"DEVT_IOPLL"}, true},
        {"one type given twice", {"DEVT_IOPLL", "DEVT_IOPLL"}, true},
        {"two types", {"DEVT_IOPLL", "DEVT_IO_CLUSTER"}, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        FPP_DEVICE device;
        // An empty symbol creates a location without a type, so the number of types depends only
        // on the add_type calls below.
        FPP_LOCATION* location = device.create_location(FPP_SYMBOL(), "site");
        for (const char* t : c.types)
            location->add_type(t);
        // front() is reached only where ok is true, so it is not called on the empty list of the
        // first case.
        if (c.ok)
            EXPECT_EQ(location->type(), FPP_SYMBOL::use(c.types.front()));
        else
            expect_internal_error([&] { (void)location->type(); }, "m_types.size() == 1", k_test_tag);
    }
}

// A location can gain a type at any time without losing the ones it has, and the answer by type
// must still follow creation order.
TEST(FppDevice, GetLocationsKeepsCreationOrderEvenForTypesGivenLater)
{
    FPP_DEVICE device;
    FPP_LOCATION* a = device.create_location("DEVT_T", "a");
    FPP_LOCATION* b = device.create_location("DEVT_U", "b");
    FPP_LOCATION* c = device.create_location("DEVT_T", "c");
    // By now c already has DEVT_T. A list extended at each add_type would read {a, c, b}, whereas
    // {a, b, c} is expected.
    b->add_type("DEVT_T");
    EXPECT_EQ(device.get_locations("DEVT_T"), (LOCATIONS{a, b, c}));
    EXPECT_EQ(device.get_locations("DEVT_U"), (LOCATIONS{b}));
    // A type that no location has gives an empty list and not an error.
    EXPECT_TRUE(device.get_locations("DEVT_NO_SUCH_TYPE").empty());
    EXPECT_EQ(device.locations(), (LOCATIONS{a, b, c}));
    // Ids count from 0 in creation order, so c as the third location has 2.
    EXPECT_EQ(a->id(), 0u);
    EXPECT_EQ(c->id(), 2u);
    EXPECT_TRUE(b->has_type("DEVT_U"));
    EXPECT_FALSE(a->has_type("DEVT_U"));
}

// A name is only a label, while a payload identifies one location of the device.
TEST(FppDevice, NamesMayRepeatButPayloadsMayNot)
{
    FPP_DEVICE device;
    FPP_LOCATION* first = device.create_location("DEVT_T", "same", 10);
    FPP_LOCATION* second = device.create_location("DEVT_T", "same", 11);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name(), second->name());
    // The name is new, but payload 10 already belongs to first, and that alone is enough to refuse
    // the call.
    expect_internal_error([&] { device.create_location("DEVT_T", "other", 10); },
                          "get_location_by_payload(payload) == NULL", "FPP");
}

// Locations and routing nodes have separate lookups, and an unknown payload gives null in both.
TEST(FppDevice, PayloadLookupsAnswerNullWhenAbsent)
{
    FPP_DEVICE device;
    FPP_LOCATION* pll = device.create_location("DEVT_T", "pll", 100);
    // Must not be found under FPP_NO_PAYLOAD, although it has no payload.
    device.create_location("DEVT_T", "no payload");
    FPP_RR_NODE* wire = FPP_RR_NODE::create(&device, true);
    wire->set_payload(500);
    FPP_RR_NODE::create(pll, "DEVT_PORT", false, true);   // a port node without a payload

    struct CASE {
        unsigned gid;
        FPP_LOCATION* location;
        FPP_RR_NODE* node;
    };
    // 100 belongs to a location and 500 to a node, so each lookup must ignore the other kind. 0
    // and 101 were given to nothing.
    const CASE cases[] = {
        {100, pll, nullptr},
        {500, nullptr, wire},
        {0, nullptr, nullptr},
        {101, nullptr, nullptr},
        {FPP_NO_PAYLOAD, nullptr, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.gid);
        EXPECT_EQ(device.get_location_by_payload(c.gid), c.location);
        EXPECT_EQ(device.get_rr_node_by_payload(c.gid), c.node);
    }
    EXPECT_EQ(pll->payload(), 100u);
    // Index 1 is the second location created, the one whose pointer was not kept.
    EXPECT_FALSE(device.locations()[1]->has_payload());
}

// The lookup must follow each change: a new payload becomes findable and the old one becomes free
// for another node.
TEST(FppRrNode, ChangingAPayloadFreesTheOldOneAndTwoNodesCannotShareOne)
{
    FPP_DEVICE device;
    FPP_RR_NODE* a = FPP_RR_NODE::create(&device, true);
    FPP_RR_NODE* b = FPP_RR_NODE::create(&device, true);
    a->set_payload(7);
    // Refused only as long as a holds 7; once a has moved to 8, the same call on b succeeds below.
    expect_internal_error([&] { b->set_payload(7); }, "get_rr_node_by_payload(gid) == NULL", "FPP");
    a->set_payload(8);
    EXPECT_EQ(device.get_rr_node_by_payload(7), nullptr);
    EXPECT_EQ(device.get_rr_node_by_payload(8), a);
    b->set_payload(7);
    EXPECT_EQ(device.get_rr_node_by_payload(7), b);
    // FPP_NO_PAYLOAD takes the payload away, after which 8 finds nothing.
    a->set_payload(FPP_NO_PAYLOAD);
    EXPECT_EQ(device.get_rr_node_by_payload(8), nullptr);
}

// A diamond with a tail: bank -> {left, right} -> pad -> pin.
struct DIAMOND {
    // Stands before the locations because members are initialized in declaration order and each
    // location is created through it.
    FPP_DEVICE device;
    FPP_LOCATION* bank = device.create_location("DEVT_BANK", "bank");
    FPP_LOCATION* left = device.create_location("DEVT_CLUSTER", "left");
    FPP_LOCATION* right = device.create_location("DEVT_CLUSTER", "right");
    FPP_LOCATION* pad = device.create_location("DEVT_PAD", "pad");
    FPP_LOCATION* pin = device.create_location("DEVT_PIN", "pin");

    // left is attached before right, which decides their order wherever both are equally far away.
    // pad gets two parents, so bank can be reached from below by two paths.
    DIAMOND()
    {
        bank->add_child(left);
        bank->add_child(right);
        left->add_child(pad);
        right->add_child(pad);
        pad->add_child(pin);
    }
};

// The call exists in two forms, one that fills a vector and one that returns it, and both must
// give the same answer.
TEST(FppLocation, AncestorsAreFoundOverTheDagNearestFirstAndOnce)
{
    DIAMOND d;
    struct CASE {
        const char* what;
        FPP_LOCATION* from;
        const char* type;
        LOCATIONS expected;
    };
    // From pin the search goes level by level: pad at distance 1, left and right at 2, bank at 3.
    // bank is met through both clusters but listed once, and a null type means any type.
    const CASE cases[] = {
        {"clusters above the pin", d.pin, "DEVT_CLUSTER", {d.left, d.right}},
        {"everything above the pin", d.pin, nullptr, {d.pad, d.left, d.right, d.bank}},
        {"the bank, reached twice, is answered once", d.pad, "DEVT_BANK", {d.bank}},
        {"not the location itself", d.pad, "DEVT_PAD", {}},
        {"nothing above the top", d.bank, nullptr, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        LOCATIONS result{d.bank};   // the output is emptied first
        c.from->get_ancestors_with_type(result, c.type);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(c.from->get_ancestors_with_type(c.type), c.expected);
    }
    EXPECT_EQ(d.pad->parents(), (LOCATIONS{d.left, d.right}));
}

// The same search downward, where pad is the location met twice.
TEST(FppLocation, DescendantsAreFoundOverTheDagNearestFirstAndOnce)
{
    DIAMOND d;
    struct CASE {
        const char* what;
        FPP_LOCATION* from;
        const char* type;
        LOCATIONS expected;
    };
    // From bank, left and right come first, then pad once although it hangs below both, then pin.
    const CASE cases[] = {
        {"everything below the bank", d.bank, nullptr, {d.left, d.right, d.pad, d.pin}},
        {"the pad, reached twice, is answered once", d.bank, "DEVT_PAD", {d.pad}},
        {"pins below a cluster", d.right, "DEVT_PIN", {d.pin}},
        {"nothing below the bottom", d.pin, nullptr, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // bank is in none of the expected lists, so an output that was not emptied would show in
        // each case, also in the empty one.
        LOCATIONS result{d.bank};
        c.from->get_descendants(result, c.type);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(c.from->get_descendants(c.type), c.expected);
    }
}

// ancestor() looks at the location itself first, unlike get_ancestors_with_type, which starts one
// level above.
TEST(FppLocation, AncestorOfATypeIsTheLocationItselfOrTheNearestAbove)
{
    DIAMOND d;
    EXPECT_EQ(d.pin->ancestor("DEVT_PIN"), d.pin);
    EXPECT_EQ(d.pin->ancestor("DEVT_PAD"), d.pad);
    // left and right are equally near to pin; the answer is left, which became a parent of pad
    // first.
    EXPECT_EQ(d.pin->ancestor("DEVT_CLUSTER"), d.left);
    EXPECT_EQ(d.pin->ancestor("DEVT_BANK"), d.bank);
    EXPECT_EQ(d.pin->ancestor("DEVT_NOT_ABOVE"), nullptr);
    EXPECT_EQ(d.bank->child("DEVT_CLUSTER"), d.left);
    EXPECT_EQ(d.bank->child("DEVT_PAD"), nullptr);   // a grandchild is no child
    LOCATIONS children;
    d.bank->get_children(children, "DEVT_CLUSTER");
    EXPECT_EQ(children, (LOCATIONS{d.left, d.right}));
    // children still holds both clusters from the call above and must come back empty.
    d.bank->get_children(children, "DEVT_PIN");
    EXPECT_TRUE(children.empty());
}

// add_child has to keep the graph free of cycles and within one device, and adding an existing
// child again must change nothing.
TEST(FppLocation, ChildrenThatWouldCloseACycleAreRefusedAndRepeatsIgnored)
{
    DIAMOND d;
    // bank is above pin through pad and either cluster, so this edge would close a loop. The next
    // call shows that a location counts as its own ancestor for this check.
    expect_internal_error([&] { d.pin->add_child(d.bank); }, "!child->is_ancestor_of(this)", "FPP");
    expect_internal_error([&] { d.pad->add_child(d.pad); }, "!child->is_ancestor_of(this)", "FPP");
    expect_internal_error([&] { d.pad->add_child(nullptr); }, "child != NULL", "FPP");
    FPP_DEVICE other;
    // An edge between locations of two devices is refused, whatever their types.
    FPP_LOCATION* foreign = other.create_location("DEVT_PIN", "foreign");
    expect_internal_error([&] { d.pad->add_child(foreign); }, "child->device() == device()", "FPP");
    // The repeat must be ignored on both sides: neither bank's children nor left's parents may
    // grow.
    d.bank->add_child(d.left);
    EXPECT_EQ(d.bank->children(), (LOCATIONS{d.left, d.right}));
    EXPECT_EQ(d.left->parents(), (LOCATIONS{d.bank}));
}

// Works like the searches by type, but a location qualifies through a resource it holds.
TEST(FppLocation, AncestorsAndDescendantsByResource)
{
    DIAMOND d;
    // Two locations hold the resource with different values: right with the null value and bank
    // with 2. left has none and must not appear.
    d.right->add_resource(FPP_RESOURCE::create_simple("DEVT_DQ_X18", FPP_VAL(), 1, 1), true);
    d.bank->add_resource(FPP_RESOURCE::create_simple("DEVT_DQ_X18", FPP_VAL(2), 1, 1), true);
    LOCATIONS result;
    // A null value asks for any, so both match, nearest first. With 2 only bank is left, because a
    // resource holding the null value does not offer 2.
    d.pin->get_ancestors_with_resource(result, "DEVT_DQ_X18", FPP_VAL());
    EXPECT_EQ(result, (LOCATIONS{d.right, d.bank}));
    d.pin->get_ancestors_with_resource(result, "DEVT_DQ_X18", FPP_VAL(2));
    EXPECT_EQ(result, (LOCATIONS{d.bank}));
    // Without a value any will do, so right is found. bank holds the resource too, but it is the
    // start of the search and is left out.
    d.bank->get_descendants_with_resource(result, "DEVT_DQ_X18");
    EXPECT_EQ(result, (LOCATIONS{d.right}));
    d.pin->get_ancestors_with_resource(result, "DEVT_NO_RESOURCE");
    EXPECT_TRUE(result.empty());
}

// The second argument of add_resource says whether the location owns the resource; a lookup must
// work the same for owners and others.
TEST(FppLocation, ASharedResourceIsOneObjectOnEveryLocation)
{
    FPP_DEVICE device;
    FPP_LOCATION* pll = device.create_location("DEVT_T", "pll");
    FPP_LOCATION* refclk = device.create_location("DEVT_T", "refclk");
    FPP_LOCATION* cluster = device.create_location("DEVT_T", "cluster");
    // The range runs from 0 to the largest 32-bit signed integer, so the 12 asked for below lies
    // inside it.
    FPP_RESOURCE* lock = FPP_RESOURCE::create_range("DEVT_LOCK", 0, 0x7FFFFFFF, 1);
    pll->add_resource(lock, true);
    refclk->add_resource(lock, false);
    cluster->add_resource(lock, true);   // a second owner: still freed once, by the device
    pll->add_resource(lock, true);       // already there: nothing changes
    for (FPP_LOCATION* l : {pll, refclk, cluster}) {
        SCOPED_TRACE(l->name());
        EXPECT_EQ(l->resource("DEVT_LOCK"), lock);
        EXPECT_EQ(l->resource("DEVT_LOCK", FPP_VAL(12)), lock);
        // For pll this also covers the repeated add: still one entry and not two.
        EXPECT_EQ(l->resources().size(), 1u);
    }
    // Ownership belongs to the pair of location and resource: the same object is owned by pll and
    // cluster but not by refclk.
    EXPECT_TRUE(pll->owns_resource(lock));
    EXPECT_FALSE(refclk->owns_resource(lock));
    EXPECT_TRUE(cluster->owns_resource(lock));
    expect_internal_error([&] { pll->add_resource(nullptr, true); }, "resource != NULL", "FPP");
}

// offers() depends on the kind: a simple resource has one value, a range has all integers between
// its ends, and an option has each value in its list.
TEST(FppResource, WhatEachKindOffers)
{
    const FPP_SYMBOL a = "DEVT_A", b = "DEVT_B", c = "DEVT_C";
    // These resources are not added to any location, so the test must free them itself and holds
    // them in unique_ptr.
    const std::unique_ptr<FPP_RESOURCE> simple(FPP_RESOURCE::create_simple("DEVT_R", FPP_VAL(a), 1, 1));
    const std::unique_ptr<FPP_RESOURCE> constant(FPP_RESOURCE::create_constant("DEVT_R", FPP_VAL(), 10));
    const std::unique_ptr<FPP_RESOURCE> range(FPP_RESOURCE::create_range("DEVT_R", 0, 7, 1));
    const std::unique_ptr<FPP_RESOURCE> option(FPP_RESOURCE::create_option("DEVT_R", {a, b}, 1));
    struct CASE {
        const char* what;
        const FPP_RESOURCE* resource;
        FPP_VAL value;
        bool offered;
    };
    // The range includes both ends: 0 and 7 are offered, -1 and 8 are not. The null value as a
    // question is accepted by the simple resource and the range, but the constant that stores it
    // does not offer symbol a: a stored null is no wildcard.
    const CASE cases[] = {
        {"simple: its value", simple.get(), FPP_VAL(a), true},
        {"simple: another symbol", simple.get(), FPP_VAL(b), false},
        {"simple: an integer", simple.get(), FPP_VAL(1), false},
        {"simple: any value", simple.get(), FPP_VAL(), true},
        {"constant of the null value: the null value", constant.get(), FPP_VAL(), true},
        {"constant of the null value: a symbol", constant.get(), FPP_VAL(a), false},
        {"range: low end", range.get(), FPP_VAL(0), true},
        {"range: high end", range.get(), FPP_VAL(7), true},
        {"range: above", range.get(), FPP_VAL(8), false},
        {"range: below", range.get(), FPP_VAL(-1), false},
        {"range: a symbol", range.get(), FPP_VAL(a), false},
        {"range: any value", range.get(), FPP_VAL(), true},
        {"option: first", option.get(), FPP_VAL(a), true},
        {"option: second", option.get(), FPP_VAL(b), true},
        {"option: not an option", option.get(), FPP_VAL(c), false},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.resource->offers(k.value), k.offered);
    }
    // The 10 given to create_constant is its capacity and not a value it offers.
    EXPECT_EQ(constant->capacity(), 10);
    EXPECT_EQ(range->low(), 0);
    EXPECT_EQ(range->high(), 7);
    EXPECT_EQ(option->options(), (std::vector<FPP_VAL>{FPP_VAL(a), FPP_VAL(b)}));
    EXPECT_EQ(simple->kind(), FPP_RESOURCE::SIMPLE);
    EXPECT_EQ(option->kind(), FPP_RESOURCE::OPTION);
}

// One location may hold several resources of the same name that differ in value, so the value
// decides which one is meant.
TEST(FppLocation, ResourceLookupPicksTheOneThatOffersTheValue)
{
    FPP_DEVICE device;
    FPP_LOCATION* group = device.create_location("DEVT_T", "group");
    FPP_RESOURCE* one = FPP_RESOURCE::create_simple("DEVT_NUM_TILES", FPP_VAL(1), 1, 1);
    FPP_RESOURCE* two = FPP_RESOURCE::create_simple("DEVT_NUM_TILES", FPP_VAL(2), 1, 1);
    group->add_resource(one, true);
    group->add_resource(two, true);
    // Without a value both resources match, and the one added first is answered.
    EXPECT_EQ(group->resource("DEVT_NUM_TILES"), one);
    EXPECT_EQ(group->resource("DEVT_NUM_TILES", FPP_VAL(2)), two);
    // The name exists here, but only with 1 and 2; the lookup must not fall back on the name
    // alone.
    EXPECT_EQ(group->resource("DEVT_NUM_TILES", FPP_VAL(3)), nullptr);
    EXPECT_TRUE(group->has_resource("DEVT_NUM_TILES"));
    EXPECT_FALSE(group->has_resource("DEVT_NUM_TILES", FPP_VAL(3)));
    EXPECT_FALSE(group->has_resource("DEVT_OTHER"));
}

// A node made from a location and a port can be found there by that port, while one made from the
// device alone has neither location nor port.
TEST(FppRrNode, PortNodesWireNodesAndEdges)
{
    FPP_DEVICE device;
    FPP_LOCATION* cluster = device.create_location("DEVT_CLUSTER", "cluster");
    FPP_LOCATION* pll = device.create_location("DEVT_IOPLL", "pll");
    FPP_RR_NODE* out = FPP_RR_NODE::create(cluster, "DEVT_OPORT_BUFFEROUT", false, true);
    FPP_RR_NODE* in = FPP_RR_NODE::create(pll, "DEVT_REFCLK0", false, true);
    // The first true marks the node as internal: it is listed in pll's rr_nodes(), but rr_node()
    // does not find it by its port.
    FPP_RR_NODE* inner = FPP_RR_NODE::create(pll, "DEVT_INNER", true, true);
    FPP_RR_NODE* wire = FPP_RR_NODE::create(&device, true);

    EXPECT_EQ(cluster->rr_node("DEVT_OPORT_BUFFEROUT"), out);
    EXPECT_EQ(cluster->rr_node("DEVT_REFCLK0"), nullptr);
    EXPECT_EQ(pll->rr_node("DEVT_INNER"), nullptr);   // an internal node is no port
    EXPECT_EQ(pll->rr_nodes(), (std::vector<FPP_RR_NODE*>{in, inner}));
    EXPECT_EQ(in->location(), pll);
    EXPECT_EQ(in->port(), FPP_SYMBOL::use("DEVT_REFCLK0"));
    EXPECT_EQ(wire->location(), nullptr);
    EXPECT_TRUE(wire->port().is_null());
    // The casts say which overload is meant. A null owner gives a null node and not an error.
    EXPECT_EQ(FPP_RR_NODE::create(static_cast<FPP_LOCATION*>(nullptr), "DEVT_X", false, true), nullptr);
    EXPECT_EQ(FPP_RR_NODE::create(static_cast<FPP_DEVICE*>(nullptr), true), nullptr);

    // An edge is added from its source only, and the same call must also enter it in the fan-ins
    // of the destination.
    out->add_fanout(wire);
    wire->add_fanout(in);
    out->add_fanout(in);
    out->add_fanout(in);   // an edge once
    EXPECT_EQ(out->fanouts(), (std::vector<FPP_RR_NODE*>{wire, in}));
    // Fan-ins follow the order in which the edges were added: wire comes before out although out
    // was created first.
    EXPECT_EQ(in->fanins(), (std::vector<FPP_RR_NODE*>{wire, out}));
    EXPECT_EQ(wire->fanins(), (std::vector<FPP_RR_NODE*>{out}));
    EXPECT_TRUE(in->fanouts().empty());
    // The device lists port, internal and wire nodes together in creation order.
    EXPECT_EQ(device.rr_nodes(), (std::vector<FPP_RR_NODE*>{out, in, inner, wire}));

    FPP_DEVICE other;
    FPP_RR_NODE* foreign = FPP_RR_NODE::create(&other, true);
    // An edge cannot leave the device, so a node of another one is refused.
    expect_internal_error([&] { out->add_fanout(foreign); }, "node->device() == device()", "FPP");
    expect_internal_error([&] { out->add_fanout(nullptr); }, "node != NULL", "FPP");
}

// A node starts with an empty name. Its attributes behave like a set that remembers the order in
// which each was first added.
TEST(FppRrNode, NamesAndAttributes)
{
    FPP_DEVICE device;
    FPP_RR_NODE* central = FPP_RR_NODE::create(&device, true);
    EXPECT_EQ(central->name(), "");
    central->set_name("CENTRAL_NODE");
    EXPECT_EQ(central->name(), "CENTRAL_NODE");
    central->add_attribute("DEVT_REFTREE_BAL");
    central->add_attribute("DEVT_ALL_EXTCLK");
    central->add_attribute("DEVT_REFTREE_BAL");   // once
    EXPECT_EQ(central->attributes(),
              (std::vector<FPP_SYMBOL>{FPP_SYMBOL::use("DEVT_REFTREE_BAL"), FPP_SYMBOL::use("DEVT_ALL_EXTCLK")}));
    EXPECT_TRUE(central->has_attribute("DEVT_ALL_EXTCLK"));
    // Shares its beginning with an attribute that was added, but only the whole symbol counts.
    EXPECT_FALSE(central->has_attribute("DEVT_REFTREE_NOT_BAL"));
}

// A location is a single point, so its box has equal ends: x -1 and y 12 give (-1, 12, -1, 12). z
// does not enter the box.
TEST(FppLocation, CoordinatesAndBox)
{
    FPP_DEVICE device;
    FPP_LOCATION* tree = device.create_location("DEVT_T", "tree");
    tree->set_coordinates(-1, 12, 2);
    EXPECT_EQ(tree->x(), -1);
    EXPECT_EQ(tree->y(), 12);
    EXPECT_EQ(tree->z(), 2);
    EXPECT_EQ(tree->bbox(), FPP_BBOX(-1, 12, -1, 12));
    // The corners are given as low x, low y, high x, high y. The point (-1, 12) is outside the
    // first box, since -1 is below 0, but inside the second, where x runs from -2 to 0 and y from
    // 10 to 20.
    const std::vector<FPP_BBOX> boxes{FPP_BBOX(0, 0, 3, 3), FPP_BBOX(-2, 10, 0, 20)};
    EXPECT_TRUE(FPP_BBOX::contains(boxes, tree->bbox()));
    // One box must hold the whole area. The first fails because x begins at -1, below 0, and the
    // second because y begins at 2, below 10.
    EXPECT_FALSE(FPP_BBOX::contains(boxes, FPP_BBOX(-1, 2, 1, 12)));   // straddles both boxes
    // With no boxes there is nothing that could contain the point, so an empty list means no and
    // not unrestricted.
    EXPECT_FALSE(FPP_BBOX::contains({}, tree->bbox()));
}

} // namespace
