// Building routed networks (CDB_RE_ROUTING) and the cache from RE gids to their nodes for tests
// and the generators.
//
// A network's nodes are numbered in the order they are added; node 0 is the root (parent -1) and
// every later node names an earlier one as its parent, becoming its last child. HIPI pairs
// (cdb/cdb_re_routing.h) join a node of the outer tree and the root of an embedded sub-network:
// with in_id_map both find each other through the tree's id map; otherwise set_hipi_offset gives
// the offset kept for an element kind.
#pragma once

#include <cdb/cdb_re_routing.h>
#include <dev/dev_element.h>
#include <u2b2/u2b2_re_to_tree_id_cache.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class routed_network_builder {
public:
    routed_network_builder() : m_network(std::make_shared<CDB_RE_ROUTING>()) {}

    // The new node's id; a parent that is no node is refused (std::invalid_argument), and so is a
    // second root.
    int add_node(unsigned gid, int parent);
    void add_hipi_pair(int outer, int inner, bool in_id_map = true);
    void mark_hipi(int id);
    void set_hipi_offset(DEV_ELEMENT_ENUM element, int offset);
    void set_id_map(int id, int partner);
    void erase_id_map(int id);

    std::shared_ptr<const CDB_RE_ROUTING> network() const { return m_network; }

private:
    std::shared_ptr<CDB_RE_ROUTING> m_network;
};

// A cache over networks: each node's gid (as an RE gid: with bit 31 set, whether its node stores
// it so or not) to its node id, the first network (and the first node) holding a gid winning.
std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE>
make_re_to_tree_id_cache(const std::vector<std::shared_ptr<const CDB_RE_ROUTING>>& networks);

// The cache u2b2_get_blc_re_gid_to_cdb_re_routing_id_cache answers: by default (automatic) the
// cache of the current device's routed networks (sim::device::routed_networks; none when the device
// has none); set_re_to_tree_id_cache replaces it with the one given (null: no cache) until
// reset_re_to_tree_id_cache.
void set_re_to_tree_id_cache(std::shared_ptr<const U2B2_RE_TO_TREE_ID_CACHE> cache);
void reset_re_to_tree_id_cache();

} // namespace sim
