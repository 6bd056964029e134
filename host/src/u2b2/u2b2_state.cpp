// What the simulation tells the configuration framework: atom placements, terminal inversions,
// block-walker translations and the scripted answers of the generic steps.
#include "sim/configuration_run.h"
#include "u2b2_internal.h"

#include <map>

namespace {

// Everything that can be scripted sits in this one struct, so configuration_reset() restores the
// defaults by assigning a fresh one. Terminals are keyed by address and are not dereferenced here.
struct state_t {
    std::map<unsigned, u2b2_detail::atom_placement> placements;
    std::map<const CDB_ATOM_ITERM*, bool> inverted;
    std::map<unsigned, unsigned> backward;
    std::map<unsigned, unsigned> forward;
    bool refuse_serial_data = false;
    bool run_constra_result = true;
};

state_t& l_state()
{
    static state_t state;
    return state;
}

unsigned l_lookup(const std::map<unsigned, unsigned>& table, unsigned gid)
{
    auto it = table.find(gid);
    // A gid without a translation gives 0xFFFFFFFF, not the gid itself.
    return it == table.end() ? 0xFFFFFFFFu : it->second;
}

} // namespace

namespace u2b2_detail {

const atom_placement* find_atom_placement(unsigned atom_id)
{
    // The pointer leads into the map. Placing other atoms does not move it, but
    // configuration_reset() leaves it dangling.
    auto it = l_state().placements.find(atom_id);
    return it == l_state().placements.end() ? nullptr : &it->second;
}

unsigned atom_at_location(unsigned location_gid)
{
    // The map is walked in ascending atom id, so the lowest id wins when a location is shared:
    // atoms 3 and 7 both at 40 give 3.
    for (const auto& [atom_id, placement] : l_state().placements)
        if (placement.location == location_gid)
            return atom_id;
    return 0xFFFFFFFFu;
}

bool is_iterm_inverted(const CDB_ATOM_ITERM* term)
{
    auto it = l_state().inverted.find(term);
    // A terminal that was never set counts as not inverted.
    return it != l_state().inverted.end() && it->second;
}

unsigned walker_backward(unsigned gid) { return l_lookup(l_state().backward, gid); }
unsigned walker_forward(unsigned gid) { return l_lookup(l_state().forward, gid); }
bool refuse_serial_data() { return l_state().refuse_serial_data; }
bool run_constra_result() { return l_state().run_constra_result; }

} // namespace u2b2_detail

namespace sim {

void set_atom_placement(unsigned atom_id, const std::string& group, unsigned location_gid,
                        const std::string& blc_instance_path)
{
    // An earlier placement of the same atom is overwritten. An empty group becomes the null symbol
    // and is not interned.
    l_state().placements[atom_id] = u2b2_detail::atom_placement{
        group.empty() ? ZSYM() : ZSYM::use(ZSYM_NS_LOCATION_ELEMENT, group), location_gid, blc_instance_path};
}

void set_iterm_inverted(const CDB_ATOM_ITERM* term, bool inverted) { l_state().inverted[term] = inverted; }
// The two directions are independent: adding a backward step adds no forward one.
void blc_walker_add_backward(unsigned from_gid, unsigned to_gid) { l_state().backward[from_gid] = to_gid; }
void blc_walker_add_forward(unsigned from_gid, unsigned to_gid) { l_state().forward[from_gid] = to_gid; }
void generic_refuse_serial_data(bool refuse) { l_state().refuse_serial_data = refuse; }
void generic_set_run_constra_result(bool result) { l_state().run_constra_result = result; }
void configuration_reset() { l_state() = state_t(); }

} // namespace sim
