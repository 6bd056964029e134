// The log database of the compilation: records that host facilities leave behind for later
// reports (merges of atoms, ...), in the order they were made.
//
// One database for the process: get_database() answers it (never null; it is made on first use).
// sim::logdb_clear() (sim/logdb.h) empties it between runs. Every entry added is journalled
// (category "logdb").
#pragma once

#include <string>
#include <vector>

// One record: its kind (10: an atom absorbed into another by a merge), the element text of the
// atoms' kind ("IOPLL"), and the names of the atom that went and of the one that stayed.
struct LOGDB_ENTRY {
    int kind = 0;
    std::string element;
    std::string absorbed;
    std::string into;
};

class LOGDB_DATABASE {
public:
    static LOGDB_DATABASE* get_database();

    LOGDB_DATABASE(const LOGDB_DATABASE&) = delete;
    LOGDB_DATABASE& operator=(const LOGDB_DATABASE&) = delete;

    void add_entry(const LOGDB_ENTRY& entry);
    const std::vector<LOGDB_ENTRY>& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    LOGDB_DATABASE() = default;

    std::vector<LOGDB_ENTRY> m_entries;
};
