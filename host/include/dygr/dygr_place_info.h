// The place information of a die: its place blocks by gid and by element kind, each block's
// sub-block information (instance name) and physical implementation (base kind and ports).
//
// Two flavours serve the same die: the place database (PDB: a block index, stored coordinates,
// stored names and kinds) and the unified device model (UDM: read from the device model on each
// query). The accessors below marked "dispatching" are compiled into the caller and ask
// DYGR_PLACE_INFO_SINGLETON_MANAGER for the active flavour: inactive place information is the
// internal error "m_active.is_valid()", a flavour other than PDB and UDM "Unhandled" (source
// dygr_place_info_sys), both under the caller's tag. Both flavours give the same answers.
//
// Validity: a block is valid when it is a placement block of the die: in the PDB flavour its
// block index is not 0xFFFFFFFF, in the UDM flavour DYGR_PLACE_BLOCK_UDM::is_contained(). A gid
// that is no block at all (DEV_ILLEGAL_GLOBAL_ID, the parent of a top block, included) has no
// place block: get_place_block answers null, which callers take as not valid.
//
// Objects live as long as the die information that made them; pointers stay valid until then.
#pragma once

#include <dev/dev_element.h>
#include <dev/dev_global_id.h>
#include <dev/dev_phys_impl.h>
#include <dygr/dygr_place_info_singleton_manager.h>
#include <gen/host_header_tag.h>
#include <msg/msg_internal_error.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim { class device; }

class DYGR_PLACE_BLOCK;
class DYGR_PLACE_BLOCK_HIERARCHY_INFO;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_INFO;
class DYGR_BLK_PHYSICAL_IMPLEMENTATION;

// Compiled into the caller: the flavour is neither PDB nor UDM.
[[noreturn]] __attribute__((visibility("hidden"))) inline void dygr_report_unhandled_flavour(int line)
{
    MSG_INTERNAL_ERROR::report("Unhandled", host_header_error_tag(), "dygr_place_info_sys", line);
}

template <typename T>
class DYGR_FORWARD_ITERATOR {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    DYGR_FORWARD_ITERATOR() = default;
    explicit DYGR_FORWARD_ITERATOR(const T* p) : m_p(p) {}
    reference operator*() const { return *m_p; }
    pointer operator->() const { return m_p; }
    DYGR_FORWARD_ITERATOR& operator++()
    {
        ++m_p;
        return *this;
    }
    DYGR_FORWARD_ITERATOR operator++(int)
    {
        DYGR_FORWARD_ITERATOR before = *this;
        ++m_p;
        return before;
    }
    friend bool operator==(const DYGR_FORWARD_ITERATOR&, const DYGR_FORWARD_ITERATOR&) = default;

private:
    const T* m_p = nullptr;
};

// A range of two forward iterators.
template <typename T>
struct DYGR_RANGE {
    DYGR_FORWARD_ITERATOR<T> first;
    DYGR_FORWARD_ITERATOR<T> second;
    DYGR_FORWARD_ITERATOR<T> begin() const { return first; }
    DYGR_FORWARD_ITERATOR<T> end() const { return second; }
    size_t size() const { return static_cast<size_t>(std::distance(first, second)); }
    bool empty() const { return first == second; }
};

// Kind of a port description.
enum DYGR_PORT_KIND : int {
    DYGR_PORT_KIND_INPUT = 2,
    DYGR_PORT_KIND_OUTPUT = 3,
};

// One port of a physical implementation: its kind, its port-type index (the DB_INPUT_PORT_TYPE or
// DB_OUTPUT_PORT_TYPE number) and its number of pins.
class DYGR_BLK_PORT_DESC {
public:
    DYGR_BLK_PORT_DESC(DYGR_PORT_KIND kind, unsigned port_type, unsigned short count)
        : m_kind(kind), m_port_type(port_type), m_count(count)
    {
    }
    DYGR_PORT_KIND get_port_kind() const { return m_kind; }
    unsigned get_port_type_index() const { return m_port_type; }
    unsigned short get_num_indices() const { return m_count; }
    // The routing-element gids of this port of the block, pin 0 first; pins without a routing
    // element are left out.
    std::vector<unsigned> get_valid_gids(const DYGR_PLACE_BLOCK& block, const DYGR_ROUTE_INFO& route) const;
    bool has_valid_gids(const DYGR_PLACE_BLOCK& block, const DYGR_ROUTE_INFO& route) const;

private:
    DYGR_PORT_KIND m_kind;
    unsigned m_port_type;
    unsigned short m_count;
};

class DYGR_BLK_PHYSICAL_IMPLEMENTATION_UDM {
public:
    DEV_PHYS_IMPL_ENUM get_base_phys_impl_enum() const;

private:
    friend class DYGR_PLACE_INFO;
    const sim::device* m_device = nullptr;
    int m_index = -1;
};

class DYGR_BLK_PHYSICAL_IMPLEMENTATION {
public:
    // Dispatching.
    __attribute__((visibility("hidden"))) DEV_PHYS_IMPL_ENUM get_base_phys_impl_enum() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_base;
        case DYGR_PLACE_INFO_UDM:
            return m_udm.get_base_phys_impl_enum();
        }
        dygr_report_unhandled_flavour(1509);
    }
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION_UDM& udm() const { return m_udm; }

    // Every port, in the implementation's order.
    const std::vector<DYGR_BLK_PORT_DESC>& get_port_descs() const { return m_ports; }
    // The ports that have at least one routing element on this block, in the same order.
    std::vector<const DYGR_BLK_PORT_DESC*> get_port_descs_with_valid_gids(const DYGR_PLACE_BLOCK& block,
                                                                         const DYGR_ROUTE_INFO& route) const;

private:
    friend class DYGR_PLACE_INFO;
    DEV_PHYS_IMPL_ENUM m_base = DEV_PHYS_IMPL_INVALID;
    std::vector<DYGR_BLK_PORT_DESC> m_ports;
    DYGR_BLK_PHYSICAL_IMPLEMENTATION_UDM m_udm;
};

class DYGR_PLACE_BLOCK_PDB {
public:
    // 0xFFFFFFFF: the block is not in the place database.
    uint32_t get_block_index() const { return m_block_index; }
    uint16_t get_x() const { return m_x; }
    uint16_t get_y() const { return m_y; }
    uint16_t get_z() const { return m_z; }
    // Null when the block has no physical implementation.
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* get_physical_implementation() const { return m_implementation; }

private:
    friend class DYGR_PLACE_INFO;
    uint32_t m_block_index = 0xFFFFFFFFu;
    uint16_t m_x = 0, m_y = 0, m_z = 0;
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* m_implementation = nullptr;
};

class DYGR_PLACE_BLOCK_UDM {
public:
    bool is_contained() const;
    uint16_t get_x() const;
    uint16_t get_y() const;
    uint16_t get_z() const;
    const DYGR_BLK_PHYSICAL_IMPLEMENTATION* get_physical_implementation() const;

private:
    friend class DYGR_PLACE_INFO;
    const DYGR_PLACE_INFO* m_info = nullptr;
    uint32_t m_position = 0;
};

class DYGR_PLACE_BLOCK {
public:
    unsigned get_gid() const { return m_gid; }
    const DYGR_PLACE_BLOCK_PDB& pdb() const { return m_pdb; }
    const DYGR_PLACE_BLOCK_UDM& udm() const { return m_udm; }

    // Dispatching.
    __attribute__((visibility("hidden"))) bool is_valid() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_pdb.get_block_index() != 0xFFFFFFFFu;
        case DYGR_PLACE_INFO_UDM:
            return m_udm.is_contained();
        }
        dygr_report_unhandled_flavour(215);
    }
    __attribute__((visibility("hidden"))) uint16_t get_x() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_pdb.get_x();
        case DYGR_PLACE_INFO_UDM:
            return m_udm.get_x();
        }
        dygr_report_unhandled_flavour(223);
    }
    __attribute__((visibility("hidden"))) uint16_t get_y() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_pdb.get_y();
        case DYGR_PLACE_INFO_UDM:
            return m_udm.get_y();
        }
        dygr_report_unhandled_flavour(225);
    }
    __attribute__((visibility("hidden"))) uint16_t get_z() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_pdb.get_z();
        case DYGR_PLACE_INFO_UDM:
            return m_udm.get_z();
        }
        dygr_report_unhandled_flavour(227);
    }
    __attribute__((visibility("hidden"))) const DYGR_BLK_PHYSICAL_IMPLEMENTATION* get_physical_implementation() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_pdb.get_physical_implementation();
        case DYGR_PLACE_INFO_UDM:
            return m_udm.get_physical_implementation();
        }
        dygr_report_unhandled_flavour(231);
    }

private:
    friend class DYGR_PLACE_INFO;
    unsigned m_gid = DEV_ILLEGAL_GLOBAL_ID;
    DYGR_PLACE_BLOCK_PDB m_pdb;
    DYGR_PLACE_BLOCK_UDM m_udm;
};

class DYGR_BLK_SUBBLOCK_INFO_UDM {
public:
    const std::string& get_instance_name() const;

private:
    friend class DYGR_PLACE_INFO;
    const DYGR_PLACE_INFO* m_info = nullptr;
    uint32_t m_position = 0;
};

// The sub-block information of a block; in the PDB flavour it carries the instance name itself.
class DYGR_BLK_SUBBLOCK_INFO {
public:
    const DYGR_BLK_SUBBLOCK_INFO_UDM& udm() const { return m_udm; }

    // Dispatching.
    __attribute__((visibility("hidden"))) const std::string& get_instance_name() const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return m_instance_name;
        case DYGR_PLACE_INFO_UDM:
            return m_udm.get_instance_name();
        }
        dygr_report_unhandled_flavour(1033);
    }

private:
    friend class DYGR_PLACE_INFO;
    std::string m_instance_name;
    DYGR_BLK_SUBBLOCK_INFO_UDM m_udm;
};

class DYGR_PLACE_INFO {
public:
    explicit DYGR_PLACE_INFO(const sim::device& device);
    ~DYGR_PLACE_INFO();
    DYGR_PLACE_INFO(const DYGR_PLACE_INFO&) = delete;
    DYGR_PLACE_INFO& operator=(const DYGR_PLACE_INFO&) = delete;

    // Dispatching: the place block of a gid, found the active flavour's way; null when the gid
    // is no block.
    __attribute__((visibility("hidden"))) const DYGR_PLACE_BLOCK* get_place_block(unsigned gid) const
    {
        switch (DYGR_PLACE_INFO_SINGLETON_MANAGER::s_place_singleton_manager.get_active_flavour()) {
        case DYGR_PLACE_INFO_PDB:
            return get_place_block_pdb(gid);
        case DYGR_PLACE_INFO_UDM:
            return get_place_block_udm(gid);
        }
        dygr_report_unhandled_flavour(241);
    }
    // The flavours' own lookups.
    const DYGR_PLACE_BLOCK* get_place_block_pdb(unsigned gid) const;
    const DYGR_PLACE_BLOCK* get_place_block_udm(unsigned gid) const;

    // Null when the gid is no block.
    const DYGR_BLK_SUBBLOCK_INFO* get_subblock_info(unsigned gid) const;

    // The gids of every block of an element kind, in the host's order (creation order).
    DYGR_RANGE<unsigned> get_block_gids(DEV_ELEMENT_ENUM element) const;
    // DEV_ELEMENT_INVALID when the gid is no block.
    DEV_ELEMENT_ENUM get_element_enum(unsigned gid) const;
    // The block at the coordinates of die die (a device has die 0 only): the first block made
    // there; DEV_ILLEGAL_GLOBAL_ID when none lies there or for another die.
    unsigned get_block_gid_at(int die, uint16_t x, uint16_t y, uint16_t z) const;

    const DYGR_PLACE_BLOCK_HIERARCHY_INFO* get_block_hierarchy() const { return m_hierarchy.get(); }

    const sim::device& device_model() const { return *m_device; }

private:
    const sim::device* m_device;
    std::vector<DYGR_PLACE_BLOCK> m_blocks;             // by position in the device (gid - 1)
    std::vector<DYGR_BLK_SUBBLOCK_INFO> m_subblocks;    // likewise
    std::vector<std::unique_ptr<DYGR_BLK_PHYSICAL_IMPLEMENTATION>> m_implementations;
    std::unordered_map<unsigned, uint32_t> m_pdb_positions;  // the place database's own index
    std::unordered_map<int, std::vector<unsigned>> m_gids_by_element;
    std::unique_ptr<DYGR_PLACE_BLOCK_HIERARCHY_INFO> m_hierarchy;

    friend class DYGR_PLACE_BLOCK_UDM;
    friend class DYGR_BLK_SUBBLOCK_INFO_UDM;
};
