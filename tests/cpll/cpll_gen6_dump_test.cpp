// The placement debug dumps. Their counters live for the life of the library, so the whole story
// is one case in a program of its own: with the key off nothing is written, with it on the device
// and design dumps count separately from 0, and a later module goes on counting.
#include "gen6_test_support.h"

#include "cpll_debug_output.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh current directory for the case, put back (and removed) at the end.
class temp_cwd {
public:
    temp_cwd()
    {
        m_previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "cpll_dump_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp");
        m_dir = pattern;
        fs::create_directory(m_dir / "inner");
        fs::current_path(m_dir / "inner");
    }
    ~temp_cwd()
    {
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }
    const fs::path& dir() const { return m_dir; }

private:
    fs::path m_previous;
    fs::path m_dir;
};

std::set<std::string> l_files(const fs::path& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::string l_read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> l_dump_lines()
{
    std::vector<std::string> lines;
    for (const sim::debug_line& d : sim::journal().debug)
        if (d.text.starts_with("CPLL_GEN6: Dumping")) {
            EXPECT_EQ(d.tag, "CPLL");
            EXPECT_EQ(d.level, 2);
            lines.push_back(d.text);
        }
    return lines;
}

// The device stages and the design stage of one module.
void l_run(gen6_bench& bench)
{
    bench.device_stages();
    bench.io_design();
    bench.pll->create_design();
}

TEST(CpllGen6Dump, FilesNamesAndCounters)
{
    const temp_cwd cwd;
    const fs::path here = fs::current_path();
    sim::initialize_messages();
    sim::debug_enable("CPLL", 2);
    const sim::gen6_params params{.columns = 1, .sites_per_column = 1};

    {
        // Off unless the key is on.
        const settings_scope settings;
        sim::journal().reset();
        gen6_bench bench(params);
        l_run(bench);
        EXPECT_TRUE(l_files(here).empty());
        EXPECT_TRUE(l_dump_lines().empty());
    }

    const settings_scope settings(std::vector<std::pair<std::string, std::string>>{{"periph_pll_module_dump", "on"}});
    {
        sim::journal().reset();
        gen6_bench bench(params);
        l_run(bench);
        EXPECT_EQ(l_files(here), (std::set<std::string>{"dev_pll_create_device0.txt", "dev_pll_alter_device1.txt",
                                                        "des_pll_create_design0.txt"}));
        EXPECT_EQ(l_dump_lines(), (std::vector<std::string>{
                                      "CPLL_GEN6: Dumping device into dev_pll_create_device0.txt",
                                      "CPLL_GEN6: Dumping device into dev_pll_alter_device1.txt",
                                      "CPLL_GEN6: Dumping design into des_pll_create_design0.txt",
                                  }));
        // Each dump is the model as it stood: the external-clock attributes come with alter_device.
        std::ostringstream device_text, design_text;
        bench.fpp_device.write(device_text, true);
        bench.fpp_design.write(design_text);
        EXPECT_EQ(l_read("dev_pll_alter_device1.txt"), device_text.str());
        EXPECT_NE(device_text.str().find("ALL_EXTCLK"), std::string::npos);
        const std::string created = l_read("dev_pll_create_device0.txt");
        EXPECT_TRUE(created.starts_with("fpp_device locations="));
        EXPECT_EQ(created.find("ALL_EXTCLK"), std::string::npos);
        EXPECT_EQ(l_read("des_pll_create_design0.txt"), design_text.str());
    }
    {
        // A later module goes on counting; a dump file of an earlier run is overwritten.
        std::ofstream("dev_pll_create_device2.txt") << "stale\n";
        gen6_bench bench(params);
        l_run(bench);
        EXPECT_EQ(l_files(here),
                  (std::set<std::string>{"dev_pll_create_device0.txt", "dev_pll_alter_device1.txt",
                                         "des_pll_create_design0.txt", "dev_pll_create_device2.txt",
                                         "dev_pll_alter_device3.txt", "des_pll_create_design1.txt"}));
        EXPECT_TRUE(l_read("dev_pll_create_device2.txt").starts_with("fpp_device locations="));

        // A tag cannot lead the file out of the current directory.
        bench.pll->debug_dump_device("../up/x");
        EXPECT_TRUE(fs::exists(here / "dev_.._up_x4.txt"));
        EXPECT_FALSE(fs::exists(cwd.dir() / "up"));
        EXPECT_EQ(l_files(cwd.dir()), std::set<std::string>{"inner"});

        // A file that cannot be made is an internal error, and the counter stays.
        const std::string too_long(300, 'x');
        expect_internal_error([&] { bench.pll->debug_dump_device(too_long.c_str()); }, "os", "CPLL",
                              "periph/h/fpp_device_sys");
        expect_internal_error([&] { bench.pll->debug_dump_design(too_long.c_str()); }, "os", "CPLL",
                              "periph/h/fpp_design_sys");
        bench.pll->debug_dump_device("again");
        bench.pll->debug_dump_design("again");
        EXPECT_TRUE(fs::exists(here / "dev_again5.txt"));
        EXPECT_TRUE(fs::exists(here / "des_again2.txt"));
    }
    sim::debug_disable_all();
}

TEST(CpllGen6Dump, FileNamesKeepToTheCurrentDirectory)
{
    struct NAME_CASE {
        const char* format;
        const char* tag;
        int number;
        const char* expected;
    };
    const NAME_CASE cases[] = {
        {"dev_%s%d.txt", "pll_create_device", 0, "dev_pll_create_device0.txt"},
        {"des_%s%d.txt", "pll_create_design", 12, "des_pll_create_design12.txt"},
        {"dev_%s%d.txt", "../../etc/passwd", 1, "dev_.._.._etc_passwd1.txt"},
        {"dev_%s%d.txt", "/abs", 2, "dev__abs2.txt"},
        {"dev_%s%d.txt", "a\\b c", 3, "dev_a_b_c3.txt"},
        {"dev_%s%d.txt", "", 4, "dev_4.txt"},
        {"dev_%s%d.txt", nullptr, 5, "dev_5.txt"},
    };
    for (const NAME_CASE& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CPLL_DEBUG_OUTPUT::dump_file_name(c.format, c.tag, c.number), c.expected);
    }
}

} // namespace
