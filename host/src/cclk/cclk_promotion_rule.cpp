/*
 * Makes promotion rules, keeps them in one process-wide list and renders a rule as a line of text.
 * Each rule from create() goes into that list, which owns it, so callers must not delete it. The
 * sim functions read the list, empty it or describe a rule. Pointers from create() dangle once the
 * list is cleared or the process ends.
 */
#include <cclk/cclk_promotion_rule.h>

#include "sim/journal.h"
#include "sim/promotion_rules.h"

#include <algorithm>
#include <memory>

struct CCLK_PROMOTION_RULE_ACCESS {
    static CCLK_PROMOTION_RULE* make() { return new CCLK_PROMOTION_RULE(); }
    static void destroy(const CCLK_PROMOTION_RULE* rule) { delete rule; }
};

namespace {

// The host keeps the rules for the life of the process and frees them at its end.
struct RULE_STORE {
    std::vector<const CCLK_PROMOTION_RULE*> rules;
    ~RULE_STORE()
    {
        for (const CCLK_PROMOTION_RULE* rule : rules)
            CCLK_PROMOTION_RULE_ACCESS::destroy(rule);
    }
};

std::vector<const CCLK_PROMOTION_RULE*>& l_rules()
{
    // Built on the first call, so it is ready even for a rule created during static initialisation
    // elsewhere.
    static RULE_STORE s_store;
    return s_store.rules;
}

// Sorts by number so the text does not depend on the container's order: {10, 2} gives "2,10", and
// an empty one "-".
template <typename C>
std::string l_join(const C& values)
{
    std::vector<long> sorted;
    for (const auto& v : values)
        sorted.push_back(static_cast<long>(v));
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty())
        return "-";
    std::string out;
    for (long v : sorted) {
        if (!out.empty())
            out += ",";
        out += std::to_string(v);
    }
    return out;
}

} // namespace

CCLK_PROMOTION_RULE* CCLK_PROMOTION_RULE::create()
{
    CCLK_PROMOTION_RULE* rule = CCLK_PROMOTION_RULE_ACCESS::make();
    l_rules().push_back(rule);
    // Counted after the push, so the first rule is number 1; numbering restarts after a clear.
    sim::journal().note("cclk", "promotion rule " + std::to_string(l_rules().size()) + " created");
    return rule;
}

namespace sim {

const std::vector<const CCLK_PROMOTION_RULE*>& promotion_rules() { return l_rules(); }

void promotion_rules_clear()
{
    for (const CCLK_PROMOTION_RULE* rule : l_rules())
        CCLK_PROMOTION_RULE_ACCESS::destroy(rule);
    // Without this the store's destructor would delete the same rules again.
    l_rules().clear();
}

std::string describe_promotion_rule(const CCLK_PROMOTION_RULE& rule)
{
    // Kept in the rule's own order, unlike the sorted lists below.
    std::string clock_types;
    for (CDB_CLKBUF_CLOCK_TYPE_ENUM t : rule.m_clock_types)
        clock_types += (clock_types.empty() ? "" : ",") + std::to_string(int(t));
    return "owner=" + (rule.m_owner.empty() ? std::string("-") : rule.m_owner) +
           " oports=" + l_join(rule.m_oport_types) + " oport_elements=" + l_join(rule.m_oport_elements.values()) +
           " iports=" + l_join(rule.m_iport_types) + " iport_elements=" + l_join(rule.m_iport_elements.values()) +
           " iterms=" + std::to_string(rule.m_iterms.size()) + " flag=" + (rule.m_flag ? "true" : "false") +
           " clock_types=" + (clock_types.empty() ? std::string("-") : clock_types);
}

} // namespace sim
