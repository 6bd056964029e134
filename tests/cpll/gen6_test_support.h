// Shared by the generation-6 PLL module tests: the internal-error expectation and small netlists.
#pragma once

#include "sim/device.h"
#include "sim/journal.h"

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <dygr/dygr_place_info_singleton_manager.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <string>

// The tag this program's own copies of host header code report under.
inline constexpr const char* k_test_tag = "CPLL_TEST";

// Runs f and expects the internal error with that text and tag (and source, when given).
template <typename F>
void expect_internal_error(F f, const std::string& text, const std::string& tag = "CPLL",
                           const std::string& source = {})
{
    try {
        f();
        ADD_FAILURE() << "no internal error, expected \"" << text << "\"";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(e.tag(), tag);
        if (!source.empty()) {
            EXPECT_EQ(e.source(), source);
        }
    }
}

// A netlist of named atoms under a root name of its own (names differ from case to case).
class test_netlist {
public:
    test_netlist();
    CDB_ATOM_NETLIST* get() { return &m_netlist; }
    CDB_ATOM_NODE* make(CDB_ATOM_TYPE type, const std::string& name);
    CDB_ATOM_NODE* make(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, const std::string& name);
    HDB_INSTANCE_NAME* root() const { return m_root; }

private:
    CDB_ATOM_NETLIST m_netlist;
    HDB_INSTANCE_NAME* m_root;
};

// ---- A generation-6 module on a generated device ----

#include "sim/devices/gen6.h"
#include "sim/netlist_builder.h"
#include "sim/settings.h"

#include "cpll_gen6.h"

#include <fpp/fpp.h>
#include <pcc/pcc_module.h>

#include <memory>
#include <utility>
#include <vector>

// The module with its protected state in view.
class GEN6_PROBE : public CPLL_GEN6 {
public:
    using CPLL_GEN6::m_all_extclk_sym;
    using CPLL_GEN6::m_check_a2c_constraints;
    using CPLL_GEN6::m_disable_oport_rotation;
    using CPLL_GEN6::m_disable_outclk_oport_rotation;
    using CPLL_GEN6::m_dump;
    using CPLL_GEN6::m_io_cluster_sym;
    using CPLL_GEN6::m_io_tile_lock_id_sym;
    using CPLL_GEN6::m_iopll_sym;
    using CPLL_GEN6::m_num_iopll_locations;
    using CPLL_GEN6::m_num_merge_groups;
    using CPLL_GEN6::m_port_rotators;
    using CPLL_GEN6::m_type_sym;
    using CPLL_GEN6::m_useable_iopll_sym;
    using CPLL_GEN6::m_verbose_debug_msg;
};

// Settings for one case; the store is emptied again when the scope ends.
class settings_scope {
public:
    explicit settings_scope(const std::vector<std::pair<std::string, std::string>>& settings = {})
    {
        sim::settings_clear();
        for (const auto& [key, value] : settings)
            sim::settings_set(key, value);
    }
    ~settings_scope() { sim::settings_clear(); }
    settings_scope(const settings_scope&) = delete;
    settings_scope& operator=(const settings_scope&) = delete;
};

// A generated device made current, a netlist, the placer's models, the I/O module and the PLL
// module, attached as the placement run attaches them (the I/O module first).
class gen6_bench {
public:
    explicit gen6_bench(const sim::gen6_params& params = {}, bool with_design = true);
    ~gen6_bench();
    gen6_bench(const gen6_bench&) = delete;
    gen6_bench& operator=(const gen6_bench&) = delete;

    // Both modules' create_device, then both alter_device.
    void device_stages();
    // The I/O module's create_design (its cells of the netlist's I/O atoms).
    void io_design();

    // Locations of the device model by block.
    FPP_LOCATION* pll_location(unsigned column, unsigned site) const;
    FPP_LOCATION* cluster_location(unsigned column, unsigned site, unsigned cluster) const;

    sim::gen6_device device;
    sim::netlist_builder netlist;
    FPP_DEVICE fpp_device;
    FPP_DESIGN fpp_design;
    std::unique_ptr<PCC_MODULE> io;
    std::unique_ptr<GEN6_PROBE> pll;

private:
    std::unique_ptr<sim::current_device_scope> m_scope;
};
