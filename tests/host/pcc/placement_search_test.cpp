// The placement run with the placer's search: a placed design goes on to the post-placement
// stages; a failed one calls user_error on every module and posts the override or the placer's
// own message.
#include "pcc_test_support.h"

#include "sim/journal.h"
#include "sim/netlist_builder.h"
#include "sim/placement_run.h"

#include <fpp/fpp_route.h>

#include <optional>

namespace {

// What the tiny module saw of the failure, kept past its deletion.
struct failure_seen {
    // Counts the calls of all modules that share this struct, not those of one module.
    int calls = 0;
    // Starts at -1 because 0 is a kind the failure test expects, so an untouched field can be told
    // from a reported one.
    int kind = -1;
    std::string symbol;
    std::string cell;
    int mark = 0;
    // Overwritten by every call, so after a run it tells what the last module asked had found.
    bool override_had_message = false;
    // One list for all modules, each entry led by the module's name, which makes the order between
    // modules visible.
    std::vector<std::string> stages;
};

// Makes `sites` sites with a port node each and one cell per entry of `cells`, each requiring
// "NEED"; every site offers "NEED" once. Optionally gives an override in user_error.
class tiny_module : public PCC_MODULE {
public:
    tiny_module(std::string name, failure_seen& seen) : m_name(std::move(name)), m_seen(&seen) {}
    const std::string& name() const override { return m_name; }

    // A module that should add no site has to set this to 0, because the default already gives
    // one.
    int sites = 1;
    std::vector<std::string> cells;
    // Without a value, user_error leaves the override as it received it.
    std::optional<unsigned> override_id;
    // Links each named cell's OUT to the next one's IN, so three cells give two links.
    bool link_cells = false;
    // A cell for this atom, pinned through the module's location-constraint store to this site.
    CDB_ATOM_NODE* pinned_atom = nullptr;
    std::string pinned_site;

    // Joins the sites into a one-way chain: site0.OUT drives site1.IN, site1.OUT drives site2.IN,
    // and so on. A link can therefore be routed only from a site to the one right after it.
    bool create_device() override
    {
        for (int i = 0; i < sites; ++i) {
            FPP_LOCATION* l = create_location(FPP_SYMBOL("TINY"), "site" + std::to_string(i));
            l->add_resource(FPP_RESOURCE::create_constant("NEED", FPP_VAL(), 1), true);
            FPP_RR_NODE* in = FPP_RR_NODE::create(l, "IN", false, true);
            FPP_RR_NODE* out = FPP_RR_NODE::create(l, "OUT", false, true);
            // Finds the previous site by its place among all "TINY" locations. That holds only
            // while a single module makes them, so a second module in the same run must have no
            // sites.
            if (i > 0)
                m_device->get_locations(FPP_SYMBOL("TINY"))[size_t(i) - 1]->rr_node("OUT")->add_fanout(in);
            (void)out;
        }
        return log("create_device");
    }
    // Needs the sites to exist already when an atom is pinned. The run guarantees this by
    // finishing create_device for all modules first.
    bool create_design() override
    {
        FPP_CELL* previous = nullptr;
        for (const std::string& c : cells) {
            FPP_CELL* cell = create_cell(FPP_SYMBOL("TINY"), c);
            cell->add_requirement(FPP_REQUIREMENT("NEED", FPP_VAL(), 1, 0));
            if (link_cells && previous != nullptr)
                FPP_LINK::create(previous, "OUT", cell, "IN", false);
            previous = cell;
        }
        // Made after the named cells, so those keep the first places in the design's cell list.
        if (pinned_atom != nullptr) {
            create_cell(FPP_SYMBOL("TINY"), pinned_atom);
            for (FPP_LOCATION* l : m_device->locations())
                if (l->name() == pinned_site)
                    get_location_constraints()->add(pinned_atom, l);
        }
        return log("create_design");
    }
    bool modify_placement() override { return log("modify_placement"); }
    bool post_process_legal_placement() override { return log("post_process_legal_placement"); }
    void user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message) override
    {
        ++m_seen->calls;
        m_seen->kind = constraint.kind;
        m_seen->symbol = constraint.symbol.text();
        // A constraint may come without a cell, which is recorded as an empty name.
        m_seen->cell = constraint.cell ? constraint.cell->name() : "";
        m_seen->mark = constraint.mark;
        // Has to be read before this module puts its own message in, or it would always see its
        // own.
        m_seen->override_had_message = override_message.has_message();
        log("user_error");
        if (override_id) {
            auto* message = new MSG_E();
            message->set_id(*override_id);
            // "%1!s!" takes the first argument as a string, so module B's text becomes "B failed
            // to place".
            message->fill_args("%1!s! failed to place", m_name.c_str());
            override_message = message;
        }
    }

private:
    // Returns true so that a stage can record itself and succeed in one statement.
    bool log(const std::string& stage)
    {
        m_seen->stages.push_back(m_name + " " + stage);
        return true;
    }

    std::string m_name;
    failure_seen* m_seen;
};

// All modules of a test write to the one m_seen, and each test starts with a fresh one.
class PlacementSearch : public ::testing::Test {
protected:
    PlacementSearch() { sim::journal().reset(); }
    ~PlacementSearch() override { PCC_ENV::get()->clear(); }

    tiny_module* add(const std::string& name)
    {
        auto* module = new tiny_module(name, m_seen);
        PCC_ENV::get()->register_module(module);
        return module;
    }

    failure_seen m_seen;
    CDB_ATOM_NETLIST m_netlist;
};

TEST_F(PlacementSearch, APlacedDesignGoesOnToThePostPlacementStages)
{
    tiny_module* a = add("A");
    a->sites = 3;
    a->cells = {"c0", "c1", "c2"};
    // The chain of sites then leaves one solution: c0, c1 and c2 on site0, site1 and site2, in
    // that order.
    a->link_cells = true;
    const sim::placement_result result = sim::placement_run(m_netlist);
    ASSERT_TRUE(result.ok) << result.failed_stage << ": " << result.error;
    EXPECT_TRUE(result.placed);
    EXPECT_FALSE(result.failed_constraint.has_value());
    EXPECT_EQ(m_seen.stages, (std::vector<std::string>{"A create_device", "A create_design", "A modify_placement",
                                                       "A post_process_legal_placement"}));
    ASSERT_EQ(result.design->cells().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(result.design->cells()[i]->location()->name(), "site" + std::to_string(i));
    EXPECT_EQ(sim::journal().events_of("placement"),
              (std::vector<std::string>{"\"c0\" -> \"site0\"", "\"c1\" -> \"site1\"", "\"c2\" -> \"site2\"",
                                        "placed in 5 tries"}));
    // A successful search must neither ask for an explanation nor post a message.
    EXPECT_EQ(m_seen.calls, 0);
    EXPECT_TRUE(sim::journal().messages.empty());
}

// One site for two cells: c0 takes it and c1 is left without a place, so c1 is the cell reported.
// B is there to show that modules with no part in the failure are asked too.
TEST_F(PlacementSearch, AFailureCallsUserErrorOnEveryModuleAndPostsThePlacersOwnMessage)
{
    tiny_module* a = add("A");
    a->sites = 1;
    a->cells = {"c0", "c1"};
    // With its default of one site, B would offer c1 a place and the search would not fail.
    add("B")->sites = 0;
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.placed);
    EXPECT_EQ(result.failed_stage, "placement");
    EXPECT_EQ(result.failed_module, "");
    // Both modules were asked, in registration order; no post-placement stage ran.
    EXPECT_EQ(m_seen.calls, 2);
    EXPECT_EQ(m_seen.stages, (std::vector<std::string>{"A create_device", "B create_device", "A create_design",
                                                       "B create_design", "A user_error", "B user_error"}));
    ASSERT_TRUE(result.failed_constraint.has_value());
    EXPECT_EQ(m_seen.kind, 0);
    EXPECT_EQ(m_seen.cell, "c1");
    EXPECT_EQ(m_seen.mark, 8);   // the one site holds c0
    // One message for the failure, however many modules were asked about it.
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    const sim::posted_message& posted = sim::journal().messages[0];
    EXPECT_EQ(posted.id, sim::k_placer_failure_message_id);
    EXPECT_EQ(posted.kind, MSG_POST_TYPE_ERROR);
    EXPECT_EQ(posted.text, result.error);
    // rfind with position 0 finds the text only at the very start, so this is a prefix check. The
    // placer's explanation after the colon is left open.
    EXPECT_EQ(posted.text.rfind("Cannot place cell \"c1\": ", 0), 0u) << posted.text;
    // The cells stay unplaced.
    for (const FPP_CELL* cell : result.design->cells())
        EXPECT_EQ(cell->location(), nullptr);
}

// The same override object passes from module to module in registration order. A fills it with
// 18218, B then replaces that with 19451, and only what is left at the end is posted.
TEST_F(PlacementSearch, TheOverrideOfTheLastModuleThatGaveOneIsPosted)
{
    tiny_module* a = add("A");
    a->sites = 1;
    a->cells = {"c0", "c1"};
    a->override_id = 18218;
    tiny_module* b = add("B");
    b->sites = 0;
    b->override_id = 19451;
    const sim::placement_result result = sim::placement_run(m_netlist);
    EXPECT_FALSE(result.ok);
    // B saw the override A had given, and replaced it.
    EXPECT_TRUE(m_seen.override_had_message);
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    EXPECT_EQ(sim::journal().messages[0].id, 19451u);
    EXPECT_EQ(sim::journal().messages[0].text, "B failed to place");
}

// The script settles only where the cells go; the link between them still has to be routed for the
// run to succeed.
TEST_F(PlacementSearch, AScriptReplacesTheSearchAndItsLinksAreRouted)
{
    tiny_module* a = add("A");
    a->sites = 2;
    a->cells = {"c0", "c1"};
    a->link_cells = true;
    sim::placement_options options;
    options.scripted_placement = std::vector<std::pair<std::string, std::string>>{{"c0", "site0"}, {"c1", "site1"}};
    const sim::placement_result result = sim::placement_run(m_netlist, options);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.design->links().size(), 1u);
    const auto routes = fpp_get_routes(*result.design->links()[0]);
    ASSERT_EQ(routes.size(), 1u);
    // site0.OUT drives site1.IN directly, so the route has just these two nodes.
    EXPECT_EQ(routes[0].size(), 2u);
    EXPECT_EQ(sim::journal().events_of("placement"),
              (std::vector<std::string>{"\"c0\" -> \"site0\"", "\"c1\" -> \"site1\""}));
}

// Two cells compete for three sites. The constraint puts the atom's cell on site1, while the
// unconstrained c0 takes site0.
TEST_F(PlacementSearch, TheSearchHonoursTheModulesLocationConstraints)
{
    sim::netlist_builder netlist;
    CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_LCELL_COMB_ENUM, "lut");
    tiny_module* a = add("A");
    a->sites = 3;
    a->cells = {"c0"};
    a->pinned_atom = atom;
    a->pinned_site = "site1";
    const sim::placement_result result = sim::placement_run(*netlist.top(), {});
    ASSERT_TRUE(result.ok) << result.error;
    // The atom's cell was created from the atom, not from a name, so it is looked up by the atom's
    // id.
    const FPP_CELL* pinned = result.design->cell_with_payload(atom->get_id());
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->location()->name(), "site1");
    EXPECT_EQ(result.design->cells()[0]->location()->name(), "site0");
}

} // namespace
