// The merge log that PCC_MODULE::merge_atoms_with_custom_checker writes to: each atom absorbed
// into another becomes an entry of kind 10 of the log database (logdb/logdb_database.h), with the
// element text of the location type merged over and the two atoms' hierarchy paths. The log also
// keeps its own entries, in order.
#pragma once

#include <logdb/logdb_database.h>

#include <string>
#include <vector>

class PCC_LOGDB_MERGE_LOG {
public:
    static constexpr int MERGE_ENTRY_KIND = 10;

    PCC_LOGDB_MERGE_LOG() = default;
    virtual ~PCC_LOGDB_MERGE_LOG() = default;
    PCC_LOGDB_MERGE_LOG(const PCC_LOGDB_MERGE_LOG&) = delete;
    PCC_LOGDB_MERGE_LOG& operator=(const PCC_LOGDB_MERGE_LOG&) = delete;

    virtual void log_merge(const std::string& element, const std::string& absorbed, const std::string& into);
    const std::vector<LOGDB_ENTRY>& entries() const { return m_entries; }

private:
    std::vector<LOGDB_ENTRY> m_entries;
};
