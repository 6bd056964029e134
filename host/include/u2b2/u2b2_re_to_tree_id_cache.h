// The host's cache from block-level RE gids to node ids of the routed networks the configurations
// carry (U2B2_CONFIG::get_routed_network).
//
// u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache() answers the cache of the current device's routed
// networks, shared; null when the device has none (or without a device). See sim/routed_network.h
// for how tests choose it.
#pragma once

#include <memory>
#include <unordered_map>

class U2B2_RE_TO_TREE_ID_CACHE {
public:
    explicit U2B2_RE_TO_TREE_ID_CACHE(std::unordered_map<unsigned, int> ids) : m_ids(std::move(ids)) {}
    // The node id of the gid in its network; false (id left as it was) when the cache lacks it.
    bool get_cdb_re_routing_id(unsigned gid, int& id) const
    {
        const auto it = m_ids.find(gid);
        if (it == m_ids.end())
            return false;
        id = it->second;
        return true;
    }

private:
    std::unordered_map<unsigned, int> m_ids;
};

std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache();
