#include "u2b2_ioss_io96b_registrar.h"

#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

U2B2_IOSS_IO96B_REGISTRAR io96_registrar;

} // namespace

// The IO96B module is not part of this library yet: the registrar serves no device.
U2B2_MODULE* U2B2_IOSS_IO96B_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }
