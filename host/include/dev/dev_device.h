// The device database's view of the current device: its basic facts, its pads and its one die.
//
// DMGR_UTILITY::get_current_device() is null while no device is current. Every object reached
// from it lives until another device becomes current; pointers to them must not be kept longer.
#pragma once

#include <dev/dev_element.h>
#include <dev/dev_family.h>
#include <dev/dev_part.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace sim { class device; }

class DEV_DIE_INFO;
class DEV_PAD_INFO;
class DEV_PKG_INFO;
class UDM_DB;
class DEV_DEVICE;

bool clk_device_has_programmable_clock_network(const DEV_DEVICE* device);

namespace CLK {
class BLOCK_DB;
BLOCK_DB* obtain_block_db(const DEV_DEVICE* device, bool flag);
} // namespace CLK

// Data of a device element kind.
class DEV_ELEMENT_DESC {
public:
    explicit DEV_ELEMENT_DESC(DEV_ELEMENT_ENUM element);
    DEV_ELEMENT_ENUM get_element_enum() const { return m_element; }
    // String data by id: 2 is the kind's name (the text of its symbol, "IOPLL"; the decimal
    // number for a kind without a name); other ids give "". Never null.
    const char* get_string_data(int id) const;

private:
    DEV_ELEMENT_ENUM m_element;
    std::string m_name;
};

class DEV_BASIC_INFO {
public:
    explicit DEV_BASIC_INFO(const sim::device& device);
    ~DEV_BASIC_INFO();
    DEV_BASIC_INFO(const DEV_BASIC_INFO&) = delete;
    DEV_BASIC_INFO& operator=(const DEV_BASIC_INFO&) = delete;

    DEV_PART_ENUM get_part_enum() const { return m_part; }
    DEV_FAMILY_ENUM get_family_enum() const { return m_family; }
    DEV_DEVICE_ENUM get_device_enum() const { return m_device; }
    // The device's base device; the device itself when it has none.
    DEV_DEVICE_ENUM get_base_device_enum() const { return m_base_device; }
    // Null for DEV_ELEMENT_INVALID; the same object on every call for a kind.
    const DEV_ELEMENT_DESC* get_element_by_enum(DEV_ELEMENT_ENUM element) const;

private:
    DEV_PART_ENUM m_part;
    DEV_FAMILY_ENUM m_family;
    DEV_DEVICE_ENUM m_device;
    DEV_DEVICE_ENUM m_base_device;
    mutable std::unordered_map<int, std::unique_ptr<DEV_ELEMENT_DESC>> m_elements;
};

class DEV_DEVICE {
public:
    explicit DEV_DEVICE(const sim::device& device);
    ~DEV_DEVICE();
    DEV_DEVICE(const DEV_DEVICE&) = delete;
    DEV_DEVICE& operator=(const DEV_DEVICE&) = delete;

    const DEV_BASIC_INFO* get_basic_info() const { return m_basic_info.get(); }
    DEV_PAD_INFO* get_pad_info() const { return m_pad_info.get(); }
    DEV_DIE_INFO* get_die_info() const { return m_die_info.get(); }
    // The package: its supply voltages per I/O bank.
    const DEV_PKG_INFO* get_pkg_info() const { return m_pkg_info.get(); }
    // The device's unified device model, made on first use and shared: the same object on every
    // call while the device is current.
    std::shared_ptr<const UDM_DB> get_udm_db() const;

private:
    friend CLK::BLOCK_DB* CLK::obtain_block_db(const DEV_DEVICE* device, bool flag);
    friend bool clk_device_has_programmable_clock_network(const DEV_DEVICE* device);

    const sim::device* m_model;
    std::unique_ptr<DEV_BASIC_INFO> m_basic_info;
    std::unique_ptr<DEV_PAD_INFO> m_pad_info;
    std::unique_ptr<DEV_DIE_INFO> m_die_info;
    std::unique_ptr<DEV_PKG_INFO> m_pkg_info;
    mutable std::shared_ptr<const UDM_DB> m_udm_db;
    mutable std::unique_ptr<CLK::BLOCK_DB> m_clk_block_db;
};

class DMGR_UTILITY {
public:
    static DEV_DEVICE* get_current_device();
};
