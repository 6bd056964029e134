// What the host's generic translation (U2B2_GENERIC::translate) was handed, call by call, so that
// tests can check a translator's hand-off: the configuration, the accessor (by address), the atom
// basic types, whether a unified device model came with it, and what its predicates left out.
//
// The predicates are applied the way the generic translation applies them: the node predicate to
// every atom filed in the configuration or a configuration below it (ascending id, top
// configuration first), the instance predicate to the chip instance of the configuration's block
// and of every block below it (the configuration tree's order). An answer true leaves the atom or
// the block out of the generic work. The module predicate would be asked about the modules of the
// unified device model; this host models none, so it is never asked.
#pragma once

#include <string>
#include <vector>

namespace U2B2_GENERIC {
class ATOM_DATABASE_ACCESSOR;
}

namespace sim {

struct generic_translate_call {
    std::string config;                                         // the block path of the configuration
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR* accessor = nullptr;
    std::vector<std::string> atom_types;                        // texts, sorted
    bool udm = false;                                           // a unified device model was given
    unsigned atoms = 0;                                         // atoms the node predicate was asked about
    std::vector<unsigned> atoms_left_out;
    unsigned instances = 0;                                     // blocks the instance predicate was asked about
    std::vector<std::string> instances_left_out;                // their block paths
};

// Every call since the last reset, in order.
const std::vector<generic_translate_call>& generic_translate_calls();
void generic_translate_calls_reset();

// What the recorded generic steps translate_atoms, set_powerdown_settings and translate_muxes were
// handed and what their predicates answered. asked counts the questions, in the order asked;
// answered_true names what the predicate answered true about (atom ids as decimal text, blocks by
// their block path, modules by their name).
struct generic_step_call {
    std::string step;                                           // the step's name
    std::string config;                                         // the block path of the configuration
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR* accessor = nullptr;
    bool udm = false;                                           // a unified device model was given
    bool flag = false;                                          // translate_muxes' flag
    std::string kind;                                           // translate_muxes' multiplexer kind
    bool names = false;                                         // translate_atoms was given a set of names
    std::vector<std::string> asked;                             // what the predicate was asked about
    std::vector<std::string> answered_true;
};
const std::vector<generic_step_call>& generic_step_calls();
void generic_step_calls_reset();
// What the host's generic port-map steps (U2B2_GENERIC::port_map_top_level, port_map_timing)
// were handed and did, call by call. The node predicate is asked about every atom of the
// configuration (ascending id); an atom it answers true for is left out. For each atom kept, each
// output terminal is offered to the output predicates and each input terminal to the input
// predicates, pair by pair in order; the first predicate that answers true takes the terminal,
// which gets one entry (the step's map type) on the port of the configuration's block named
// "<port kind symbol>[<index>]", and no later predicate is asked about it.
struct generic_port_map_term {
    unsigned atom = 0;
    std::string term;      // "<port kind symbol>[<index>]"
    unsigned pair = 0;     // 1, 2 or 3: the pair whose predicate took it
    bool output = false;
};

struct generic_port_map_call {
    std::string step;                                           // "port_map_top_level" or "port_map_timing"
    std::string config;                                         // the block path of the configuration
    const U2B2_GENERIC::ATOM_DATABASE_ACCESSOR* accessor = nullptr;
    bool flag = false;
    std::vector<unsigned> atoms_left_out;
    std::vector<unsigned> atoms_kept;
    std::vector<generic_port_map_term> mapped;                  // in the order they were mapped
};

const std::vector<generic_port_map_call>& generic_port_map_calls();
void generic_port_map_calls_reset();

} // namespace sim

#include <cstdint>

class CDB_ATOM_ITERM;

namespace sim {

// What the recorded port-map, register-map and inversion steps (u2b2/u2b2_generic_maps.h) did
// and asked, one text per line in order:
//   "<step> <config>"                         each call
//   "register_map atom#<id> <block path>:<clock port> reg=<name>" / "register_unmap atom#<id> <block path>:<port>"
//   "converted <blc path> -> <path>"          a path the converter gave (sorted within a call)
//   "unused <path> <register block> atom#<id>" before each call of the unused-register callback
//   "rpi_map left atom#<id> <port>[<index>]"  an input a filter left to the caller
//   "power_gid atom#<id> <port>[<index>] gid=<gid> flag=<0|1>"
//   "power_check <block path>"                 a block the path filter answered true for
const std::vector<std::string>& generic_map_calls();
void generic_map_calls_reset();
// The (path, register block, atom) triples do_unused_atom_register_unmap hands to its callback.
struct unused_register {
    std::string path;
    std::string register_block;
    unsigned atom_id = 0;
};
void generic_set_unused_registers(std::vector<unused_register> registers);
// The gid get_gid_from_udm answers for a "/"-joined path; forgotten by generic_map_calls_reset.
void generic_set_udm_gid(const std::string& path, uint32_t gid);

} // namespace sim
