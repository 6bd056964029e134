// The host's generic configuration steps, which the configuration creators and translators call
// for the work every I/O block shares.
//
// ATOM_DATABASE_ACCESSOR is the cache of atoms a creator fills once per run
// (initialize_serial_data) and hands to every generic step: the atom basic types, block types
// and locations it was asked for, and the ids of the netlist's atoms of those basic types, in
// ascending order.
//
// Steps not described otherwise below are recorded stubs: each journals its call (category
// "generic", the step's name and the configuration's name) and does nothing else.
#pragma once

#include <dbcm/dbcm_device.h>
#include <dev/dev_part.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>
#include <zsym/zsym_path.h>

#include <boost/optional.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY_WRAPPER;
class DBCM_CHIP;
class DBCM_INSTANCE;
class U2B2_PORT_MAP_DB;
class UDM_DB;
class UDM_MODULE;

namespace U2B2_GENERIC {

class ATOM_DATABASE_ACCESSOR {
public:
    // Empty: not initialised.
    ATOM_DATABASE_ACCESSOR() = default;
    // Initialised, for a device, with no atoms.
    explicit ATOM_DATABASE_ACCESSOR(DEV_DEVICE_ENUM device);
    ATOM_DATABASE_ACCESSOR(ATOM_DATABASE_ACCESSOR&&) = default;
    ATOM_DATABASE_ACCESSOR& operator=(ATOM_DATABASE_ACCESSOR&&) = default;
    ATOM_DATABASE_ACCESSOR(const ATOM_DATABASE_ACCESSOR&) = delete;
    ATOM_DATABASE_ACCESSOR& operator=(const ATOM_DATABASE_ACCESSOR&) = delete;

    bool is_initialized() const { return m_initialized; }
    // Back to empty.
    void clear();

    DEV_DEVICE_ENUM get_device() const { return m_device; }
    const std::unordered_set<ZSYM>& get_atom_types() const { return m_atom_types; }
    const std::unordered_set<ZSYM>& get_block_types() const { return m_block_types; }
    const std::unordered_set<ZSYM>& get_locations() const { return m_locations; }
    const std::string& get_tag() const { return m_tag; }
    // Ids of the cached atoms, ascending.
    const U2B2_ATOM_ID_SET& get_atoms() const { return m_atoms; }
    bool has_atom(unsigned atom_id) const { return m_atoms.contains(atom_id); }

private:
    friend std::optional<ATOM_DATABASE_ACCESSOR> initialize_serial_data(
        CDB_CHIP_DB_ENTRY_WRAPPER*, const std::unordered_set<ZSYM>&, const std::unordered_set<ZSYM>&,
        const std::unordered_set<ZSYM>&, bool, const std::string&, boost::optional<ATOM_DATABASE_ACCESSOR&>,
        const std::string&);
    bool m_initialized = false;
    DEV_DEVICE_ENUM m_device = DEV_DEVICE_INVALID;
    std::unordered_set<ZSYM> m_atom_types;
    std::unordered_set<ZSYM> m_block_types;
    std::unordered_set<ZSYM> m_locations;
    std::string m_tag;
    U2B2_ATOM_ID_SET m_atoms;
};

// Builds the accessor of a run: the atoms of the entry's netlist (every level of hierarchy)
// whose basic type is one of atom_types. With an accessor given, that one is filled (cleared
// first) and the result is empty; without one, the result holds the new accessor. The result is
// also empty when sim::generic_refuse_serial_data() was asked for. Journalled with its
// arguments (category "generic").
std::optional<ATOM_DATABASE_ACCESSOR> initialize_serial_data(
    CDB_CHIP_DB_ENTRY_WRAPPER* entry, const std::unordered_set<ZSYM>& atom_types,
    const std::unordered_set<ZSYM>& block_types, const std::unordered_set<ZSYM>& locations, bool flag,
    const std::string& tag, boost::optional<ATOM_DATABASE_ACCESSOR&> accessor, const std::string& text);

using NODE_FILTER = std::function<bool(const CDB_ATOM_NODE*)>;
using OTERM_FILTER = std::function<bool(const CDB_ATOM_OTERM*)>;
using ITERM_FILTER = std::function<bool(const CDB_ATOM_ITERM*)>;
using UDM_MODULE_FILTER = std::function<bool(const UDM_MODULE*)>;
using INSTANCE_FILTER = std::function<bool(const DBCM_INSTANCE&)>;
using ATOM_FILTER = std::function<bool(const CDB_ATOM_NODE*)>;

// Files each atom of the set that the accessor caches, or that was placed in one of the
// accessor's location groups, into the configuration of the intent instance its location lies in
// (an atom placed in no configuration's instance is left); journalled with the count.
void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms, U2B2_NETLIST::NETLIST* netlist,
                 const DBCM_DEVICE* device, const U2B2_CFG_DB* db, const ATOM_DATABASE_ACCESSOR& accessor);
// Recorded steps.
void create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db, ZSYM block,
                    const ATOM_DATABASE_ACCESSOR& accessor);
void port_map_top_level(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                        const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter,
                        const OTERM_FILTER& oterm_filter_1, const ITERM_FILTER& iterm_filter_1,
                        const OTERM_FILTER& oterm_filter_2, const ITERM_FILTER& iterm_filter_2,
                        const OTERM_FILTER& oterm_filter_3, const ITERM_FILTER& iterm_filter_3, bool flag);
void port_map_timing(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                     const ATOM_DATABASE_ACCESSOR& accessor, const NODE_FILTER& node_filter,
                     const OTERM_FILTER& oterm_filter_1, const ITERM_FILTER& iterm_filter_1,
                     const OTERM_FILTER& oterm_filter_2, const ITERM_FILTER& iterm_filter_2, bool flag);
void register_map(U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, const DBCM_CHIP* chip,
                  const ATOM_DATABASE_ACCESSOR& accessor);
void rpi_map(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip, CDB_CHIP_DB_ENTRY_WRAPPER* entry,
             const NODE_FILTER& first_filter, const NODE_FILTER& second_filter);
void rpi_map_iterm(const U2B2_PORT_MAP_DB* db, const U2B2_CONFIG* config, DBCM_CHIP* chip,
                   CDB_CHIP_DB_ENTRY_WRAPPER* entry, const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ITERM>& term,
                   bool invert);
// Answers true.
bool translate(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor,
               const std::unordered_set<ZSYM>& atom_types, std::shared_ptr<const UDM_DB> udm,
               const UDM_MODULE_FILTER& module_filter, const INSTANCE_FILTER& instance_filter,
               const NODE_FILTER& node_filter);
void set_shared_mux_group(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor);

// The generic translation of the configuration's atoms, of the power-down state of its blocks and
// of its multiplexer selects. Recorded steps that ask their predicates what a generic step would
// ask them and record the answers (sim::generic_step_calls(), sim/generic_records.h); they set
// nothing on the chip.
//   translate_atoms asks the atom filter about every atom filed in the configuration or below it
//     (true: the generic step leaves the atom to the caller); names, a set of names, may be null.
//   set_powerdown_settings asks the module filter about the module of every block of the
//     configuration and below it (true: the generic step leaves its power state alone).
//   translate_muxes asks the skip predicate about every multiplexer instance of the given kind
//     among the configuration's blocks (true: the generic step does not set it). Which block
//     types are multiplexers of a kind is the host's table (host/README.md).
void translate_atoms(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor,
                     std::shared_ptr<const UDM_DB> udm, const ATOM_FILTER& atom_filter,
                     const std::unordered_set<std::string>* names);
void set_powerdown_settings(U2B2_CONFIG* config, DBCM_CHIP* chip, std::shared_ptr<const UDM_DB> udm,
                            const ATOM_DATABASE_ACCESSOR& accessor, const UDM_MODULE_FILTER& module_filter);
void translate_muxes(U2B2_CONFIG* config, DBCM_CHIP* chip, const ATOM_DATABASE_ACCESSOR& accessor,
                     std::shared_ptr<const UDM_DB> udm, const INSTANCE_FILTER& skip, bool flag,
                     const std::string& mux_kind);
// Whether a block type is a multiplexer of the kind, in the host's table.
bool is_mux_block_type(ZSYM block_type, const std::string& mux_kind);
// Answers sim::generic_run_constra_result() (true unless a test says otherwise).
bool run_constra(U2B2_CONFIG* config, DBCM_CHIP* chip, bool flag);

namespace UTILS {
// The block-level instance path of the block the atom was placed in, "/"-separated as the
// placement gave it (sim::set_atom_placement); "" for an atom without one.
std::string get_blc_instance_path(unsigned atom_id);
// Splits text at any of the separator characters (empty pieces kept) and interns each piece in
// namespace 1; the empty text is the empty path.
ZSYM_PATH read_path(const std::string& text, const std::string& separators);
} // namespace UTILS

} // namespace U2B2_GENERIC
