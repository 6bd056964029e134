// The registrar of the IO96B bank block type ("io96"); one object is built when the library is
// loaded (the base constructor makes it known to the host).
#pragma once

#include <u2b2/u2b2_module.h>

class U2B2_IOSS_IO96B_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};
