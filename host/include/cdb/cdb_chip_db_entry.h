// The design's entry in the chip database: what the placement modules hand over for the later
// routing of the design. Our stand-in keeps the routing-element paths given to
// PCC::extract_simple_re_paths, one record per call, in call order.
#pragma once

#include <cstddef>
#include <vector>

class CDB_CHIP_DB_ENTRY {
public:
    // One path: routing-element gids, source first.
    using RE_PATH = std::vector<unsigned>;

    // The entry of the design being compiled (one per process in our host).
    static CDB_CHIP_DB_ENTRY& design_entry();

    void add_re_paths(const std::vector<RE_PATH>& paths) { m_calls.push_back(paths); }
    // Every call's paths, in call order (a call with no paths is an empty record).
    const std::vector<std::vector<RE_PATH>>& re_path_calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    std::vector<std::vector<RE_PATH>> m_calls;
};
