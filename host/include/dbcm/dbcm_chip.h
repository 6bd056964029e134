// The settings of one chip over a configuration-bit model device: per block instance its
// attributes (symbol values and bit vectors), the programmable-inversion bits of its ports, and
// the chip's firmware sections.
//
// DBCM_INSTANCE and DBCM_RPI are handles returned by value; what they set lives in the chip.
// Every write is journalled (category "chip").
//
// The chip's canonical text (write, dump) is one line per setting, sorted, so that two runs can
// be compared as text and sorting the text changes nothing:
//   <block path> <attribute>=<value>          a symbol attribute
//   <block path> <attribute>=<n>'b<bits>      a bit vector (highest bit first)
//   rpi <block path> <port>=0|1               a programmable-inversion bit
//   section <name> type=<t> subtype=<s> bytes=<n> <word> ...
//                                             a firmware section, 32-bit words in hex (8 digits),
//                                             each made of four bytes, least significant first
// Block paths are the "/"-joined instance symbols from the device root down (root left out;
// the root block itself is ".").
#pragma once

#include <dbcm/dbcm_device.h>
#include <ztl/ztl_bool_vector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DBCM_CHIP;

class DBCM_INSTANCE {
public:
    DBCM_INSTANCE(DBCM_CHIP* chip, int block_id) : m_chip(chip), m_id(block_id) {}

    int get_id() const { return m_id; }
    // The instance-name symbol of the block.
    ZSYM get_symbol() const;
    // The tree of the block's type: its name() is the block type.
    const DBCM_TREE* get_tree() const;

    // The block model of the block's type (dbcm/dbcm_block_model.h); never null.
    const DBCM_BLOCK_MODEL* get_block_model() const;

    void set_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> value) const;
    // Sets the attribute when the value is not null and the attribute has no value yet; answers
    // whether it set it.
    bool set_symbol_if_valid_and_missing(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute,
                                         ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> value) const;
    // The attribute's value; the null symbol when it has none.
    ZSYM get_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute) const;
    bool has_symbol(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute) const;

    void set_bitvec(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, const ZTL_BOOL_VECTOR& value) const;
    // False, leaving value as it was, when the attribute holds no bit vector.
    bool get_bitvec(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute, ZTL_BOOL_VECTOR* value) const;

private:
    DBCM_CHIP* m_chip;
    int m_id;
};

// The programmable-inversion bits of one block's ports. Ports are handles of the chip's device.
class DBCM_RPI {
public:
    DBCM_RPI(DBCM_CHIP* chip, int block_id) : m_chip(chip), m_id(block_id) {}
    bool has_rpi_setting(DBCM_PORT_HANDLE port) const;
    bool get_rpi_bit(DBCM_PORT_HANDLE port) const;   // false without a setting
    void set_rpi_bit(DBCM_PORT_HANDLE port, bool invert) const;
    void unset_rpi_bit(DBCM_PORT_HANDLE port) const;  // removes the setting

private:
    DBCM_CHIP* m_chip;
    int m_id;
};

// The chip's virtual sections.
class DBCM_VSECTIONS {
public:
    struct TYPE { enum VALUE : int { T_FIRMWARE = 0 }; };
    struct SUBTYPE { enum VALUE : int { FIRMWARE_DATA = 1 }; };

    bool has_section(const std::string& name) const { return m_sections.count(name) != 0; }
    // Adds a section; a name that is taken keeps its section and answers false.
    bool add_section(const std::string& name, int type, int subtype, const std::vector<uint8_t>& data,
                     bool compress);
    // Null for an unknown name.
    const std::vector<uint8_t>* get_section(const std::string& name) const;

private:
    friend class DBCM_CHIP;
    struct SECTION {
        int type;
        int subtype;
        std::vector<uint8_t> data;
    };
    std::map<std::string, SECTION> m_sections;
};

class DBCM_CHIP {
public:
    explicit DBCM_CHIP(const DBCM_DEVICE* device);
    DBCM_CHIP(const DBCM_CHIP&) = delete;
    DBCM_CHIP& operator=(const DBCM_CHIP&) = delete;
    ~DBCM_CHIP();

    const DBCM_DEVICE* get_device() const { return m_device; }

    // The instance of a block id of the device's tree; an id that is no node is the internal
    // error "id is a node of the tree" (tag "DBCM").
    DBCM_INSTANCE get_instance(int block_id) const;
    DBCM_RPI get_rpi(int block_id) const;

    // The virtual-section store, made on first call; get_vsections is null until then.
    DBCM_VSECTIONS* add_vsections();
    const DBCM_VSECTIONS* get_vsections() const { return m_vsections.get(); }

    // The canonical text of the whole chip, or (write_heir_debug_file) of one block and the blocks
    // below it, without sections.
    void write(std::ostream& os) const;
    std::string dump() const;
    void write_heir_debug_file(std::ostream& os, int block_id) const;

    // Whether nothing at all was set.
    bool is_empty() const;

private:
    friend class DBCM_INSTANCE;
    friend class DBCM_RPI;
    struct VALUE {
        bool is_bitvec = false;
        ZSYM symbol;
        ZTL_BOOL_VECTOR bits;
    };
    struct BLOCK {
        std::map<ZSYM, VALUE> attributes;
        std::map<ZSYM, bool> rpi;   // port symbol -> invert
    };
    BLOCK& block(int id);
    const BLOCK* find_block(int id) const;
    std::vector<std::string> lines(int below_block, bool with_sections) const;

    const DBCM_DEVICE* m_device;
    std::map<int, BLOCK> m_blocks;
    std::unique_ptr<DBCM_VSECTIONS> m_vsections;
};
