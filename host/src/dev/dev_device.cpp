/*
 * Holds two separate pieces of global state: the current device and the tables of part facts.
 * make_current builds a DEV_DEVICE over a simulation model, and that object creates its info
 * objects at once and its UDM_DB on demand. register_facts fills the tables, from which the
 * DEV_PART_MANAGER, family and NOC queries answer whether or not a device is current. Unknown keys
 * give an invalid, zero or false result, except that an unknown family is returned as its own
 * base.
 */
#include "src/dev/dev_internal.h"

#include "sim/device.h"

#include <clk/clk_block_db.h>
#include <clk/clk_device.h>
#include <noc/noc_device_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_pad_info.h>
#include <dev/dev_pkg_info.h>
#include <dsym/dsym.h>
#include <udm/udm_db.h>

#include <map>
#include <string>

namespace {

// The model is borrowed and must outlive its stay here, because the owned device keeps a pointer
// to it.
struct CURRENT {
    const sim::device* model = nullptr;
    std::unique_ptr<DEV_DEVICE> device;
};

CURRENT& l_current()
{
    static CURRENT current;
    return current;
}

struct PART_TABLES {
    std::map<int, sim::device_facts> by_part;
    std::map<int, sim::device_facts> by_device;
    std::map<int, int> base_family;
};

PART_TABLES& l_tables()
{
    static PART_TABLES tables;
    return tables;
}

} // namespace

namespace dev_internal {

void make_current(const sim::device* device)
{
    CURRENT& current = l_current();
    // The old view goes first, while the model it points to is still the recorded one. With a null
    // device both members end up empty.
    current.device.reset();
    current.model = device;
    if (device != nullptr)
        current.device = std::make_unique<DEV_DEVICE>(*device);
}

const sim::device* current() { return l_current().model; }

// An id of 0 means not given, and the matching table is skipped. Later facts replace earlier ones
// under the same key: after registering parts 11 and 12 of device 5, by_part holds both, while
// by_device[5] holds the facts given with part 12.
void register_facts(const sim::device_facts& facts)
{
    PART_TABLES& tables = l_tables();
    if (facts.part != 0)
        tables.by_part[facts.part] = facts;
    if (facts.device != 0)
        tables.by_device[facts.device] = facts;
    if (facts.family != 0 && facts.base_family != 0)
        tables.base_family[facts.family] = facts.base_family;
}

// Empties the three tables together and leaves the current device as it is.
void clear_facts() { l_tables() = PART_TABLES(); }

} // namespace dev_internal

DEV_ELEMENT_DESC::DEV_ELEMENT_DESC(DEV_ELEMENT_ENUM element)
    : m_element(element), m_name(dsym_enum_to_string(element))
{
}

// Id 2 is the one string kept here; other ids give an empty string, not null. The name's pointer
// is good as long as this description lives.
const char* DEV_ELEMENT_DESC::get_string_data(int id) const { return id == 2 ? m_name.c_str() : ""; }

DEV_BASIC_INFO::DEV_BASIC_INFO(const sim::device& device)
    : m_part(static_cast<DEV_PART_ENUM>(device.facts.part)),
      m_family(static_cast<DEV_FAMILY_ENUM>(device.facts.family)),
      m_device(static_cast<DEV_DEVICE_ENUM>(device.facts.device)),
      m_base_device(static_cast<DEV_DEVICE_ENUM>(device.facts.base_device != 0 ? device.facts.base_device
                                                                               : device.facts.device))
{
}

DEV_BASIC_INFO::~DEV_BASIC_INFO() = default;

const DEV_ELEMENT_DESC* DEV_BASIC_INFO::get_element_by_enum(DEV_ELEMENT_ENUM element) const
{
    if (element == DEV_ELEMENT_INVALID)
        return nullptr;
    // Each element's description is made on first request and kept, so repeated calls return the
    // same pointer, owned by this object. The invalid element is refused above and gets no entry.
    std::unique_ptr<DEV_ELEMENT_DESC>& desc = m_elements[element];
    if (!desc)
        desc = std::make_unique<DEV_ELEMENT_DESC>(element);
    return desc.get();
}

// Keeps the address of the model, not a copy, so the model must outlive this object.
DEV_DEVICE::DEV_DEVICE(const sim::device& device)
    : m_model(&device),
      m_basic_info(std::make_unique<DEV_BASIC_INFO>(device)),
      m_pad_info(std::make_unique<DEV_PAD_INFO>(device)),
      m_die_info(std::make_unique<DEV_DIE_INFO>(device)),
      m_pkg_info(std::make_unique<DEV_PKG_INFO>(device))
{
}

DEV_DEVICE::~DEV_DEVICE() = default;

std::shared_ptr<const UDM_DB> DEV_DEVICE::get_udm_db() const
{
    // Built on the first call and then shared. A caller's shared_ptr keeps the UDM_DB object alive
    // even after make_current drops this device.
    if (!m_udm_db)
        m_udm_db = std::make_shared<const UDM_DB>(*m_model);
    return m_udm_db;
}

// Null when no device is current. The pointer must not be kept across make_current, which destroys
// the old device even when given the same model again.
DEV_DEVICE* DMGR_UTILITY::get_current_device() { return l_current().device.get(); }

int DEV_PART_MANAGER::get_marketing_speed_of(DEV_PART_ENUM part, int speed_kind) const
{
    const auto& by_part = l_tables().by_part;
    const auto it = by_part.find(part);
    // The || binds tighter than ?:, so either an unknown part or a kind other than 1 gives 0.
    return it == by_part.end() || speed_kind != 1 ? 0 : it->second.speed_grade;
}

DEV_SPEED_ENUM DEV_PART_MANAGER::get_speed_of(DEV_PART_ENUM part) const
{
    const auto& by_part = l_tables().by_part;
    const auto it = by_part.find(part);
    return it == by_part.end() ? DEV_SPEED_INVALID : static_cast<DEV_SPEED_ENUM>(it->second.speed);
}

unsigned DEV_PART_MANAGER::get_device_resource_count_of(DEV_PART_ENUM part, int resource_kind) const
{
    const auto& by_part = l_tables().by_part;
    const auto it = by_part.find(part);
    if (it == by_part.end())
        return 0;
    const auto count = it->second.resource_counts.find(resource_kind);
    // A result of 0 can mean an unknown part, a resource not listed, or a listed count of 0.
    return count == it->second.resource_counts.end() ? 0 : count->second;
}

bool DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_ENUM device, int trait) const
{
    const auto& by_device = l_tables().by_device;
    const auto it = by_device.find(device);
    // A trait is present when its number is in the set; an unknown device has none.
    return it != by_device.end() && it->second.traits.count(trait) != 0;
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_ENUM device) const
{
    const auto& by_device = l_tables().by_device;
    const auto it = by_device.find(device);
    return it == by_device.end() ? DEV_DEVICE_INVALID : static_cast<DEV_DEVICE_ENUM>(it->second.base_device);
}

DEV_FAMILY_ENUM DEV_PART_MANAGER::get_base_family_of(DEV_DEVICE_ENUM device) const
{
    const auto& by_device = l_tables().by_device;
    const auto it = by_device.find(device);
    if (it == by_device.end())
        return DEV_FAMILY_INVALID;
    // A family without a base is its own base: family 4 with base_family 0 gives 4.
    return static_cast<DEV_FAMILY_ENUM>(it->second.base_family != 0 ? it->second.base_family : it->second.family);
}

// Callers cannot tell an unknown part from a location without a die: both give DEV_DIE_TYPE_NONE.
int DEV_PART_MANAGER::get_device_die_type_of(DEV_PART_ENUM part, DEV_DIE_LOCATION_ENUM location) const
{
    const auto& by_part = l_tables().by_part;
    const auto it = by_part.find(part);
    if (it == by_part.end())
        return DEV_DIE_TYPE_NONE;
    const auto die = it->second.die_types.find(location);
    return die == it->second.die_types.end() ? DEV_DIE_TYPE_NONE : die->second;
}

// Matches the whole name and its case: "UIB_10" is found, "uib_10" gives the invalid location.
DEV_DIE_LOCATION_ENUM dstr_get_dev_die_location_enum_by_string(const char* text)
{
    static const std::map<std::string, DEV_DIE_LOCATION_ENUM> names = {
        {"UIB_00", DEV_DIE_LOCATION_UIB_00},
        {"UIB_01", DEV_DIE_LOCATION_UIB_01},
        {"UIB_10", DEV_DIE_LOCATION_UIB_10},
        {"UIB_11", DEV_DIE_LOCATION_UIB_11},
    };
    // Must come before the lookup, which builds a std::string from the text, and that is undefined
    // for null.
    if (text == nullptr)
        return DEV_DIE_LOCATION_INVALID;
    const auto it = names.find(text);
    return it == names.end() ? DEV_DIE_LOCATION_INVALID : it->second;
}

bool NOC::DEVICE_UTIL::device_has_noc(DEV_DEVICE_ENUM device)
{
    const auto& by_device = l_tables().by_device;
    const auto it = by_device.find(device);
    return it != by_device.end() && it->second.noc;
}

bool clk_device_has_programmable_clock_network(const DEV_DEVICE* device)
{
    // Reads the device's own model, not the tables, so it works without registered facts.
    return device != nullptr && device->m_model->facts.programmable_clock_network;
}

const char* dstr_get_debug_string(DEV_DEVICE_ENUM device)
{
    // Names are made once per value and kept, so the pointer handed out stays valid.
    static std::map<int, std::string> names;
    // try_emplace adds an empty string for a new value alone, and the text is filled in then: 42
    // becomes "DEVICE_42". A std::map does not move its entries as it grows, which the returned
    // pointer relies on.
    auto [it, added] = names.try_emplace(int(device));
    if (added)
        it->second = "DEVICE_" + std::to_string(int(device));
    return it->second.c_str();
}

DEV_FAMILY_ENUM DEV_FAMILY_MANAGER::get_base_family_enum(DEV_FAMILY_ENUM family)
{
    const auto& base_family = l_tables().base_family;
    const auto it = base_family.find(family);
    // A family with no registered base is returned unchanged. With family 9 registered on base 3,
    // 9 gives 3 and 10 gives 10.
    return it == base_family.end() ? family : static_cast<DEV_FAMILY_ENUM>(it->second);
}
