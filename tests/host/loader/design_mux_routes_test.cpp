// The design file's multiplexer routes.
#include <sim/design_file.h>

#include <gtest/gtest.h>

namespace {

TEST(DesignMuxRoutes, RoutesAreKeptInFileOrderAndRefusedWhenIncomplete)
{
    {
        sim::loaded_design d;
        std::string error;
        ASSERT_TRUE(sim::load_design_text(
                        R"({"mux_routes": [{"block": "io96_0/x0/xiofbradapt/xssm/xwrap", "output": "o_dout",
                                            "input": "i_muxin"},
                                           {"block": "io96_0/x0/xphyadapt_0/xphy_clk_mux", "output": "o_phy_clk_fr",
                                            "input": "phy_clka"}]})",
                        &d, &error))
            << error;
        // Stops the test on a wrong count, because the indexing below would otherwise read past
        // the end of the vector.
        ASSERT_EQ(d.mux_routes.size(), 2u);
        EXPECT_EQ(d.mux_routes[0].block, "io96_0/x0/xiofbradapt/xssm/xwrap");
        EXPECT_EQ(d.mux_routes[0].output, "o_dout");
        EXPECT_EQ(d.mux_routes[0].input, "i_muxin");
        EXPECT_EQ(d.mux_routes[1].input, "phy_clka");
    }
    struct CASE {
        const char* file;
        // A piece that the message must contain, not the whole message.
        const char* error;
    };
    // The rows work inwards: the list's type, a missing key, an empty name, an extra key. The last
    // row has the three needed keys, so only "via" can cause its refusal, and it pins just the
    // route's place, not the wording.
    const CASE cases[] = {
        {R"({"mux_routes": {"block": "b"}})", "/mux_routes: expected an array"},
        {R"({"mux_routes": [{"block": "b", "output": "o"}]})", "/mux_routes/0: a multiplexer route needs \"input\""},
        {R"({"mux_routes": [{"block": "b", "output": "", "input": "i"}]})", "/mux_routes/0/output: expected a name"},
        {R"({"mux_routes": [{"block": "b", "output": "o", "input": "i", "via": "x"}]})", "/mux_routes/0"},
    };
    for (const CASE& c : cases) {
        sim::loaded_design d;
        std::string error;
        EXPECT_FALSE(sim::load_design_text(c.file, &d, &error)) << c.file;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The design is new for each row, so this shows that a refused load leaves no route
        // behind.
        EXPECT_TRUE(d.mux_routes.empty());
    }
}

} // namespace
