// The registrar of the IO96B bank block type ("io96"); one object is built when the library is
// loaded (the base constructor makes it known to the host).
//
// register_module answers, when the settings key "u2b2_ioss_io96b_registrar_enable_io96b_module"
// (read at every call, default on) is on and the current device has IO96B tiles (CUT_ATOM_IO tile
// kind 0), a new U2B2_MODULE "io96" that owns a U2B2_IO96B_TRANSLATOR_MODULE and a
// U2B2_IO96B_CONFIG_CREATOR_MODULE; null otherwise. Family and device are not read.
#pragma once

#include <u2b2/u2b2_module.h>

class U2B2_IOSS_IO96B_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};
