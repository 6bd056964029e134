// The maps the dispatcher reaches by name (l_find_port_map): each map's source file enters its
// maps at load with file-level PORT_MAP_ENTRY objects, so that the dispatch table names maps that
// live in files of their own. A name entered twice is the internal error "duplicate port map
// <name>".
#pragma once

#include "u2b2_ioss_tb_io96_port_map.h"

#include <string>

namespace U2B2_IOSS_UTILS {

struct PORT_MAP_ENTRY {
    PORT_MAP_ENTRY(const char* name, PORT_MAP_FN map);
};

// The map entered under the name; null for none.
PORT_MAP_FN l_find_registered_port_map(const std::string& name);

} // namespace U2B2_IOSS_UTILS
