// The multiplexer model behind the host's multiplexer queries (u2b2/u2b2_generic_muxes.h): the
// pins of each multiplexer block type and the design's routes through multiplexer instances.
//
// Built in are the pins of the IO96B bank's nine corrected multiplexer types (the fabric
// adaptor's wrap-back, fly-by, P2C and PHY-clock multiplexers and the PHY adaptor's 2-bit
// multiplexer; udm_io96b_mux_types lists them). A test or a generator may define further types or
// redefine one; udm_mux_reset brings back the built-in table.
//
// Routes name a multiplexer instance by its block path in the configuration-bit model (the
// "/"-joined instance names from below the root, as the chip's text writes them, e.g.
// "io96_0/x0/xiofbradapt/xcenter/xcoreclk_wrap"), and an output and an input by their port
// names. A route whose block, output or input the model does not have is left out of the
// answers.
#pragma once

#include <string>
#include <vector>

namespace sim {

struct udm_mux_port {
    std::string name;       // the port's own name
    std::string bus;        // the bus it is a bit of (the name itself for a single pin)
    int bus_index = 0;
    bool output = false;
};

// The pins of a multiplexer type, replacing any earlier definition.
void udm_define_mux_type(const std::string& type, const std::vector<udm_mux_port>& ports);
// The pins of a type; null for a type that is no multiplexer.
const std::vector<udm_mux_port>* udm_mux_type(const std::string& type);
// The built-in IO96B multiplexer types, in a fixed order.
std::vector<std::string> udm_io96b_mux_types();

// The design routes the output of the multiplexer at block_path from that input (a second route
// of one output replaces the first).
void udm_route_mux(const std::string& block_path, const std::string& output, const std::string& input);
// Forgets the routes and brings back the built-in types.
void udm_mux_reset();

} // namespace sim
