// The registrars of the TB-family IO96 block types, one class per block type, one object of each
// built when the library is loaded (the base constructor makes it known to the host).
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
