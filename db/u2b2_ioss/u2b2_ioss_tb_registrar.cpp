#include "u2b2_ioss_tb_registrar.h"

#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// Made known to the host in this order.
U2B2_IOSS_TB_IO96FS_REGISTRAR io96fs_registrar;
U2B2_IOSS_TB_IO96FSLT_REGISTRAR io96fslt_registrar;
U2B2_IOSS_TB_ESRAM_REGISTRAR esram_registrar;
U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR tbciopio_top_registrar;
U2B2_IOSS_TB_IO96PLSLT_REGISTRAR io96plslt_registrar;
U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR io96tb5fsrt_registrar;

} // namespace

// The TB IO96 modules are not part of this library yet: no registrar serves a device.

U2B2_MODULE* U2B2_IOSS_TB_IO96FS_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }

U2B2_MODULE* U2B2_IOSS_TB_IO96FSLT_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }

U2B2_MODULE* U2B2_IOSS_TB_IO96PLSLT_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }

U2B2_MODULE* U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }

U2B2_MODULE* U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }

U2B2_MODULE* U2B2_IOSS_TB_ESRAM_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }
