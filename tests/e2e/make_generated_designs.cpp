// Writes the design files of the e2e cases that are about size or depth into the directory given:
// too large to keep in the tree as they are, and made the same on every build.
//
//   device_nested_arrays.json     5,000 arrays nested inside "device"
//   settings_nested_objects.json  40,000 objects nested inside "settings" (about 280 KB)
//   blackboxes_nested_3000.json   3,000 blackboxes nested in each other, a cell in the last
//   blackboxes_nested_20000.json  the same with 20,000
//   blackboxes_too_deep.json      127 nested blackboxes and a cell: one level past the limit
//   blackboxes_deepest.json       126 nested blackboxes and a cell, the deepest that loads, beside
//                                 the built-in default's I/O PLL and its clock pin
//   cells_20000.json              the loader benchmark's design with 20,000 six-input cells
#include "large_design.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string l_repeat(const std::string& text, size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// n blackboxes b0 (outermost) .. b<n-1>, each holding the next; the last holds cell "leaf".
std::string l_nested_blackboxes(size_t n)
{
    std::string atom = R"({"name": "leaf", "type": "LCELL_COMB"})";
    for (size_t i = n; i-- > 0;)
        atom = R"({"name": "b)" + std::to_string(i) + R"(", "type": "BLACKBOX", "atoms": [)" + atom + "]}";
    return atom;
}

const char* const k_default_atoms = R"(
    {"name": "clk_pad", "type": "IO_PAD"},
    {"name": "clk_ibuf", "type": "IO_IBUF"},
    {"name": "pll", "type": "TAMBERLIN_IOPLL", "parameters": {"pll_compensation_mode": 2}},
    {"name": "core_clkbuf", "type": "CLKBUF"},
    )";

const char* const k_default_rest = R"(],
  "device": {"generator": "gen6", "family": 15, "columns": 1, "sites_per_column": 2},
  "connections": ["clk_pad.PAD_OUT -> clk_ibuf.BUF_IN", "clk_ibuf.BUF_OUT -> pll.REFCLK[0]",
                  "pll.IOPLL_OUTCLK[0] -> core_clkbuf.CLKIN"]
})";

bool l_write(const std::string& dir, const char* name, const std::string& text)
{
    std::ofstream out(dir + "/" + name);
    out << text;
    out.close();
    if (!out)
        std::fprintf(stderr, "make_generated_designs: cannot write %s/%s\n", dir.c_str(), name);
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_generated_designs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ostringstream cells;
    bench::write_large_design(cells, 20000);
    const bool ok =
        l_write(dir, "device_nested_arrays.json",
                R"({"device": {"generator": "gen6", "x": )" + l_repeat("[", 5000) + l_repeat("]", 5000) + "}}\n") &&
        l_write(dir, "settings_nested_objects.json",
                R"({"settings": )" + l_repeat(R"({"a": )", 40000) + "1" + l_repeat("}", 40000) + "}\n") &&
        l_write(dir, "blackboxes_nested_3000.json", R"({"atoms": [)" + l_nested_blackboxes(3000) + "]}\n") &&
        l_write(dir, "blackboxes_nested_20000.json", R"({"atoms": [)" + l_nested_blackboxes(20000) + "]}\n") &&
        l_write(dir, "blackboxes_too_deep.json", R"({"atoms": [)" + l_nested_blackboxes(127) + "]}\n") &&
        l_write(dir, "blackboxes_deepest.json",
                std::string(R"({"atoms": [)") + k_default_atoms + l_nested_blackboxes(126) + k_default_rest + "\n") &&
        l_write(dir, "cells_20000.json", cells.str());
    return ok ? 0 : 1;
}
