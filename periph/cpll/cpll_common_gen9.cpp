// The generation-9 I/O PLL module: construction, the factory and the device stages. The netlist,
// design and post-placement stages and the failure hook are in cpll_common_gen9_design.cpp.
#include "cpll_common_gen9.h"

#include "cpll_common_gen9_util.h"
#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "msg_vdebug.h"

#include <cfg/cfg.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_resource.h>
#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>

#include <vector>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_source = "periph/cpll/cpll_common_gen9";
constexpr const char* k_tag = "CPLL";

// Unlike the legality plug-in, this module passes __LINE__, so the reported line follows the code
// as it moves. It does not return, which lets the callers use a pointer or id right after testing
// it.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// The input buffer's routing element and the depth of the search from a PLL input up its fan-in.
constexpr DEV_ELEMENT_ENUM k_ibuf_re_element = DEV_ELEMENT_IBUF_RE;   // 905
constexpr unsigned k_refclk_search_depth = 65;
constexpr int k_refclk_pin_count = 10;

} // namespace

PCC_MODULE* CPLL::create_common_gen9_module()
{
    // A constructor that throws frees the object again (new-expression semantics).
    return new CPLL_COMMON_GEN9();
}

CPLL_COMMON_GEN9::CPLL_COMMON_GEN9()
{
    // Symbols are interned once per module, so the stages can compare and look up by symbol
    // instead of by text, as the cluster type test in identify_iopll_refclk_pins does.
    m_io_cluster_sym = FPP_SYMBOL::use("IO_CLUSTER");
    m_iopll_sym = FPP_SYMBOL::use("IOPLL");
    m_io_tile_lock_id_sym = FPP_SYMBOL::use("IO_TILE_LOCK_ID");
    m_useable_iopll_sym = FPP_SYMBOL::use("USEABLE_IOPLL");
    m_all_extclk_sym = FPP_SYMBOL::use("ALL_EXTCLK");
    m_useable_extclks_sym = FPP_SYMBOL::use("USEABLE_EXTCLKS");
    m_can_use_global_network_sym = FPP_SYMBOL::use("CAN_USE_GLOBAL_NETWORK");
    m_iopll_refclk_pin_sym = FPP_SYMBOL::use("IOPLL_REFCLK_PIN");
}

const std::string& CPLL_COMMON_GEN9::name() const
{
    // The caller receives a reference, so the string must outlive the call; the static is built on
    // first use and shared by all modules of this class.
    static const std::string s_name("CPLL_COMMON_GEN9");
    return s_name;
}

bool CPLL_COMMON_GEN9::create_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_COMMON_GEN9::create_device");
    // The host must have set these three pointers before this stage. They are tested before the
    // first site is touched, so a failure leaves no site half marked.
    if (m_place_info == nullptr)
        l_internal_error("m_place_info != NULL", __LINE__);
    if (m_fpp_device == nullptr)
        l_internal_error("m_fpp_device != NULL", __LINE__);
    if (m_die_info == nullptr)
        l_internal_error("m_die_info != NULL", __LINE__);
    const DB_INPUT_PORT_TYPE ref_clk0 = CPLL_GEN9_UTIL::port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK0, k_source);
    const DB_INPUT_PORT_TYPE ref_clk1 = CPLL_GEN9_UTIL::port_kind<DB_INPUT_PORT_TYPE>(CPLL_UTIL::DB_IPORT_REF_CLK1, k_source);
    const auto mark = [](FPP_LOCATION* location, FPP_SYMBOL symbol) {
        location->add_resource(FPP_RESOURCE::create_simple(symbol, FPP_SYMBOL::NULL_VALUE(), 1, 1), true);
    };

    for (const unsigned id : m_place_info->get_block_gids(CPLL_PORTS::k_iopll_element)) {
        FPP_LOCATION* location = m_fpp_device->get_location_by_payload(id);
        // A PLL site without a placer location is passed over silently: it gets no resource, and
        // its reference-clock pins are not searched.
        if (location == nullptr)
            continue;
        // The three decisions in this loop are independent. A site disabled on the die gets no
        // USEABLE_IOPLL, so no PLL cell can meet its requirement there, but it can still receive
        // USEABLE_EXTCLKS and have its input buffers traced.
        if (m_die_info->is_global_id_enabled(id))
            mark(location, m_useable_iopll_sym);
        // The key is read at each site that is no I/O-bank PLL site.
        if (CPLL_UTIL::is_gid_io96_io_bank_pll(id, m_block_hierarchy_info, m_place_info) ||
            cfg_is_on("tb_ph2_enable_extclks_on_all_ioplls", false))
            mark(location, m_useable_extclks_sym);
        if (!CPLL_UTIL::is_gid_uib_block_pll(id, m_block_hierarchy_info, m_place_info)) {
            identify_iopll_refclk_pins(location, ref_clk0);
            identify_iopll_refclk_pins(location, ref_clk1);
        }
    }
    return true;
}

void CPLL_COMMON_GEN9::identify_iopll_refclk_pins(FPP_LOCATION* pll_location, DB_INPUT_PORT_TYPE port)
{
    // The path runs from the PLL site's block id to the routing elements of the port, up their
    // fan-in to input-buffer elements, from each of those to its buffer block, and from the
    // block's location to the enclosing I/O clusters.
    const unsigned iopll_gid = get_gid_from_fpp_location(pll_location);
    if (iopll_gid == DEV_ILLEGAL_GLOBAL_ID)
        l_internal_error("iopll_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const std::vector<unsigned> port_res = get_iport_re_gid_from_block_gid(iopll_gid, port);
    for (const unsigned port_re : port_res) {
        // The list starts empty for each routing element of the port, so buffers found for one are
        // not walked again for the next.
        std::vector<unsigned> ibuf_res;
        collect_res_in_fanin_by_port_type(port_re, k_ibuf_re_element, k_refclk_search_depth, ibuf_res,
                                          CPLL_PORTS::k_ibuf_element, CPLL_PORTS::k_ibuf_oport);
        for (const unsigned ibuf_re_gid : ibuf_res) {
            if (ibuf_re_gid == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("ibuf_re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const unsigned ibuf_gid = get_block_gid_from_re_gid(ibuf_re_gid, CPLL_PORTS::k_ibuf_element);
            if (ibuf_gid == DEV_ILLEGAL_GLOBAL_ID)
                l_internal_error("ibuf_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const FPP_LOCATION* ibuf_location = m_fpp_device->get_location_by_payload(ibuf_gid);
            // An illegal id above is an internal error, but a valid buffer without a placer
            // location is only logged. Its cluster stays unmarked unless another buffer in it is
            // reached.
            if (ibuf_location == nullptr) {
                msg_vdebug_impl(2, "GID of missing refclk ibuf location: %u", ibuf_gid);
                continue;
            }
            for (FPP_LOCATION* io_cluster_loc : ibuf_location->get_ancestors_with_type(m_io_cluster_sym)) {
                // Guards the resource from landing on a location of another type, since the design
                // stages ask for it on I/O cluster cells.
                if (io_cluster_loc->type() != m_io_cluster_sym)
                    l_internal_error("io_cluster_loc->type() == IO_CLUSTER", __LINE__);
                // One pin resource per cluster, however many PLL ports reach it.
                if (!io_cluster_loc->has_resource(m_iopll_refclk_pin_sym))
                    io_cluster_loc->add_resource(
                        FPP_RESOURCE::create_constant(m_iopll_refclk_pin_sym, FPP_SYMBOL::NULL_VALUE(), k_refclk_pin_count),
                        true);
            }
        }
    }
}

bool CPLL_COMMON_GEN9::alter_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_COMMON_GEN9::alter_device");
    // The device model is complete after create_device, so this stage changes nothing and reports
    // success.
    return true;
}
