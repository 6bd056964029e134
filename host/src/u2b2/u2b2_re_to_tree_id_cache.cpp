/*
 * Supplies a map from routing-element gid to node id in a routed network. A cache installed by the
 * caller wins until it is reset; otherwise one is built from the current device's networks and
 * reused until they change.
 */
#include "sim/device.h"
#include "sim/routed_network.h"

#include <u2b2/u2b2_re_to_tree_id_cache.h>

namespace {

struct CACHE_STATE {
    // Kept apart from the pointer because an installed null cache must still override the
    // automatic one.
    bool overridden = false;
    std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> given;
    // The automatic cache and what it was made from.
    const sim::device* device = nullptr;
    // Owning the networks keeps their addresses from being reused, so the pointer comparison
    // cannot match a new network by accident.
    std::vector<std::shared_ptr<const CDB_RE_ROUTING>> networks;
    std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> made;
};

CACHE_STATE& l_state()
{
    static CACHE_STATE state;
    return state;
}

} // namespace

namespace sim {

std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE>
make_re_to_tree_id_cache(const std::vector<std::shared_ptr<const CDB_RE_ROUTING>>& networks)
{
    std::unordered_map<unsigned, int> ids;
    // Keys carry the top bit, so gid 5 is stored as 0x80000005. emplace keeps the first id, so the
    // earliest network wins for a repeated gid.
    for (const auto& network : networks)
        if (network != nullptr)
            for (int id = 0; id < network->size(); ++id)
                if (network->get_gid(id) != 0xFFFFFFFFu)  // a root of no RE is no one's node
                    ids.emplace(network->get_gid(id) | 0x80000000u, id);
    return std::make_shared<const U2B2_RE_TO_TREE_ID_CACHE>(std::move(ids));
}

void set_re_to_tree_id_cache(std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> cache)
{
    l_state().overridden = true;
    l_state().given = std::move(cache);
}

void reset_re_to_tree_id_cache()
{
    l_state().overridden = false;
    l_state().given.reset();
}

} // namespace sim

std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache()
{
    CACHE_STATE& state = l_state();
    if (state.overridden)
        return state.given;
    const sim::device* device = sim::current_device();
    if (device == nullptr || device->routed_networks.empty())
        return nullptr;
    std::vector<std::shared_ptr<const CDB_RE_ROUTING>> networks;
    for (const auto& entry : device->routed_networks)
        networks.push_back(entry.second);
    // Networks are compared by pointer: replacing, adding or removing one causes a rebuild.
    if (state.made == nullptr || state.device != device || state.networks != networks) {
        state.device = device;
        state.networks = networks;
        state.made = sim::make_re_to_tree_id_cache(networks);
    }
    return state.made;
}
