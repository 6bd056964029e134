// The periphery placer: places every cell of a design on a location of a device model, and routes
// every link (fpp/fpp_route.h). Deterministic (same models, same answer) and exact: the search
// finds a placement whenever one exists, within a limit of tries, and otherwise proves that none
// exists. Its work grows about linearly with the cells on designs of repeated alike cells (the
// periphery designs of thousands of PLLs with their clock pins): see host/README.md ("Placer and
// router") for how.
//
// What a placement honours:
//   - place units: a merge group's cells share one location; every other cell is a unit of its
//     own. A location takes at most one unit.
//   - type: the location has the cell's type among its types.
//   - location constraints: the cell's own region constraint and, when the options give one, the
//     region the caller's lookup answers for the cell (fixed location; boxes, one of which must
//     contain the location's bounding box).
//   - the cell tree: a cell whose parent is a cell sits at the parent's location or below it.
//   - requirements against resources of the cell's location. A requirement (symbol, value,
//     count) is met by a resource of that symbol that offers the value (the null value: any) and
//     has room; the first such resource of the location is used. Each unit uses a resource once,
//     taking the largest count its cells ask of it. Simple and constant resources serve
//     capacity() units in all (one pool, also when the object sits on several locations); a range
//     takes one value per location (asked-for values must agree; a requirement of the null value
//     agrees with any) and serves capacity() units per location; an option takes one value across
//     every location that shares the object and serves capacity() units per location. A simple
//     resource's weight does not matter.
//   - links: every link, optional ones included, is routed once both of its cells are placed;
//     ends may rotate within port groups and routes keep off restricted attributes (see
//     fpp_route.h). A routing node carries one signal (a source cell and port); links of one
//     signal share nodes and leave from one source node.
//
// Failure: the first constraint that made a cell unplaceable, as an FPP_FAILED_CONSTRAINT (see
// FPP_PLACER_MARK and host/README.md for what "first" means) and the placer's own message text.
// Every failure but one proves that no placement exists; the exception is a search that reached
// its limit of tries (FPP_MARK_BUDGET, FPP_PLACER_RESULT::limit_reached), whose text says so.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_failure.h>
#include <fpp/fpp_region.h>

#include <cstddef>
#include <functional>
#include <string>

// The mark of a failed constraint: which narrowing or search step found it.
enum FPP_PLACER_MARK : int {
    FPP_MARK_NOT_OFFERED = 1,     // no location the cell may take offers the requirement / routes the link
    FPP_MARK_CONFLICT = 2,        // the search found no placement of all cells together
    FPP_MARK_NO_TYPE = 3,         // no location of the cell's type (kind 0, symbol: the cell's type)
    FPP_MARK_REGION = 4,          // the location constraint leaves no location (kind 0, "LOCATION_CONSTRAINT")
    FPP_MARK_TREE = 5,            // no location inside the parent's / around the children's (kind 0, "PARENT")
    FPP_MARK_MERGE_GROUP = 6,     // the group's cells share no location (kind 0, "MERGE_GROUP")
    FPP_MARK_BUDGET = 7,          // the search reached its limit of tries (kind 0, "PLACER_BUDGET"): no proof
    FPP_MARK_LOCATIONS_HELD = 8,  // every location the cell may take holds, or is needed by, other cells
                                  // (kind 0, its type)
};

struct FPP_PLACER_OPTIONS {
    // The caller's location constraint of a cell (for example its atom's, from
    // PFLOW_LOCATION_CONSTRAINTS): fills the region and answers whether there is one.
    std::function<bool(const FPP_CELL&, FPP_REGION_CONSTRAINT&)> region_of;
    // Tries (a unit put on a free location, a link tried on a pair of end nodes) before the search
    // gives up. 0: a hundred per cell and link of the design, and at least 2,000,000, which no
    // design the generators make and a placement exists for comes near.
    size_t budget = 0;
};

struct FPP_PLACER_RESULT {
    bool ok = false;
    FPP_FAILED_CONSTRAINT failure;   // when !ok
    std::string message;             // the placer's own text of the failure (empty when ok)
    // The search stopped at its limit of tries (failure mark FPP_MARK_BUDGET): whether a placement
    // exists is not known, unlike every other failure, which proves that none does.
    bool limit_reached = false;
    size_t tries = 0;
};

// Places every cell and routes every link. On success the cells' locations and the links'
// routings are set; on failure no cell is placed and no link routed. Cells placed before the call
// are taken off first. Internal error (tag "FPP") for a link or cell of another design.
FPP_PLACER_RESULT fpp_place(FPP_DEVICE& device, FPP_DESIGN& design, const FPP_PLACER_OPTIONS& options = {});

// The placer's own message for a failure: see host/README.md ("Placer").
std::string fpp_failure_text(const FPP_FAILED_CONSTRAINT& failure);
