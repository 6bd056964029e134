// How a netlist walk treats hierarchy: the blackbox atoms whose child netlists hold atoms, the
// port atoms of child netlists and the boundary terminals that join a blackbox to its child.
#pragma once

#include <cstdint>

enum CDB_TRAVERSE : int32_t {
    CDB_TRAVERSE_NETLIST = 0,                  // one netlist, no hierarchy; hidden objects left out
    CDB_TRAVERSE_HIERARCHY = 1,                // through the hierarchy; boundary objects left out
    CDB_TRAVERSE_HIERARCHY_WITH_BOUNDARIES = 2,// through the hierarchy; boundary objects kept
    CDB_TRAVERSE_RAW = 3,                      // one netlist, every object as stored
};
