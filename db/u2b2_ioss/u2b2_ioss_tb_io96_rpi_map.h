// The TB IO96 creator's programmable-inversion (RPI) map: for every atom input of a configuration
// whose top-level entry is unique, the inversion bit of the multiplexer port behind it; the
// output-enable inversion of output buffers and inferred pseudo-differential outputs; the ports
// behind unused UFIs of address/command lanes; and, last, the core-interface ports that UFIs of
// the bank drive without an atom.
//
// Every bit is written through U2B2_CONFIG_CREATOR_MODULE::set_rpi_for_bcm_port; an output buffer
// clears its top-level port's earlier setting first, but never one that an earlier terminal of the
// same rpi_map call wrote (that terminal's inversion would be lost).
//
// Assumes: populate_config (the block walker) and port_map_top_level (the top-level entries) ran
//          on the configuration; a current device whose die has its route part loaded.
// Checks:  "curr_atom_type == obuf"; "BLC_WALKER is not set!" when a port needs the walker and the
//          configuration has none; "Trying to invert port %s:%s, which doesn't connect to RPI
//          mux!" when nothing leads a port to a multiplexer; the namespace check of the atoms'
//          basic types. The verbose text of the MPFE forward search never raises: a start without
//          a routing element or with a kind outside the generic range is written as such.
#pragma once

#include <dbcm/dbcm_device.h>
#include <u2b2/u2b2_coord.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class DBCM_CHIP;
class DYGR_ROUTE_INFO;
class U2B2_CONFIG;

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_RPI_MAP {

// Whether an element of kind 3290 (the MPFE) lies within hop_limit fan-out steps of the port's
// routing element, never entering elements of kind 1544.
bool l_forwardtrace_to_mpfe_atom(DBCM_PORT_HANDLE port, int hop_limit);
// The top-level port reached backwards through the MPFE (first fan-ins: an element of kind 3295,
// two more, then the fan-in search), or the port itself.
DBCM_PORT_HANDLE l_backtrace_thru_mpfe_to_top_level(DBCM_PORT_HANDLE port);
// The UFI input elements (kind 3130 on input 14561) that feed the gid within 20 hops of fan-in,
// crossing UFIs from their outputs to their inputs, in ascending gid. Each element is looked at
// once: a reconvergent fan-in costs no more than the elements it holds.
std::set<unsigned> l_get_ufi_inputs_feeding(unsigned gid);

// The die's core-to-DB interface elements (kind 2997, "dft_core2db", fed by a UFI output) by the
// coordinates of the UFI's place block, found in one walk of the die and kept: each bank's
// configuration then reads only its own. Each element's top-level port is searched on first
// request and kept too.
class NON_ATOM_PORT_INDEX {
public:
    explicit NON_ATOM_PORT_INDEX(const DYGR_ROUTE_INFO* route_info);
    const DYGR_ROUTE_INFO* route_info() const { return m_route_info; }
    // The elements whose UFI lies at the coordinates, in the route information's order.
    const std::vector<unsigned>& gids_at(U2B2_COORD coord) const;
    // The top-level port the element's fan-in reaches; -1 when none.
    unsigned top_level_port_of(unsigned gid) const;

private:
    const DYGR_ROUTE_INFO* m_route_info;
    std::map<std::pair<int, int>, std::vector<unsigned>> m_by_coord;
    mutable std::map<unsigned, unsigned> m_top_level_ports;
};

// The index of the current device's die, built when the given one is null or of another die.
std::shared_ptr<const NON_ATOM_PORT_INDEX> l_non_atom_port_index(std::shared_ptr<const NON_ATOM_PORT_INDEX> kept);

// The non-atom pass of one configuration (nothing for "tbesram_bf"); the index is the die's.
void l_rpi_map_non_atom_port(const U2B2_CONFIG* config, DBCM_CHIP* chip, bool above_used_mpfe,
                             const NON_ATOM_PORT_INDEX& index);
std::vector<unsigned> l_get_non_atom_port_re_gids(const U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                  const NON_ATOM_PORT_INDEX& index);
std::vector<std::string> l_get_non_atom_port_top_level_port_strings_by_traversal_for_rpi(
    const U2B2_CONFIG* config, DBCM_CHIP* chip, const NON_ATOM_PORT_INDEX& index);
// The 16 fixed names the verbose dump prints beside the traversed ones.
std::vector<std::string> l_get_hardcoded_non_atom_port_top_level_port_strings_for_rpi();
void l_debug_dump_top_level_strs(const std::vector<std::string>& traversed);

// Programs one BCM port (the multiplexer the tracer, the walker or the MPFE backtrace finds when
// the port is no RPI port itself); shared by the atom pass and the lanes' unused UFIs.
void l_rpi_map_physical(DBCM_PORT_HANDLE port, bool invert, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                        bool above_used_mpfe, bool trailing, bool force);

} // namespace TB_IO96_RPI_MAP
} // namespace U2B2_IOSS_UTILS
