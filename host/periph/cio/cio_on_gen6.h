// An I/O module whose I/O side is the generation-6 one: it hands that work to a generation-6 I/O
// module attached to the same netlist, databases and models (the models passed on as they are
// set, taken back included), so the journal lines of that work are the generation-6 module's.
#pragma once

#include "cio/cio_gen6.h"

#include <dev/dev_die_info.h>
#include <pcc/pcc_module.h>

#include <memory>

namespace CIO {

class ON_GEN6 : public PCC_MODULE {
public:
    ON_GEN6() : m_io(create_gen6_module()) {}

    void set_device(FPP_DEVICE* device) override
    {
        PCC_MODULE::set_device(device);
        share_host();
        m_io->set_device(device);
    }
    void set_design(FPP_DESIGN* design) override
    {
        PCC_MODULE::set_design(design);
        share_host();
        m_io->set_design(design);
    }

protected:
    // What the host gave this module, also for the I/O work (attach_to_host is no stage: it is
    // passed on when the work is asked for).
    void share_host()
    {
        PCC_HOST_CONTEXT context;
        context.netlist = m_netlist;
        context.amm = m_amm;
        context.place_info = m_place_info;
        context.block_hierarchy_info = m_block_hierarchy_info;
        context.die_info = m_die_info;
        context.pad_info = m_pad_info;
        context.location_constraints = m_location_constraints;
        context.family = m_family;
        m_io->attach_to_host(context);
    }

    // The PLL modules after this one search the die's routing elements.
    void load_route_part()
    {
        if (m_die_info != nullptr && !m_die_info->is_part_loaded(DEV_DIE_PART_ROUTE))
            m_die_info->load_part(DEV_DIE_PART_ROUTE, "");
    }

    const std::unique_ptr<PCC_MODULE> m_io;
};

} // namespace CIO
