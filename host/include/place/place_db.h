// The placement database of the run: which atom the placement put at each place block.
//
// The stand-in answers from the placement the configuration run was given
// (sim::set_atom_placement): an atom sits at its location gid.
#pragma once

class PLACE_DB {
public:
    static constexpr unsigned NO_ATOM = 0xFFFFFFFFu;

    // The run's database; never null.
    static const PLACE_DB* get();
    // The atom placed at the place block: the one of smallest id when several share it; NO_ATOM
    // when none is.
    unsigned get_atom(unsigned block_gid) const;
};
