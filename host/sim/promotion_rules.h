// The simulation's side of core-clock promotion: the rules the modules made, in creation order.
#pragma once

#include <cclk/cclk_promotion_rule.h>

#include <string>
#include <vector>

namespace sim {

// Every rule made since the last clear, in creation order.
const std::vector<const CCLK_PROMOTION_RULE*>& promotion_rules();
// Frees every rule (a new run, a test).
void promotion_rules_clear();
// One rule as a line: "owner=CPLL oports=4550 oport_elements=1381 iports=3164 iport_elements=1381
// iterms=0 flag=true clock_types=-1"; sets in ascending order, "-" for an empty one.
std::string describe_promotion_rule(const CCLK_PROMOTION_RULE& rule);

} // namespace sim
