// The compilation facade that the compilation framework hands out while a compilation runs
// without a project: it knows the design's hierarchy-database namespace.
#pragma once

class HDB_NAMESPACE;

class CMP_FACADE {
public:
    explicit CMP_FACADE(HDB_NAMESPACE* hdb_namespace) : m_hdb_namespace(hdb_namespace) {}
    // May be null.
    HDB_NAMESPACE* get_hdb_namespace() const { return m_hdb_namespace; }

private:
    HDB_NAMESPACE* m_hdb_namespace;
};
