/*
 * Answers questions about the current device, the open project and a block's placement, and links
 * atom terminals to block ports. Device, voltage and orientation values are turned into BCM_SYMBOL
 * values; an empty optional means that no symbol fits, while a missing device, project database or
 * I/O utility ends in an internal error. The bank voltage query joins several of these parts: it
 * derives a bank id from the block's name, fetches the hierarchy database under the project lock,
 * and translates the voltage found there. Mapping and unmapping skip unconnected terminals and
 * build their keys with the same functions, so that one undoes the other.
 */
#include "u2b2_ioss_tb_utils.h"

#include "u2b2_ioss_zsym_auto.h"

#include <msg_vdebug.h>

#include <cmp/cmp_facade.h>
#include <cut/cut_dev_dygr_dbcm_util.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dev/dev_part.h>
#include <gen/mem_initializer.h>
#include <gen/mem_manager.h>
#include <hdb/hdb_namespace.h>
#include <proj/proj_project.h>
#include <thr/thr_mutex.h>
#include <zcu/zcu_framework.h>
#include <udm/udm_db.h>
#include <zhd/zhd.h>

#include <memory>
#include <regex>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_utils";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// The library's only lock: it guards the read of the host's current project.
const THR_MUTEX_OBJ pjc_project_h_mutex;

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

constexpr int k_tb_family = 29;
constexpr int k_trait_revb = 58;
constexpr int k_trait_gh = 64;

// Never returns null, so callers chain calls on the result without a check.
const DEV_DEVICE* l_current_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device;
}

// A device with a base device carries its traits on the base device.
bool l_device_has_trait(int trait)
{
    const DEV_PART_MANAGER parts;
    const DEV_DEVICE_ENUM device = l_current_device()->get_basic_info()->get_device_enum();
    const DEV_DEVICE_ENUM base = parts.get_base_device_of(device);
    // DEV_DEVICE_INVALID stands for "no base device"; the device is then asked for its own trait.
    return parts.test_device_trait_of(base != DEV_DEVICE_INVALID ? base : device, trait);
}

void l_debug(const std::string& text)
{
    // The text goes through "%s", so a percent sign in it is printed as it is.
    if (msg_vdebug_is_enabled(2))
        msg_vdebug_impl(2, "%s", text.c_str());
}

// Holds the project lock for its life, so that an internal error raised under it leaves the
// lock free.
class PROJECT_LOCK {
public:
    PROJECT_LOCK() { thr_mutex_lock(pjc_project_h_mutex); }
    ~PROJECT_LOCK() { thr_mutex_unlock(pjc_project_h_mutex); }
    // A copy would unlock the mutex a second time when it is destroyed, hence no copying.
    PROJECT_LOCK(const PROJECT_LOCK&) = delete;
    PROJECT_LOCK& operator=(const PROJECT_LOCK&) = delete;
};

// Null when the project's design has no hierarchy-database namespace.
HDB_NAMESPACE* l_read_hdb_instance()
{
    const PROJ_PROJECT* project = PROJ_PROJECT::m_current;
    if (project != nullptr && project->is_open()) {
        const ZHD_DESIGN* design = ZHD_ROOT::get()->get_design("");
        // A missing design gives null and not an error here; get_hdb_instance turns null into an
        // internal error once the lock is released.
        return design == nullptr ? nullptr : design->get_namespace(design->get_hdb_namespace());
    }
    const ZCU_FRAMEWORK* zcu_inst = ZCU_FRAMEWORK::get_zcu_instance();
    if (zcu_inst == nullptr)
        l_internal_error("zcu_inst != nullptr", __LINE__);
    const CMP_FACADE* cmp_facade = zcu_inst->get_facade();
    if (cmp_facade == nullptr)
        l_internal_error("cmp_facade != nullptr", __LINE__);
    return cmp_facade->get_hdb_namespace();
}

// Every occurrence of from by to, left to right, without overlap.
void l_replace_all(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The two overloads let the mapping templates below treat inputs and outputs alike. Inputs may be
// null and then take no part.
bool l_takes_part(const CDB_ATOM_ITERM* term) { return term != nullptr && term->is_connected(false); }
bool l_takes_part(const CDB_ATOM_OTERM* term) { return cdb_is_connected(term, CDB_TRAVERSE_HIERARCHY); }

} // namespace

namespace U2B2_IOSS_TB_UTILS {

namespace SYMBOLS = U2B2_IOSS_SYMBOLS;

// Compares the base family, so families derived from it count as well as the base family itself.
bool is_family_based_on_tb(DEV_FAMILY_ENUM family)
{
    return DEV_FAMILY_MANAGER::get_base_family_enum(family) == k_tb_family;
}

bool device_is_revb() { return l_device_has_trait(k_trait_revb); }

bool device_is_gh() { return l_device_has_trait(k_trait_gh); }

// Tests the device's own family and not its base family, unlike is_family_based_on_tb. A derived
// family outside these three therefore has no symbol, even where that function answers true.
std::optional<BCM_SYMBOL> get_family_symbol()
{
    switch (static_cast<int>(l_current_device()->get_basic_info()->get_family_enum())) {
    case 29: return BCM_SYMBOL(SYMBOLS::BCM::X0_FAMILY_GH);
    case 66: return BCM_SYMBOL(SYMBOLS::BCM::X0_FAMILY_LW);
    case 23: return BCM_SYMBOL(SYMBOLS::BCM::X0_FAMILY_RK);
    default: return std::nullopt;
    }
}

// The speed comes from the part and not the device, since parts of one device can differ in speed.
// The case values are the part manager's speed codes, not the grades themselves: code 6 is grade 2
// and code 12 is grade 3.
std::optional<BCM_SYMBOL> get_speedgrade_symbol()
{
    const DEV_PART_MANAGER parts;
    switch (static_cast<int>(parts.get_speed_of(l_current_device()->get_basic_info()->get_part_enum()))) {
    case 1: return BCM_SYMBOL(SYMBOLS::BCM::X0_SPEEDGRADE_DASH1);
    case 6: return BCM_SYMBOL(SYMBOLS::BCM::X0_SPEEDGRADE_DASH2);
    case 12: return BCM_SYMBOL(SYMBOLS::BCM::X0_SPEEDGRADE_DASH3);
    case 16: return BCM_SYMBOL(SYMBOLS::BCM::X0_SPEEDGRADE_DASH4);
    default: return std::nullopt;
    }
}

HDB_NAMESPACE* get_hdb_instance()
{
    HDB_NAMESPACE* cap_inst = nullptr;
    {
        // The inner block ends the lock before the null check. Only the lookup is guarded; callers
        // use the returned namespace without the lock.
        const PROJECT_LOCK lock;
        cap_inst = l_read_hdb_instance();
    }
    if (cap_inst == nullptr)
        l_internal_error("cap_inst", __LINE__);
    return cap_inst;
}

// Always returns a symbol, despite the optional: a voltage outside the four cases falls back to
// the 1.2V symbol of the same side with only a debug line. A position other than left counts as
// right.
std::optional<BCM_SYMBOL> get_vccn_symbol_via_voltage_enum(DEV_VOLTAGE_ENUM voltage, IO96_SUB_BANK_POSITION position)
{
    namespace S = SYMBOLS::IO96B__BCM;
    const bool left = position == IO96_SUB_BANK_POSITION_LEFT;
    switch (voltage) {
    case DEV_VOLTAGE_1_05V: return BCM_SYMBOL(left ? S::X0_VCCNL_1P05 : S::X0_VCCNR_1P05);
    case DEV_VOLTAGE_1_1V: return BCM_SYMBOL(left ? S::X0_VCCNL_1P1 : S::X0_VCCNR_1P1);
    case DEV_VOLTAGE_1_2V: return BCM_SYMBOL(left ? S::X0_VCCNL_1P2 : S::X0_VCCNR_1P2);
    case DEV_VOLTAGE_1_3V: return BCM_SYMBOL(left ? S::X0_VCCNL_1P3 : S::X0_VCCNR_1P3);
    default: break;
    }
    l_debug("The voltage that was set is not in the valid range. Defaulting to 1.2V");
    return BCM_SYMBOL(left ? S::X0_VCCNL_1P2 : S::X0_VCCNR_1P2);
}

std::optional<BCM_SYMBOL> get_vccn_symbol(U2B2_CONFIG* config, DBCM_CHIP* chip, IO96_SUB_BANK_POSITION position)
{
    const DEV_DEVICE* device = l_current_device();
    const std::string name = chip->get_device()->get_intent_instance(config->get_bcm_block_id()).get_name();
    // The sub-bank is identified from the instance's name and its side. A negative id means that
    // the name has no such bank, and must not reach the voltage lookup below.
    const int bank_id = CUT_ATOM_IO::get_sub_bank_id_from_uid(name, position);
    if (bank_id < 0)
        l_internal_error("bank_id >= 0", __LINE__);

    // The utility is ours for this call only; owning it here frees it on every way out, the
    // internal errors below included.
    const std::unique_ptr<CUT_ATOM_IO> m_cut_io(CUT_ATOM_IO::create_util(
        MEM_MANAGER::get_default_segment(), device->get_basic_info()->get_family_enum(), false));
    if (m_cut_io == nullptr)
        l_internal_error("m_cut_io != nullptr", __LINE__);

    // Fetched only now, so the project lock is not held while the utility is created.
    HDB_NAMESPACE* cap_inst = get_hdb_instance();
    if (cap_inst == nullptr)
        l_internal_error("cap_inst", __LINE__);
    const DEV_VOLTAGE_ENUM voltage = m_cut_io->get_vccio_voltage_at_io_bank(bank_id, device->get_pkg_info(), cap_inst);
    return get_vccn_symbol_via_voltage_enum(voltage, position);
}

// Walks from the configuration's block to its top-level grid block, then to the placed instance
// whose orientation decides the answer. A block that is not placed yet gives an empty optional,
// but a grid id without a place block is an internal error.
std::optional<BCM_SYMBOL> get_is_flipped_symbol(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const DEV_DEVICE* device = l_current_device();
    const std::shared_ptr<const UDM_DB> udm = device->get_udm_db();
    const std::shared_ptr<const CUT_DEV_DYGR_DBCM_UTIL> dygr_dbcm =
        cut_dev_obtain_dygr_dbcm_util(device->get_die_info()->get_route_info(), chip->get_device());

    const unsigned gid = dygr_dbcm->get_top_level_dygr_block_gid(config->get_bcm_block_id());
    const UDM_LEGACY_PLACE_INFO* place_info = udm->get_legacy_place_info();
    const UDM_PLACE_BLOCK_ID pb_id = place_info->get_place_block_id(gid);
    if (!pb_id.is_valid())
        l_internal_error("pb_id", __LINE__);

    const UDM_UNFOLDED_INSTANCE* instance = place_info->get_place_block(pb_id)->get_unfolded_instance();
    // Tested before the transform is read, since an unplaced instance has no orientation to
    // report. The catch below covers the case where the read still throws.
    if (instance->get_placement_status() != UDM_PLACEMENT_STATUS_PLACED)
        return std::nullopt;
    // Only the read of the transform is guarded: whatever it throws, the block has no value.
    UDM_ORIENTATION orientation = UDM_ORIENTATION::N;
    try {
        orientation = instance->get_transform().get_orientation();
    } catch (...) {
        l_debug("Attempting to get_transform on an unplaced instance for orientation to determine is_flipped");
        return std::nullopt;
    }
    // FN and S are the two orientations that count as flipped; every other one, N included, gives
    // the unflipped symbol.
    const bool flipped = orientation == UDM_ORIENTATION::FN || orientation == UDM_ORIENTATION::S;
    return BCM_SYMBOL(flipped ? SYMBOLS::BCM::X0_IS_FLIPPED_FLIPPED : SYMBOLS::BCM::X0_IS_FLIPPED_UNFLIPPED);
}

// Turns a flattened instance name into path pieces with the buffer's block names. For example,
// "a___b__u1_0__ioereg_top_3" becomes "a/b/u1_0/ioereg_top_3", then "a/b/u1_2/xiobuf_x2_3", and
// returns the four pieces a, b, u1_2 and xiobuf_x2_3.
std::vector<std::string> parse_iobuf_blc_name(std::string name, bool is_rx)
{
    // Three underscores must go before two: the other way round, "a___b" would become "a/_b" and
    // leave a stray underscore on the piece.
    l_replace_all(name, "___", "/");
    l_replace_all(name, "__", "/");
    static const std::regex u1_0("u1_0");
    static const std::regex ioereg_top("ioereg_top_(\\d)");
    static const std::regex gpio_wrapper("gpio_wrapper_(\\d)");
    name = std::regex_replace(name, u1_0, "u1_2");
    name = std::regex_replace(name, ioereg_top, "xiobuf_x2_$1");
    // The wrapper's digit is matched but dropped, unlike that of ioereg_top, which is carried over
    // through $1. The direction alone picks the new name.
    name = std::regex_replace(name, gpio_wrapper, is_rx ? "xrx_x2" : "xtx_x2");

    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', start)) {
        pieces.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    // The text after the last slash is a piece too, so the result is never empty: a name without
    // separators comes back whole, and an empty name as one empty piece.
    pieces.push_back(name.substr(start));
    return pieces;
}

// The key is the atom id with the terminal's port symbol and index; the last two fields stay 0.
// The output overload must fill it the same way, since entries are found again by this key.
U2B2_LOGICAL_PORT get_term_key(unsigned atom_id, const CDB_ATOM_ITERM* term)
{
    return U2B2_LOGICAL_PORT{atom_id, term->get_port_symbol(), term->get_port_index(), 0, 0};
}

U2B2_LOGICAL_PORT get_term_key(unsigned atom_id, const CDB_ATOM_OTERM* term)
{
    return U2B2_LOGICAL_PORT{atom_id, term->get_port_symbol(), term->get_port_index(), 0, 0};
}

template <typename T>
void l_map_term(U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device, const U2B2_CONFIG* config, unsigned atom_id, T term,
                BCM_SYMBOL bcm_port, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (!l_takes_part(term))
        return;
    // Built only after the connection test, which also screens out a null input terminal before it
    // is dereferenced.
    const U2B2_LOGICAL_PORT key = get_term_key(atom_id, term);
    db->map(key, device->get_port_handle(config->get_bcm_block_id(), bcm_port), type);
}

template <typename T>
void unmap_term(U2B2_PORT_MAP_DB* db, unsigned atom_id, T term, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (!l_takes_part(term))
        return;
    const U2B2_LOGICAL_PORT key = get_term_key(atom_id, term);
    // The type picks which map loses the key: the top-level one, or for other types the timing
    // one.
    if (type == U2B2_PORT_MAP_TYPE_TOP_LEVEL)
        db->unmap(key);
    else
        db->timing_unmap(key);
}

// The template bodies live in this source file, so other files can link only to the terminal types
// instantiated here. A call with a new type, such as a const output terminal, needs its own line.
template void l_map_term<CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, const U2B2_CONFIG*, unsigned,
                                          CDB_ATOM_ITERM*, BCM_SYMBOL, U2B2_PORT_MAP_TYPE_ENUM);
template void l_map_term<const CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, const U2B2_CONFIG*, unsigned,
                                                const CDB_ATOM_ITERM*, BCM_SYMBOL, U2B2_PORT_MAP_TYPE_ENUM);
template void l_map_term<CDB_ATOM_OTERM*>(U2B2_PORT_MAP_DB*, const DBCM_DEVICE*, const U2B2_CONFIG*, unsigned,
                                          CDB_ATOM_OTERM*, BCM_SYMBOL, U2B2_PORT_MAP_TYPE_ENUM);
template void unmap_term<CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, unsigned, CDB_ATOM_ITERM*, U2B2_PORT_MAP_TYPE_ENUM);
template void unmap_term<const CDB_ATOM_ITERM*>(U2B2_PORT_MAP_DB*, unsigned, const CDB_ATOM_ITERM*,
                                                U2B2_PORT_MAP_TYPE_ENUM);
template void unmap_term<CDB_ATOM_OTERM*>(U2B2_PORT_MAP_DB*, unsigned, CDB_ATOM_OTERM*, U2B2_PORT_MAP_TYPE_ENUM);

} // namespace U2B2_IOSS_TB_UTILS
