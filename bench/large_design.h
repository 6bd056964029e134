// A large design file for the loader benchmark and for timing hostsim on it: the built-in
// default's I/O PLL of a generation-6 device (fed from a clock pin, driving a clock buffer) and
// `cells` combinational cells "c<i>" of six inputs each, input k of cell i driven by cell i - 1 - k
// (the first cells have fewer drivers): about six connections a cell, one atom and its
// connections a line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace bench {

inline void write_large_design(std::ostream& out, size_t cells)
{
    static const char* const k_inputs[] = {"DATAA", "DATAB", "DATAC", "DATAD", "DATAE", "DATAF"};
    out << "{\n  \"description\": \"one I/O PLL fed from a clock pin and " << cells
        << " six-input combinational cells\",\n"
           "  \"device\": {\"generator\": \"gen6\", \"family\": 15, \"columns\": 1, \"sites_per_column\": 2},\n"
           "  \"atoms\": [\n"
           "    {\"name\": \"clk_pad\", \"type\": \"IO_PAD\"},\n"
           "    {\"name\": \"clk_ibuf\", \"type\": \"IO_IBUF\"},\n"
           "    {\"name\": \"pll\", \"type\": \"TAMBERLIN_IOPLL\", \"parameters\": {\"pll_compensation_mode\": 2}},\n"
           "    {\"name\": \"core_clkbuf\", \"type\": \"CLKBUF\"}";
    for (size_t i = 0; i < cells; ++i)
        out << ",\n    {\"name\": \"c" << i << "\", \"type\": \"LCELL_COMB\"}";
    out << "\n  ],\n  \"connections\": [\n"
           "    \"clk_pad.PAD_OUT -> clk_ibuf.BUF_IN\", \"clk_ibuf.BUF_OUT -> pll.REFCLK[0]\",\n"
           "    \"pll.IOPLL_OUTCLK[0] -> core_clkbuf.CLKIN\"";
    for (size_t i = 1; i < cells; ++i) {
        out << ",\n   ";
        for (size_t k = 0; k < 6 && k < i; ++k)
            out << (k ? ", " : " ") << "\"c" << i - 1 - k << ".COMBOUT -> c" << i << '.' << k_inputs[k] << '"';
    }
    out << "\n  ]\n}\n";
}

} // namespace bench
