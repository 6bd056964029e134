// Which links pass through which routing nodes: the index FPP_LINK::set_routing keeps in the
// device model, and the queries over it.
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_route.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

const std::vector<FPP_LINK*> k_no_links;

} // namespace

void FPP_LINK::index_routing(bool add)
{
    // A node may appear in several routes of one link: it is indexed once.
    std::unordered_set<const FPP_RR_NODE*> seen;
    for (const std::vector<FPP_RR_NODE*>& route : m_routing.routes)
        for (FPP_RR_NODE* node : route) {
            if (node == nullptr || !seen.insert(node).second)
                continue;
            auto& through = node->device()->m_links_through;
            if (add) {
                through[node].push_back(this);
                continue;
            }
            const auto it = through.find(node);
            if (it == through.end())
                continue;
            std::erase(it->second, this);
            if (it->second.empty())
                through.erase(it);
        }
}

void FPP_LINK::set_routing(FPP_LINK_ROUTING routing)
{
    index_routing(false);
    m_routing = std::move(routing);
    index_routing(true);
}

const std::vector<FPP_LINK*>& FPP_DEVICE::links_routed_through(const FPP_RR_NODE* node) const
{
    const auto it = m_links_through.find(node);
    return it == m_links_through.end() ? k_no_links : it->second;
}

void FPP_DEVICE::unroute_links()
{
    std::unordered_set<FPP_LINK*> links;
    for (const auto& [node, through] : m_links_through)
        links.insert(through.begin(), through.end());
    m_links_through.clear();
    // The index is gone already: the links only forget their routes.
    for (FPP_LINK* link : links)
        link->m_routing = {};
}

FPP_LINK* fpp_get_a_link_routed_through(const FPP_RR_NODE* node)
{
    if (node == nullptr)
        return nullptr;
    const std::vector<FPP_LINK*>& through = node->device()->links_routed_through(node);
    const auto lowest = std::min_element(through.begin(), through.end(),
                                         [](const FPP_LINK* a, const FPP_LINK* b) { return a->id() < b->id(); });
    return lowest == through.end() ? nullptr : *lowest;
}

void fpp_get_route(const FPP_LINK* link, std::vector<FPP_RR_NODE*>& route)
{
    route.clear();
    if (link != nullptr && !link->routing().routes.empty())
        route = link->routing().routes.front();
}
