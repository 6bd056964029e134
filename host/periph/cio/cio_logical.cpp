#include "cio/cio_logical.h"

#include "cio/cio_gen6.h"

#include <dev/dev_die_info.h>
#include <pcc/pcc_module.h>

#include <memory>
#include <string>

namespace {

class CIO_LOGICAL : public PCC_MODULE {
public:
    CIO_LOGICAL() : m_io(CIO::create_gen6_module()) {}

    const std::string& name() const override
    {
        static const std::string s_name("CIO_LOGICAL");
        return s_name;
    }

    // The models go to the I/O work as they come, taken back (null) included.
    void set_device(FPP_DEVICE* device) override
    {
        PCC_MODULE::set_device(device);
        m_io->set_device(device);
    }
    void set_design(FPP_DESIGN* design) override
    {
        PCC_MODULE::set_design(design);
        m_io->set_design(design);
    }

    bool create_device() override
    {
        share_host();
        // The logical PLL module after it searches the routing-element graph of the die.
        if (m_die_info != nullptr && !m_die_info->is_part_loaded(DEV_DIE_PART_ROUTE))
            m_die_info->load_part(DEV_DIE_PART_ROUTE, "");
        return m_io->create_device();
    }
    bool create_design() override
    {
        share_host();
        return m_io->create_design();
    }

private:
    // What the host gave this module, also for the I/O work (attach_to_host is not a stage: it is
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

    const std::unique_ptr<PCC_MODULE> m_io;
};

} // namespace

namespace CIO {

PCC_MODULE* create_logical_module() { return new CIO_LOGICAL(); }

} // namespace CIO
