// The current device's die: the parts of its database that are loaded, which of its gids are
// enabled, and (as the DYGR_DIE_INFO it is) its place and route information.
//
// Parts: 1 the place part, loaded from the start; 2 the route part, loaded by load_part(2, ...).
// A load is journalled (category "device"); loading a loaded part again changes nothing and is
// journalled too. Another part number is an internal error (tag "DEV"). The route information is
// reachable only once the route part is loaded (DYGR_DIE_INFO::get_route_info).
#pragma once

#include <dygr/dygr_die_info.h>

namespace sim { class device; }

enum DEV_DIE_PART : int {
    DEV_DIE_PART_PLACE = 1,
    DEV_DIE_PART_ROUTE = 2,
};

class DEV_DIE_INFO : public DYGR_DIE_INFO {
public:
    explicit DEV_DIE_INFO(const sim::device& device);
    ~DEV_DIE_INFO() override;

    bool is_part_loaded(int part) const;
    // A null option text counts as "".
    void load_part(int part, const char* options);
    // True for a block enabled on the die and for every routing element of the die; false for
    // disabled blocks and for gids of nothing (DEV_ILLEGAL_GLOBAL_ID included).
    bool is_global_id_enabled(unsigned gid) const;

    DYGR_DIE_INFO* get_dygr_die_info() { return this; }
    const DYGR_DIE_INFO* get_dygr_die_info() const { return this; }
};
