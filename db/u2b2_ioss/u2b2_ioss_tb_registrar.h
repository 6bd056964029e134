// The registrars of the TB-family IO96 block types, one class per block type, one object of each
// built when the library is loaded (the base constructor makes it known to the host).
//
// register_module answers, when the block type exists on the device being compiled, a new
// U2B2_MODULE named like the block type that owns a U2B2_TB_IO96_TRANSLATOR_MODULE and a
// U2B2_TB_IO96_CONFIG_CREATOR_MODULE of that type; null otherwise. The four IO96 bank types exist
// when the current device has IO96 tiles (CUT_ATOM_IO tile kind 1), "tbciopio_top" on every
// family based on TB, "tbesram_bf" on those too unless the device is the GH device. The device
// argument is not read.
//
// Assumes: a current device for the IO96 bank types and the eSRAM type (the GH question), and
//          for the translator's constructor.
#pragma once

#include <u2b2/u2b2_module.h>

// "tbio96fs_wr"
class U2B2_IOSS_TB_IO96FS_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};

// "tbio96fs_lt_wr"
class U2B2_IOSS_TB_IO96FSLT_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};

// "tbio96pls_lt_wr"
class U2B2_IOSS_TB_IO96PLSLT_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};

// "tbio96tb5fs_rt_wr"
class U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};

// "tbciopio_top"
class U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};

// "tbesram_bf"
class U2B2_IOSS_TB_ESRAM_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};
