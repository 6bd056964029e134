#include "cio/cio_on_gen6.h"

#include <cut/cut_atom_io.h>
#include <fpp/fpp.h>
#include <periph/periph_modules.h>

#include <string>

namespace {

// The I/O module of generation-8 (TB IO96) devices: on a device with IO96 tiles its I/O side is
// the generation-6 one (cio/cio_gen6.h tells what it makes); elsewhere it makes nothing, and no
// I/O cells on a device model without I/O clusters.
class CIO_GEN8 : public CIO::ON_GEN6 {
public:
    const std::string& name() const override
    {
        static const std::string s_name("CIO_GEN8");
        return s_name;
    }

    bool create_device() override
    {
        if (!CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96))
            return true;
        share_host();
        return m_io->create_device();
    }
    bool create_design() override
    {
        // A device whose generator models no I/O clusters (the configuration-only TB devices)
        // leaves its I/O atoms to the configuration run: no cell the placer could not place.
        if (!CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96) || m_fpp_device == nullptr)
            return true;
        const FPP_SYMBOL cluster = FPP_SYMBOL::lookup("IO_CLUSTER");
        if (cluster.is_null() || m_fpp_device->get_locations(cluster).empty())
            return true;
        share_host();
        return m_io->create_design();
    }
};

} // namespace

namespace CIO {

PCC_MODULE* create_gen8_module() { return new CIO_GEN8(); }

} // namespace CIO
