// The registrar of the logical LVDS I/O tile ("io48tilelvds"); one object is built when the
// library is loaded (the base constructor makes it known to the host).
#pragma once

#include <u2b2/u2b2_module.h>

class U2B2_LOGICAL_IO_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};
