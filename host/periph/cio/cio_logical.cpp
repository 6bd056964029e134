#include "cio/cio_logical.h"

#include "cio/cio_on_gen6.h"

#include <string>

namespace {

class CIO_LOGICAL : public CIO::ON_GEN6 {
public:
    const std::string& name() const override
    {
        static const std::string s_name("CIO_LOGICAL");
        return s_name;
    }

    bool create_device() override
    {
        share_host();
        // The logical PLL module after it searches the routing-element graph of the die.
        load_route_part();
        return m_io->create_device();
    }
    bool create_design() override
    {
        share_host();
        return m_io->create_design();
    }
};

} // namespace

namespace CIO {

PCC_MODULE* create_logical_module() { return new CIO_LOGICAL(); }

} // namespace CIO
