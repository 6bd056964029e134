/*
 * Exercises instance names, the assignments looked up by them, and the design root. Names are
 * interned, one HDB_INSTANCE_NAME for each path, so the tests compare pointers: use and from_path
 * return the name of a path, while find answers null for one that was not made. An assignment
 * belongs to a name, and a lookup may climb to the levels above it. The name tests work under
 * different top levels so as not to meet in the shared tree; assignments are cleared instead.
 */
#include <hdb/hdb_derived_option.h>
#include <hdb/hdb_instance_name.h>
#include <sim/assignments.h>
#include <zhd/zhd.h>

#include <gtest/gtest.h>

namespace {

TEST(InstanceName, PathsAreInternedAndRoundTrip)
{
    HDB_INSTANCE_NAME* top = HDB_INSTANCE_NAME::use(nullptr, "top_u");
    HDB_INSTANCE_NAME* pll = HDB_INSTANCE_NAME::use(top, "pll_i");
    EXPECT_EQ(pll->get_hierarchy_path(), "top_u|pll_i");
    EXPECT_EQ(HDB_INSTANCE_NAME::from_path("top_u|pll_i"), pll);
    EXPECT_EQ(HDB_INSTANCE_NAME::find("top_u|pll_i"), pll);
    EXPECT_EQ(HDB_INSTANCE_NAME::find("top_u|nothing_here"), nullptr);
    EXPECT_EQ(pll->get_parent(), top);
    EXPECT_TRUE(HDB_INSTANCE_NAME::from_path("")->is_root());
    std::string s;
    pll->get_short_hpath(&s, 1);
    EXPECT_EQ(s, "top_u|pll_i");
}

// A name is its leaf under its parent: a hierarchy of any depth is named, found and spelt out
// without recursion (100,000 levels would overflow a recursive walk under the sanitizers).
TEST(InstanceName, NamesOfAnyDepth)
{
    HDB_INSTANCE_NAME* name = HDB_INSTANCE_NAME::use(nullptr, "deep_top");
    std::string path = "deep_top";
    for (int i = 0; i < 100000; ++i) {
        name = HDB_INSTANCE_NAME::use(name, "l");
        path += "|l";
    }
    EXPECT_EQ(name->get_hierarchy_path(), path);
    EXPECT_EQ(HDB_INSTANCE_NAME::find(path), name);
    EXPECT_EQ(HDB_INSTANCE_NAME::from_path(path), name);
    EXPECT_EQ(HDB_INSTANCE_NAME::find(path + "|nothing"), nullptr);
    // A find with a parent starts below it: deep_top|l followed by l|l is the same name as the
    // full path deep_top|l|l|l.
    EXPECT_EQ(HDB_INSTANCE_NAME::find(HDB_INSTANCE_NAME::find("deep_top|l"), "l|l"),
              HDB_INSTANCE_NAME::find("deep_top|l|l|l"));
}

// One path is one name: a leaf given with "|" stands for the levels it joins.
TEST(InstanceName, ALeafWithBarsIsItsLevels)
{
    HDB_INSTANCE_NAME* top = HDB_INSTANCE_NAME::use(nullptr, "bars_top");
    HDB_INSTANCE_NAME* joined = HDB_INSTANCE_NAME::use(top, "a|b");
    EXPECT_EQ(joined, HDB_INSTANCE_NAME::use(HDB_INSTANCE_NAME::use(top, "a"), "b"));
    EXPECT_EQ(joined->get_leaf(), "b");
    EXPECT_EQ(HDB_INSTANCE_NAME::find("bars_top|a|b"), joined);
}

TEST(InstanceName, SynthesizedNamesAreNewEveryTime)
{
    HDB_INSTANCE_NAME* base = HDB_INSTANCE_NAME::from_path("syn|pll|outclk0");
    HDB_INSTANCE_NAME* a = HDB_INSTANCE_NAME::create_synthesized_name(base, "lcell_0", false, true, false);
    HDB_INSTANCE_NAME* b = HDB_INSTANCE_NAME::create_synthesized_name(base, "lcell_0", false, true, nullptr);
    EXPECT_EQ(a->get_hierarchy_path(), "syn|pll|outclk0~lcell_0");
    // The base and suffix are taken already, so a counter is appended: the first name ends in
    // ~lcell_0, the second in ~lcell_0~1.
    EXPECT_EQ(b->get_hierarchy_path(), "syn|pll|outclk0~lcell_0~1");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->is_synthesized());
    // Without a base there is no path to extend, and the suffix alone becomes the name, with no
    // leading "~".
    EXPECT_EQ(HDB_INSTANCE_NAME::create_synthesized_name(nullptr, "tie", false, true)->get_hierarchy_path(), "tie");
}

TEST(Assignments, SingleOptionWithAndWithoutInheritance)
{
    sim::assignments_clear();
    HDB_INSTANCE_NAME* outer = HDB_INSTANCE_NAME::from_path("asg|ip");
    HDB_INSTANCE_NAME* inner = HDB_INSTANCE_NAME::from_path("asg|ip|outclk3");
    using INT_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_INT, ACF_VALUE_TYPE_BOOL>;
    EXPECT_EQ(INT_OPTION::get_single_option(inner, 1192, true), nullptr);
    sim::assignment_set(outer, 1192, 5);
    ASSERT_NE(INT_OPTION::get_single_option(inner, 1192, true), nullptr);
    EXPECT_EQ(INT_OPTION::get_single_option(inner, 1192, true)->get_value(), 5);
    // The 5 sits on asg|ip, one level above inner. With inheritance the lookup climbs to it;
    // without, inner itself has nothing and the answer is null.
    EXPECT_EQ(INT_OPTION::get_single_option(inner, 1192, false), nullptr);
    sim::assignment_set(inner, 1192, 2);
    // The nearest assignment wins: inner's own 2 hides the 5 of its parent.
    EXPECT_EQ(INT_OPTION::get_single_option(inner, 1192, true)->get_value(), 2);
    EXPECT_EQ(INT_OPTION::get_single_option(inner, 1277, true), nullptr);

    EXPECT_TRUE(acf_variable_includes_family(1192, DEV_FAMILY_ENUM(29)));
    // A variable includes each family until it is excluded, and excluding 29 leaves 15 included.
    sim::assignment_exclude_family(1192, 29);
    EXPECT_FALSE(acf_variable_includes_family(1192, DEV_FAMILY_ENUM(29)));
    EXPECT_TRUE(acf_variable_includes_family(1192, DEV_FAMILY_ENUM(15)));
    sim::assignments_clear();
}

TEST(HierarchicalDesign, CurrentDesignAndPartitions)
{
    ZHD_DESIGN* design = ZHD_ROOT::get()->get_design("");
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(ZHD_ROOT::get()->get_design("no_such_design"), nullptr);
    EXPECT_FALSE(ZHD_DESIGN_UTILS::has_pr_partition(design));
    design->set_pr_partition(true);
    EXPECT_TRUE(ZHD_DESIGN_UTILS::has_pr_partition(design));
    // Put back by hand, since the design belongs to ZHD_ROOT and outlives this test.
    design->set_pr_partition(false);
    EXPECT_FALSE(ZHD_DESIGN_UTILS::has_pr_partition(nullptr));
}

} // namespace
