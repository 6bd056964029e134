/*
 * Keeps at most one location translator per part, made on request and owned here, and remembers
 * the order in which they were made.
 */
#include <dloc/dloc.h>

#include "sim/journal.h"
#include "sim/location_translators.h"

#include <map>
#include <memory>
#include <string>

namespace {

struct TRANSLATORS {
    std::map<int, std::unique_ptr<DLOC_TRANSLATOR>> by_part;
    std::vector<int> order;
};

TRANSLATORS& l_translators()
{
    static TRANSLATORS translators;
    return translators;
}

} // namespace

// Never creates one: null means dloc_create_translator has not run for this part since the last
// reset.
DLOC_TRANSLATOR* dloc_get_translator(DEV_PART_ENUM part)
{
    const auto& by_part = l_translators().by_part;
    const auto it = by_part.find(part);
    return it == by_part.end() ? nullptr : it->second.get();
}

DLOC_TRANSLATOR* dloc_create_translator(DEV_PART_ENUM part)
{
    if (DLOC_TRANSLATOR* made = dloc_get_translator(part))
        return made;
    TRANSLATORS& t = l_translators();
    auto& slot = t.by_part[part];
    slot = std::make_unique<DLOC_TRANSLATOR>(part);
    // The map sorts by part number, so creation order needs its own list.
    t.order.push_back(part);
    sim::journal().note("dloc", "location translator created for part " + std::to_string(int(part)));
    return slot.get();
}

namespace sim {

std::vector<int> location_translator_parts() { return l_translators().order; }

// Destroys the translators along with the order list, so pointers handed out earlier become
// invalid.
void location_translators_reset() { l_translators() = TRANSLATORS(); }

} // namespace sim
