#include "u2b2_ioss_logical_io_translator_module.h"

#include <gen/mem_initializer.h>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

U2B2_LOGICAL_IO_REGISTRAR logical_io_registrar;

} // namespace

// The logical I/O module is not part of this library yet: the registrar serves no device.
U2B2_MODULE* U2B2_LOGICAL_IO_REGISTRAR::register_module(DEV_FAMILY_ENUM, DEV_DEVICE_ENUM) { return nullptr; }
