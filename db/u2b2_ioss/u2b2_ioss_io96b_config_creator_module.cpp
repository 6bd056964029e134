#include "u2b2_ioss_io96b_config_creator_module.h"

#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cfg/cfg.h>
#include <gen/mem_initializer.h>
#include <u2b2/u2b2_blc_walker.h>

#include <boost/none.hpp>

#include <optional>
#include <unordered_set>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_io96b_config_creator_module";

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// The file's load-time flags, "u2b2_ioss_io96b_verbose_debug" and "u2b2_check_power_port_maps",
// are read by its port-map part (u2b2_ioss_io96b_config_creator_module_port_maps), which alone
// uses them.

// The atom basic types (namespace 11) of an IO96B bank whose atoms the accessor caches: every one
// of the generated group but "IO_PAD", in this order.
std::unordered_set<ZSYM> l_io96b_atom_types()
{
    namespace A = U2B2_IOSS_SYMBOLS::IO96B__ATOM;
    return {A::IOPLL,
            A::IO_IBUF,
            A::IO_OBUF,
            A::DDIO_IN,
            A::DDIO_OUT,
            A::BYTE,
            A::BYTE_CONTROL,
            A::CLKGEN,
            A::COMPENSATION_BLOCK,
            A::GPIO_DFM,
            A::GPIO_JTAG,
            A::HMC,
            A::HMC_C2P_FABRIC_ADAPTOR,
            A::HMC_P2C_FABRIC_ADAPTOR,
            A::INPUT_DELAY_CHAIN,
            A::LANE_C2P_FABRIC_ADAPTOR,
            A::LANE_P2C_FABRIC_ADAPTOR,
            A::LVDS_RX,
            A::NOC_FABRIC_ADAPTOR,
            A::OE_DELAY_CHAIN,
            A::OUT_DELAY_CHAIN,
            A::DDIO_OE,
            A::IOSSM,
            A::PSEUDO_DIFF_OUT,
            A::PHY_ADAPTOR,
            A::REFTREE_BAL,
            A::SEQ,
            A::SSM_C2P_FABRIC_ADAPTOR,
            A::SSM_P2C_FABRIC_ADAPTOR};
}

} // namespace

U2B2_IO96B_CONFIG_CREATOR_MODULE::U2B2_IO96B_CONFIG_CREATOR_MODULE() = default;

U2B2_IO96B_CONFIG_CREATOR_MODULE::~U2B2_IO96B_CONFIG_CREATOR_MODULE() = default;

void U2B2_IO96B_CONFIG_CREATOR_MODULE::create_configs(const DBCM_INTENT_INSTANCE*, U2B2_CFG_DB*)
{
    l_internal_error("UNIMPLEMENTED", __LINE__);
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::create_configs(const DBCM_DEVICE* device, int tree_id, U2B2_CFG_DB* db)
{
    U2B2_GENERIC::create_configs(device, tree_id, db, U2B2_IOSS_SYMBOLS::IO96B::io96, m_accessor);
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::populate_config(U2B2_CONFIG* config, CDB_CHIP_DB_ENTRY_WRAPPER*,
                                                       const DBCM_DEVICE*)
{
    if (config->is_empty() || config->get_blc_walker() != nullptr)
        return;
    config->set_blc_walker(new U2B2_BLC_WALKER());
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::initialize_serial_data(CDB_CHIP_DB_ENTRY_WRAPPER* entry)
{
    if (m_serial_data_initialized)
        return;
    // Held here until the host's step returns, so that they are freed on every way out.
    std::unordered_set<ZSYM> atom_types = l_io96b_atom_types();
    std::unordered_set<ZSYM> blocks = {U2B2_IOSS_SYMBOLS::IO96B__BCM::io96};
    std::unordered_set<ZSYM> locations = {U2B2_IOSS_SYMBOLS::IO96B__LOCATION::IO96};

    // The IO96B bank's own choice of the host's options; the TB creators pass others and keep
    // their own call.
    std::optional<U2B2_GENERIC::ATOM_DATABASE_ACCESSOR> accessor =
        U2B2_GENERIC::initialize_serial_data(entry, atom_types, blocks, locations, false, "cdfi", boost::none, "");
    if (!accessor)
        l_internal_error("this->is_initialized()", __LINE__);
    m_accessor = std::move(*accessor);
    m_serial_data_initialized = true;
}

void U2B2_IO96B_CONFIG_CREATOR_MODULE::cleanup_serial_data()
{
    m_accessor.clear();
    m_serial_data_initialized = false;
}
