/*
 * Answers which atom sits at a block location through one shared, read-only object.
 */
#include <place/place_db.h>

#include "src/u2b2/u2b2_internal.h"

const PLACE_DB* PLACE_DB::get()
{
    static const PLACE_DB db;
    return &db;
}

unsigned PLACE_DB::get_atom(unsigned block_gid) const { return u2b2_detail::atom_at_location(block_gid); }
